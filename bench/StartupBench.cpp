// From launch until the window is visible with its list filled: Zedtap against a bare Win32
// program of our own with the same manifest and an empty list view in a window of the same size,
// launched in turn, on an idle desktop and on one with 20 windows of 5 other programs.
#include "Peers.h"
#include <algorithm>
#include <chrono>
#include <commctrl.h>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPairs = 9;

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

// Milliseconds from CreateProcess to the window shown with at least `rows` rows; -1 on failure.
double LaunchMs(const std::wstring& exe, int rows) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + exe + L"\"";
    auto start = std::chrono::steady_clock::now();
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    double ms = -1;
    Search search{pi.dwProcessId};
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
        search.list = search.top = nullptr;
        EnumWindows(FindTop, reinterpret_cast<LPARAM>(&search));
        DWORD_PTR count = 0;
        if (search.top && SendMessageTimeoutW(search.list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &count) &&
            int(count) >= rows) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        Sleep(1);
    }
    if (search.top) PostMessageW(search.top, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool Measure(const char* desktop, const std::wstring& zedtap, const std::wstring& bare) {
    // One start of each first, so that neither pays for loading Wine's libraries alone.
    LaunchMs(zedtap, 1);
    LaunchMs(bare, 0);
    std::vector<double> zs, bs, ratios;
    for (int i = 0; i < kPairs; ++i) {
        // Alternating which goes first, so that a drift of the machine's load falls on both.
        double z, b;
        if (i % 2 == 0) {
            z = LaunchMs(zedtap, 1);
            b = LaunchMs(bare, 0);
        } else {
            b = LaunchMs(bare, 0);
            z = LaunchMs(zedtap, 1);
        }
        if (z < 0 || b < 0) {
            std::printf("start-up benchmark: a launch did not show its window within 60 s\n");
            return false;
        }
        zs.push_back(z);
        bs.push_back(b);
        ratios.push_back(z / b);
    }
    std::printf("%-28s %10.1f %10.1f %8.2fx   (ratios %.2f to %.2f)\n", desktop, Median(zs), Median(bs),
                Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    return true;
}

} // namespace

// An argument names another Zedtap.exe to measure in place of the one built beside this.
int wmain(int argc, wchar_t** argv) {
    const std::wstring zedtap = argc > 1 ? argv[1] : WinePath(ZEDTAP_EXE), bare = WinePath(ZEDTAP_BARE_EXE);
    std::printf("start-up benchmark: launch to the window visible with its list filled, %d pairs, median\n", kPairs);
    std::printf("%-28s %10s %10s %9s\n", "desktop", "Zedtap ms", "bare ms", "ratio");
    if (!Measure("idle", zedtap, bare)) return 1;
    bench::Peers peers;
    if (!peers.Start(5, 1, 4, /*shown=*/true)) {
        std::printf("start-up benchmark: the peer programs could not be started\n");
        return 1;
    }
    if (!Measure("20 windows of 5 programs", zedtap, bare)) return 1;
    return 0;
}
