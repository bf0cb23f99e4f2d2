#pragma once
// Starts a KeyRecorder in a process of its own and reads back what it recorded.
// ZEDTAP_RECORDER is the recorder's path on the build machine, which Wine sees on drive Z:.
#include <windows.h>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace recorder {

// One keyboard message as the recorder took it from its queue.
struct KeyMessage {
    std::string message;  // "WM_KEYDOWN", "WM_CHAR", ...
    unsigned code = 0;    // virtual key, or the character for WM_CHAR
    unsigned lParam = 0;
    std::string window;   // "main" or "edit"
    bool ctrl = false;    // Ctrl was down as the recorder's thread read it
};

inline std::wstring ExecutablePath() {
    std::string unix = ZEDTAP_RECORDER;
    std::wstring path = L"Z:";
    for (char c : unix) path += c == '/' ? L'\\' : wchar_t(c);
    return path;
}

// Polls every 5 ms until done() holds or the time is up; the last answer of done().
template <class Predicate>
bool WaitFor(Predicate done, int timeoutMs = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Dispatches what this thread has queued until done() holds or the time is up.
template <class Predicate>
bool PumpUntil(Predicate done, int timeoutMs = 5000) {
    return WaitFor(
        [&] {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            return done();
        },
        timeoutMs);
}

// The window manager may give a newly shown window the focus a moment later, taking the
// foreground from whoever had it; so the foreground counts as ours once it has stayed 200 ms.
inline bool BringForward(HWND window) {
    int steady = 0;
    return PumpUntil([&] {
        if (GetForegroundWindow() != window) {
            steady = 0;
            SetForegroundWindow(window);
            return false;
        }
        return ++steady >= 40;
    });
}

// Whether Ctrl, Z, Shift, Alt or a Windows key is down on the desktop now. Keys still down when a
// test ends would reach the next test's windows.
inline bool KeyDown() {
    static const int keys[] = {VK_CONTROL, 'Z', VK_SHIFT, VK_MENU, VK_LWIN, VK_RWIN};
    for (int key : keys)
        if (GetAsyncKeyState(key) & 0x8000) return true;
    return false;
}

class Recorder {
public:
    // Starts the recorder and waits until its window is up; on failure, window() stays null.
    Recorder(const std::wstring& title, bool withEdit, int x, int y, const std::wstring& options = L"") {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        wchar_t name[MAX_PATH];
        GetTempFileNameW(temp, L"zkr", 0, name);
        log_ = name;
        std::wstring command = L"\"" + ExecutablePath() + L"\" \"" + log_ + L"\" \"" + title + L"\"" +
                               (withEdit ? L" edit " : L" ") + std::to_wstring(x) + L" " + std::to_wstring(y) +
                               (options.empty() ? L"" : L" " + options);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process_))
            return;
        WaitFor([&] { return ReadReady() || WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; });
    }
    ~Recorder() {
        if (process_.hProcess) {
            if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
                TerminateProcess(process_.hProcess, 1);
                WaitForSingleObject(process_.hProcess, 5000);
            }
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
        if (!log_.empty()) DeleteFileW(log_.c_str());
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    HWND window() const { return window_; }
    DWORD pid() const { return process_.dwProcessId; }
    HANDLE process() const { return process_.hProcess; }

    // Closes the window the way a user would and waits for the process to end.
    bool Close() {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        return WaitForSingleObject(process_.hProcess, 10000) == WAIT_OBJECT_0;
    }

    std::vector<KeyMessage> Messages() const {
        std::vector<KeyMessage> messages;
        std::istringstream lines(ReadLog());
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            KeyMessage m;
            fields >> m.message;
            if (m.message.rfind("WM_", 0) != 0) continue;  // the recorder's own lines
            fields >> std::hex >> m.code >> m.lParam >> m.window;
            for (std::string flag; fields >> flag;) m.ctrl = m.ctrl || flag == "ctrl";
            messages.push_back(m);
        }
        return messages;
    }

    // How many of the recorder's own lines begin with `word` ("stalled", say).
    int Lines(const std::string& word) const {
        std::istringstream lines(ReadLog());
        int n = 0;
        for (std::string line; std::getline(lines, line);)
            if (line == word || line.rfind(word + " ", 0) == 0) ++n;
        return n;
    }

private:
    std::string ReadLog() const {
        std::string text;
        HANDLE file = CreateFileW(log_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return text;
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
        CloseHandle(file);
        return text;
    }
    bool ReadReady() {
        std::string text = ReadLog();
        if (text.find('\n') == std::string::npos) return false;
        std::istringstream fields(text);
        std::string word;
        unsigned long long handle = 0;
        if (!(fields >> word >> handle) || word != "ready") return false;
        window_ = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(handle));
        return true;
    }

    std::wstring log_;
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

#ifdef ZEDTAP_SPINNER
// Every processor kept busy by other processes for as long as it lives: one spinner each, and at
// least two.
class Load {
public:
    explicit Load(int processes = Processors()) : asked_(size_t(processes)) {
        std::wstring path = L"Z:";
        for (char c : std::string(ZEDTAP_SPINNER)) path += c == '/' ? L'\\' : wchar_t(c);
        for (int i = 0; i < processes; ++i) {
            std::wstring command = L"\"" + path + L"\" 900";
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process{};
            if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process)) {
                CloseHandle(process.hThread);
                spinners_.push_back(process.hProcess);
            }
        }
    }
    ~Load() {
        for (HANDLE p : spinners_) {
            TerminateProcess(p, 0);
            WaitForSingleObject(p, 5000);
            CloseHandle(p);
        }
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;
    size_t running() const { return spinners_.size(); }
    size_t asked() const { return asked_; }

private:
    // The processors this process may run on (a run confined to some, as by taskset, keeps those
    // busy), and at least two.
    static int Processors() {
        DWORD_PTR process = 0, system = 0;
        int n = 0;
        if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
            for (; process; process &= process - 1) ++n;
        return n > 2 ? n : 2;
    }

    size_t asked_;
    std::vector<HANDLE> spinners_;
};
#endif

} // namespace recorder
