// Installs ListFault.dll's hook for the whole desktop and shows the survey a window titled with the
// text after which the hooked program's next allocation fails: a hidden top-level window, which the
// survey lists like any other.
// Prints "ready <window handle>" once both are in place, then waits until it is ended.
#include <windows.h>
#include <cstdio>
#include <string>

int wmain() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 2;
    std::wstring dll(path, n);
    dll.erase(dll.find_last_of(L'\\') + 1);
    dll += L"ListFault.dll";
    HMODULE module = LoadLibraryW(dll.c_str());
    if (!module) return 3;
    auto hook = reinterpret_cast<HOOKPROC>(GetProcAddress(module, "FaultHook"));
    if (!hook) return 4;
    HHOOK installed = SetWindowsHookExW(WH_CBT, hook, module, 0);
    if (!installed) return 5;
    HWND window = CreateWindowExW(0, L"STATIC", L"Zedtap e2e fault", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return 6;
    std::printf("ready %lu\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window) & 0xFFFFFFFFu));
    std::fflush(stdout);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    UnhookWindowsHookEx(installed);
    return 0;
}
