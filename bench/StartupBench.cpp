// From launch until the window is visible with its list filled: Zedtap against a bare Win32
// program of our own with the same manifest and an empty list view in a window of the same size,
// launched in turn, on an idle desktop, on one with 20 windows of 5 other programs and on one with
// 3,000; and the working set of each once its window is up and has been left idle a moment.
#include "Peers.h"
#include <algorithm>
#include <chrono>
#include <commctrl.h>
#include <cstdio>
#include <psapi.h>
#include <vector>

namespace {

// The test command's run of everything asks for fewer (ZEDTAP_BENCH_QUICK); alone it takes 9.
const int kPairs = GetEnvironmentVariableW(L"ZEDTAP_BENCH_QUICK", nullptr, 0) ? 5 : 9;
constexpr DWORD kIdleMs = 500;  // after the list is filled, before the working set is read

std::wstring WinePath(const char* unix) {
    std::wstring path = L"Z:";
    for (const char* c = unix; *c; ++c) path += *c == '/' ? L'\\' : wchar_t(*c);
    return path;
}

struct Search {
    DWORD pid;
    HWND list = nullptr;
    HWND top = nullptr;
};

BOOL CALLBACK FindList(HWND child, LPARAM context) {
    wchar_t name[32];
    if (GetClassNameW(child, name, 32) && lstrcmpiW(name, WC_LISTVIEWW) == 0) {
        reinterpret_cast<Search*>(context)->list = child;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of the process that holds a list view.
BOOL CALLBACK FindTop(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->pid || !IsWindowVisible(window)) return TRUE;
    EnumChildWindows(window, FindList, context);
    if (!search->list) return TRUE;
    search->top = window;
    return FALSE;
}

struct Launch {
    double ms = -1;        // from CreateProcess to the window shown with its rows; -1 on failure
    double startMb = 0;    // the working set then
    double idleMb = 0;     // and kIdleMs later, the program left idle
};

double WorkingSetMb(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
    return double(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

Launch LaunchOnce(const std::wstring& exe, int rows) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + exe + L"\"";
    auto start = std::chrono::steady_clock::now();
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return {};
    Launch launch;
    Search search{pi.dwProcessId};
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
        search.list = search.top = nullptr;
        EnumWindows(FindTop, reinterpret_cast<LPARAM>(&search));
        DWORD_PTR count = 0;
        if (search.top && SendMessageTimeoutW(search.list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &count) &&
            int(count) >= rows) {
            launch.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            launch.startMb = WorkingSetMb(pi.hProcess);
            Sleep(kIdleMs);
            launch.idleMb = WorkingSetMb(pi.hProcess);
            break;
        }
        Sleep(1);
    }
    if (search.top) PostMessageW(search.top, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return launch;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Row {
    const char* desktop;
    double zedtapStartMb, bareStartMb, zedtapIdleMb, bareIdleMb;  // medians
};

// `rows`: the rows Zedtap's list shows once the survey is done (the bare window has none).
bool Measure(const char* desktop, const std::wstring& zedtap, const std::wstring& bare, int rows,
             std::vector<Row>& table) {
    // One start of each first, so that neither pays for loading Wine's libraries alone.
    LaunchOnce(zedtap, rows);
    LaunchOnce(bare, 0);
    std::vector<double> zs, bs, ratios, zStart, bStart, zIdle, bIdle;
    for (int i = 0; i < kPairs; ++i) {
        // Alternating which goes first, so that a drift of the machine's load falls on both.
        Launch z, b;
        if (i % 2 == 0) {
            z = LaunchOnce(zedtap, rows);
            b = LaunchOnce(bare, 0);
        } else {
            b = LaunchOnce(bare, 0);
            z = LaunchOnce(zedtap, rows);
        }
        if (z.ms < 0 || b.ms < 0) {
            std::printf("start-up benchmark: a launch did not show its window within 60 s\n");
            return false;
        }
        zs.push_back(z.ms);
        bs.push_back(b.ms);
        ratios.push_back(z.ms / b.ms);
        zStart.push_back(z.startMb);
        bStart.push_back(b.startMb);
        zIdle.push_back(z.idleMb);
        bIdle.push_back(b.idleMb);
    }
    std::printf("%-28s %10.1f %10.1f %8.2fx   (ratios %.2f to %.2f)\n", desktop, Median(zs), Median(bs),
                Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    table.push_back({desktop, Median(zStart), Median(bStart), Median(zIdle), Median(bIdle)});
    return true;
}

void PrintWorkingSets(const std::vector<Row>& table) {
    std::printf("working set, MB, median of %d: once the window is up with its list filled, and %u ms later\n",
                kPairs, unsigned(kIdleMs));
    std::printf("%-28s %10s %10s %7s %10s %10s %7s\n", "desktop", "Zedtap", "bare", "ratio", "idle Zedtap",
                "idle bare", "ratio");
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    for (const Row& row : table)
        std::printf("%-28s %10.2f %10.2f %6.2fx %10.2f %10.2f %6.2fx\n", row.desktop, row.zedtapStartMb,
                    row.bareStartMb, ratio(row.zedtapStartMb, row.bareStartMb), row.zedtapIdleMb, row.bareIdleMb,
                    ratio(row.zedtapIdleMb, row.bareIdleMb));
}

} // namespace

// An argument names another Zedtap.exe to measure in place of the one built beside this.
int wmain(int argc, wchar_t** argv) {
    const std::wstring zedtap = argc > 1 ? argv[1] : WinePath(ZEDTAP_EXE), bare = WinePath(ZEDTAP_BARE_EXE);
    std::printf("start-up benchmark: launch to the window visible with its list filled, %d pairs, median\n", kPairs);
    std::printf("%-28s %10s %10s %9s\n", "desktop", "Zedtap ms", "bare ms", "ratio");
    std::vector<Row> table;
    if (!Measure("idle", zedtap, bare, 1, table)) return 1;
    {
        bench::Peers peers;
        if (!peers.Start(5, 1, 4, /*shown=*/true)) {
            std::printf("start-up benchmark: the peer programs could not be started\n");
            return 1;
        }
        if (!Measure("20 windows of 5 programs", zedtap, bare, 1, table)) return 1;
    }
    {
        bench::Peers peers;
        if (!peers.Start(5, 1, 600, /*shown=*/false)) {
            std::printf("start-up benchmark: the peer programs could not be started\n");
            return 1;
        }
        if (!Measure("3,000 windows of 5 programs", zedtap, bare, 3000, table)) return 1;
    }
    PrintWorkingSets(table);
    return 0;
}
