// Installs OlderSystem.dll's hooks for the whole desktop and then passes on what it reads, a line
// at a time, to the window titled "Zedtap v0.0.0.1":
//   dump            the hook writes the window's controls, fonts and columns to its log
//   size W H        the hook gives the window a W x H client area
// It answers each line with "posted" or "missing" (no such window), and prints "ready" once the
// hooks are in place. It ends when its input does.
#include <windows.h>
#include <cstdio>
#include <string>

namespace {

DWORD g_mainThread = 0;

DWORD WINAPI Relay(void*) {
    const UINT dump = RegisterWindowMessageW(L"Zedtap older system: dump");
    const UINT size = RegisterWindowMessageW(L"Zedtap older system: size");
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        int width = 0, height = 0;
        HWND form = FindWindowW(nullptr, L"Zedtap v0.0.0.1");
        bool posted = false;
        if (form && std::sscanf(line, "size %d %d", &width, &height) == 2)
            posted = PostMessageW(form, size, WPARAM(width), LPARAM(height));
        else if (form && std::string(line).rfind("dump", 0) == 0)
            posted = PostMessageW(form, dump, 0, 0);
        std::printf(posted ? "posted\n" : "missing\n");
        std::fflush(stdout);
    }
    PostThreadMessageW(g_mainThread, WM_QUIT, 0, 0);
    return 0;
}

} // namespace

int wmain() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 2;
    std::wstring dll(path, n);
    dll.replace(dll.find_last_of(L'\\') + 1, std::wstring::npos, L"OlderSystem.dll");
    HMODULE module = LoadLibraryW(dll.c_str());
    if (!module) return 3;
    auto cbt = reinterpret_cast<HOOKPROC>(GetProcAddress(module, "OlderSystemCbt"));
    auto messages = reinterpret_cast<HOOKPROC>(GetProcAddress(module, "OlderSystemMessages"));
    if (!cbt || !messages) return 4;
    HHOOK hooks[2] = {SetWindowsHookExW(WH_CBT, cbt, module, 0), SetWindowsHookExW(WH_GETMESSAGE, messages, module, 0)};
    if (!hooks[0] || !hooks[1]) return 5;
    g_mainThread = GetCurrentThreadId();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, before the relay posts to it
    HANDLE relay = CreateThread(nullptr, 0, Relay, nullptr, 0, nullptr);
    if (!relay) return 6;
    CloseHandle(relay);
    std::printf("ready\n");
    std::fflush(stdout);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    for (HHOOK hook : hooks) UnhookWindowsHookEx(hook);
    return 0;
}
