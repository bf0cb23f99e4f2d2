// A peer program for the benchmarks: opens COUNT titled top-level windows (shown when the third
// argument is "shown", hidden otherwise), sets the named event once they all exist, then waits to
// be ended. Its executable carries an icon, so the survey has a real one to extract.
#include <windows.h>
#include <cwchar>
#include <cstdlib>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const int count = _wtoi(argv[1]);
    const bool shown = argc > 3 && wcscmp(argv[3], L"shown") == 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"ZedtapBenchPeer";
    if (!RegisterClassW(&wc)) return 3;
    for (int i = 0; i < count; ++i) {
        wchar_t title[64];
        wsprintfW(title, L"bench peer %lu window %d", GetCurrentProcessId(), i);
        HWND w = CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW | (shown ? WS_VISIBLE : 0),
                                 40 + 20 * i, 40 + 10 * i, 240, 120, nullptr, nullptr, wc.hInstance, nullptr);
        if (!w) return 4;
    }
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (!ready) return 5;
    SetEvent(ready);
    CloseHandle(ready);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}
