// A system-wide CBT hook, as accessibility tools and input methods install, that makes Zedtap.exe
// run out of memory at one moment: the first allocation after it has read the title
// "Zedtap e2e fault" fails. The survey reads that title when it lists ListFaultHost's window, so
// the error is raised inside the enumeration, in the real program, which has no hook of its own
// for it. Loaded by the system into each process that the hook reaches; it acts only in Zedtap.exe,
// where it redirects two entries of the program's import table.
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

bool InZedtap() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const wchar_t name[] = L"\\Zedtap.exe";
    const DWORD length = sizeof name / sizeof name[0] - 1;
    return n >= length && lstrcmpiW(path + n - length, name) == 0;
}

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

// Points the program's import slot that holds `real` at `replacement`.
bool Redirect(const char* dll, void* real, void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return false;
    for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + desc->Name), dll) != 0) continue;
        for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk); slot->u1.Function; ++slot) {
            if (reinterpret_cast<void*>(slot->u1.Function) != real) continue;
            DWORD old = 0;
            if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &old)) return false;
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, old, &old);
            return true;
        }
    }
    return false;
}

void Patch() {
    if (InterlockedCompareExchange(&g_patched, 1, 0) != 0 || !InZedtap()) return;
    g_getWindowText = reinterpret_cast<GetWindowTextFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetWindowTextW")));
    g_malloc = reinterpret_cast<MallocFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"msvcrt.dll"), "malloc")));
    if (!g_getWindowText || !g_malloc) return;
    // The allocation first, so that the title is never armed without it.
    if (Redirect("msvcrt.dll", reinterpret_cast<void*>(g_malloc), reinterpret_cast<void*>(FaultyMalloc)))
        Redirect("user32.dll", reinterpret_cast<void*>(g_getWindowText), reinterpret_cast<void*>(FaultyGetWindowText));
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK FaultHook(int code, WPARAM wParam, LPARAM lParam) {
    // The program's first window comes before its survey.
    if (code == HCBT_CREATEWND) Patch();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
