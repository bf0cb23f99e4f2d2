// A system-wide CBT hook, as accessibility tools and input methods install, that makes Zedtap.exe
// run out of memory at one moment: the first allocation after it has read the title
// "Zedtap e2e fault" fails. The survey reads that title when it lists ListFaultHost's window, so
// the error is raised inside the enumeration, in the real program, which has no hook of its own
// for it. Loaded by the system into each process that the hook reaches; it acts only in Zedtap.exe,
// where it redirects two entries of the program's import table.
#include "ImportSlot.h"
#include <windows.h>
#include <cstdlib>
#include <cstring>

namespace {

const wchar_t kFaultTitle[] = L"Zedtap e2e fault";

using GetWindowTextFn = int(WINAPI*)(HWND, LPWSTR, int);
using MallocFn = void*(__cdecl*)(size_t);

GetWindowTextFn g_getWindowText = nullptr;
MallocFn g_malloc = nullptr;
volatile LONG g_armed = 0;   // the fault title was read; the next allocation fails
volatile LONG g_struck = 0;  // once only
volatile LONG g_patched = 0;

int WINAPI FaultyGetWindowText(HWND window, LPWSTR buffer, int size) {
    const int n = g_getWindowText(window, buffer, size);
    if (n > 0 && buffer && lstrcmpW(buffer, kFaultTitle) == 0 && !g_struck) InterlockedExchange(&g_armed, 1);
    return n;
}

void* __cdecl FaultyMalloc(size_t size) {
    if (g_armed && InterlockedCompareExchange(&g_struck, 1, 0) == 0) {
        InterlockedExchange(&g_armed, 0);
        return nullptr;
    }
    return g_malloc(size);
}

void Patch() {
    if (InterlockedCompareExchange(&g_patched, 1, 0) != 0 || !importslot::InZedtap()) return;
    g_getWindowText = reinterpret_cast<GetWindowTextFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetWindowTextW")));
    g_malloc = reinterpret_cast<MallocFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"msvcrt.dll"), "malloc")));
    if (!g_getWindowText || !g_malloc) return;
    // The allocation first, so that the title is never armed without it.
    if (importslot::Redirect("msvcrt.dll", reinterpret_cast<void*>(g_malloc), reinterpret_cast<void*>(FaultyMalloc)))
        importslot::Redirect("user32.dll", reinterpret_cast<void*>(g_getWindowText), reinterpret_cast<void*>(FaultyGetWindowText));
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK FaultHook(int code, WPARAM wParam, LPARAM lParam) {
    // The program's first window comes before its survey.
    if (code == HCBT_CREATEWND) Patch();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
