// Another desktop at work, for scripts/overload: what a test run in another Wine keeps its server
// and its X display busy with.
//   BusyDesktop.exe paint <windows>   that many windows, each on a thread of its own, repainting
//                                     without pause, sending to the next one's thread, making and
//                                     dropping a child and taking the foreground now and then
//   BusyDesktop.exe spawn             starts a Wine process of itself that exits at once, again
//                                     and again
// It runs until it is killed.
#include <windows.h>
#include <cwchar>
#include <vector>

namespace {

std::vector<HWND> g_windows;
constexpr UINT kPass = WM_APP + 1;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        const DWORD seed = GetTickCount();
        for (int i = 0; i < 60; ++i) {
            HBRUSH brush = CreateSolidBrush(RGB((seed + i * 37) & 255, (i * 91) & 255, (seed / 7 + i) & 255));
            RECT box{(i * 13) % r.right, (i * 29) % (r.bottom + 1), (i * 13) % r.right + 40, (i * 29) % (r.bottom + 1) + 30};
            FillRect(dc, &box, brush);
            DeleteObject(brush);
        }
        TextOutW(dc, 10, 10, L"busy desktop", 12);
        EndPaint(window, &ps);
        return 0;
    }
    if (message == kPass) return lParam + 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI Painter(void* param) {
    const int index = int(reinterpret_cast<INT_PTR>(param));
    HWND window = CreateWindowExW(0, L"ZedtapBusyDesktop", L"busy desktop", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  20 + 60 * index, 20 + 40 * index, 400, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    g_windows[size_t(index)] = window;
    for (unsigned round = 0;; ++round) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        HWND next = g_windows[(size_t(index) + 1) % g_windows.size()];
        DWORD_PTR result = 0;
        if (next) SendMessageTimeoutW(next, kPass, 0, LPARAM(round), SMTO_ABORTIFHUNG, 1000, &result);
        if (round % 20 == 0)
            DestroyWindow(CreateWindowExW(0, L"BUTTON", L"x", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, window, nullptr,
                                          GetModuleHandleW(nullptr), nullptr));
        if (round % 50 == 0) SetForegroundWindow(window);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wcscmp(argv[1], L"exit") == 0) return 0;
    if (argc > 1 && std::wcscmp(argv[1], L"spawn") == 0) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        wchar_t line[MAX_PATH + 16];
        std::swprintf(line, MAX_PATH + 16, L"\"%ls\" exit", self);
        for (;;) {
            STARTUPINFOW si{};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi{};
            if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
                Sleep(100);
                continue;
            }
            WaitForSingleObject(pi.hProcess, INFINITE);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
    const int windows = argc > 2 ? _wtoi(argv[2]) : 4;
    if (argc < 2 || std::wcscmp(argv[1], L"paint") != 0 || windows < 1) return 2;
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"ZedtapBusyDesktop";
    if (!RegisterClassW(&wc)) return 3;
    g_windows.assign(size_t(windows), nullptr);
    for (int i = 1; i < windows; ++i)
        CloseHandle(CreateThread(nullptr, 0, Painter, reinterpret_cast<void*>(INT_PTR(i)), 0, nullptr));
    Painter(nullptr);
    return 0;
}
