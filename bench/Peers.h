#pragma once
// Peer processes for the benchmarks: copies of BenchPeer.exe under several executable names, each
// started with a number of top-level windows of its own. Ended when the Peers object goes.
#include <windows.h>
#include <string>
#include <vector>

namespace bench {

// The folder this benchmark's own executable lies in, where BenchPeer.exe is built too.
inline std::wstring OwnFolder() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

class Peers {
public:
    Peers() = default;
    Peers(const Peers&) = delete;
    Peers& operator=(const Peers&) = delete;
    ~Peers() {
        for (HANDLE p : processes_) {
            TerminateProcess(p, 0);
            WaitForSingleObject(p, 5000);
            CloseHandle(p);
        }
        for (const auto& file : copies_) DeleteFileW(file.c_str());
    }

    // `programs` executables, `processesEach` processes of each, `windowsEach` windows in each
    // process; false when one of them could not be made or did not get ready within 60 s.
    bool Start(int programs, int processesEach, int windowsEach, bool shown) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        const std::wstring source = OwnFolder() + L"BenchPeer.exe";
        for (int p = 0; p < programs; ++p) {
            std::wstring copy = std::wstring(temp) + L"zedtap-bench-tool-" + std::to_wstring(p) + L".exe";
            if (!CopyFileW(source.c_str(), copy.c_str(), FALSE)) return false;
            copies_.push_back(copy);
            for (int i = 0; i < processesEach; ++i)
                if (!Launch(copy, windowsEach, shown)) return false;
        }
        return true;
    }

    int Count() const { return int(processes_.size()); }

private:
    bool Launch(const std::wstring& exe, int windows, bool shown) {
        const std::wstring event = L"ZedtapBenchPeerReady" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                                   std::to_wstring(processes_.size());
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
        std::wstring command = L"\"" + exe + L"\" " + std::to_wstring(windows) + L" " + event +
                               (shown ? L" shown" : L" hidden");
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        BOOL ok = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        if (ok) {
            CloseHandle(pi.hThread);
            processes_.push_back(pi.hProcess);
            HANDLE both[2] = {ready, pi.hProcess};
            ok = WaitForMultipleObjects(2, both, FALSE, 60000) == WAIT_OBJECT_0;
        }
        CloseHandle(ready);
        return ok;
    }

    std::vector<HANDLE> processes_;
    std::vector<std::wstring> copies_;
};

} // namespace bench
