// How long the waits a delivery is made of take on this desktop now, to tell what a load does to
// them: a peer process with an edit, and, over and over, the steps the sender takes with it.
//   StallProbe.exe [seconds]      (default 60)
// Each round: a WM_NULL round trip (SMTO_ABORTIFHUNG, 10 s limit); the foreground call to the
// peer until its thread has the peer active and the edit focused; a one-pixel invalidation of
// the edit until painted; the foreground back to the probe's own window. The peer writes a line
// to a file beside the probe for every message it takes, as the key recorders do for keys. Prints, for each step,
// the median, 99th percentile and worst in ms and how many took longer than 150 ms and 500 ms.
// A figure, not a check: it asserts nothing.
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

HWND g_edit = nullptr;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFOCUS && g_edit) {
        SetFocus(g_edit);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow(const wchar_t* title, int x) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = L"ZedtapStallProbe";
    RegisterClassW(&wc);
    HWND main = CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW, x, 40, 300, 160, nullptr, nullptr,
                                wc.hInstance, nullptr);
    g_edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 4, 4, 280, 110,
                             main, nullptr, wc.hInstance, nullptr);
    ShowWindow(main, SW_SHOWNOACTIVATE);
    UpdateWindow(main);
    return main;
}

int Peer(const wchar_t* logPath) {
    HANDLE log = CreateFileW(logPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    MakeWindow(L"Zedtap stall probe peer", 400);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%04X\n", msg.message);
        DWORD written = 0;
        WriteFile(log, line, DWORD(n), &written, nullptr);
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

// Polls `done` every 1 ms, letting the probe's own window take its messages, for up to 10 s;
// the ms it took.
template <class F> double Until(F done) {
    const double start = Now();
    while (!done() && Now() - start < 10000) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(1);
    }
    return Now() - start;
}

struct Series {
    const char* name;
    std::vector<double> ms;
    void Print() const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        auto at = [&](double p) { return v.empty() ? 0.0 : v[size_t(p * double(v.size() - 1) + 0.5)]; };
        const auto over = [&](double limit) { return std::count_if(v.begin(), v.end(), [&](double x) { return x > limit; }); };
        std::printf("  %-22s %6zu %8.1f %8.1f %8.1f %6ld %6ld\n", name, v.size(), at(0.5), at(0.99),
                    v.empty() ? 0.0 : v.back(), long(over(150)), long(over(500)));
    }
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 2 && std::wcscmp(argv[1], L"peer") == 0) return Peer(argv[2]);
    const double seconds = argc > 1 ? _wtof(argv[1]) : 60;

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t line[3 * MAX_PATH];
    std::swprintf(line, 3 * MAX_PATH, L"\"%ls\" peer \"%ls.peer.log\"", self, self);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 2;
    HWND own = MakeWindow(L"Zedtap stall probe", 40);
    HWND peer = nullptr;
    Until([&] { return (peer = FindWindowW(L"ZedtapStallProbe", L"Zedtap stall probe peer")) != nullptr; });
    HWND peerEdit = nullptr;
    Until([&] { return peer && (peerEdit = FindWindowExW(peer, nullptr, L"EDIT", nullptr)) != nullptr; });
    if (!peerEdit) return 3;
    const DWORD peerThread = GetWindowThreadProcessId(peer, nullptr);

    Series ping{"WM_NULL round trip", {}}, front{"front and focus", {}}, paint{"paint", {}}, back{"own window in front", {}};
    long hung = 0, unanswered = 0;
    const double end = Now() + seconds * 1000;
    while (Now() < end) {
        DWORD_PTR result = 0;
        double t = Now();
        if (!SendMessageTimeoutW(peer, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &result)) ++unanswered;
        ping.ms.push_back(Now() - t);
        if (IsHungAppWindow(peer)) ++hung;
        SetForegroundWindow(peer);
        front.ms.push_back(Until([&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return GetForegroundWindow() == peer && GetGUIThreadInfo(peerThread, &info) && info.hwndActive == peer &&
                   info.hwndFocus == peerEdit;
        }));
        RECT pixel{0, 0, 1, 1};
        InvalidateRect(peerEdit, &pixel, FALSE);
        paint.ms.push_back(Until([&] { return !GetUpdateRect(peerEdit, nullptr, FALSE); }));
        SetForegroundWindow(own);
        back.ms.push_back(Until([&] { return GetForegroundWindow() == own; }));
        Sleep(20);
    }
    std::printf("stall probe, %.0f s: ms per step\n  %-22s %6s %8s %8s %8s %6s %6s\n", seconds, "step", "rounds",
                "median", "99th", "worst", ">150", ">500");
    for (const Series* s : {&ping, &front, &paint, &back}) s->Print();
    std::printf("  WM_NULL unanswered in 10 s: %ld; IsHungAppWindow true: %ld\n", unanswered, hung);
    std::fflush(stdout);
    PostMessageW(peer, WM_CLOSE, 0, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    TerminateProcess(pi.hProcess, 0);
    return 0;
}
