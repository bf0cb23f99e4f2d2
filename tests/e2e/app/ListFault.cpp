// A system-wide CBT hook, as accessibility tools and input methods install, that makes the window
// list inside Zedtap.exe fail the way a list out of memory fails: it refuses to store the text
// "Zedtap e2e fault". The survey meets that text when it lists ListFaultHost's window, so the error
// is raised inside the enumeration, in the real program, which has no hook of its own for it.
// Loaded by the system into each process that the hook reaches; it acts only in Zedtap.exe.
#include <windows.h>
#include <commctrl.h>

namespace {

const wchar_t kRefusedText[] = L"Zedtap e2e fault";
WNDPROC g_listProc = nullptr;

bool InZedtap() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const wchar_t name[] = L"\\Zedtap.exe";
    const DWORD length = sizeof name / sizeof name[0] - 1;
    return n >= length && lstrcmpiW(path + n - length, name) == 0;
}

LRESULT CALLBACK RefusingList(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == LVM_SETITEMTEXTW && lParam) {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        if (item->pszText && item->pszText != LPSTR_TEXTCALLBACKW && lstrcmpW(item->pszText, kRefusedText) == 0)
            return FALSE;
    }
    return CallWindowProcW(g_listProc, window, message, wParam, lParam);
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK FaultHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && !g_listProc && InZedtap()) {
        HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t name[64];
        if (GetClassNameW(window, name, 64) && lstrcmpiW(name, WC_LISTVIEWW) == 0)
            g_listProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RefusingList)));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
