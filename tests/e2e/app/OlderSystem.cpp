// A desktop-wide hook that makes Zedtap.exe meet the system as on Windows 7 and Vista: the
// program's GetProcAddress answers NULL for the density entry points those systems lack, as
// theirs would. Loaded by the system into each process the hooks reach; it acts only in
// Zedtap.exe. It writes to the file named by ZEDTAP_OLDER_SYSTEM_LOG:
//   version <major>.<minor>.<build>     the system version the program is told, once
//   hidden <name> / given <name>        each lookup by name the program makes
// and, when its host posts the dump message to the window, the window as seen from inside:
//   {"kind":"form",...}, one {"kind":"control",...} per descendant, one {"kind":"list",...}, "dumped"
// The size message gives the window a client area of wParam x lParam through its frame.
#include "ImportSlot.h"
#include <windows.h>
#include <commctrl.h>
#include <cstdio>
#include <string>

namespace {

// Windows 8.1 brought shcore's per-monitor query, Windows 10 the rest.
const char* const kMissing[] = {
    "GetDpiForWindow", "GetDpiForSystem", "GetDpiForMonitor", "GetSystemMetricsForDpi", "AdjustWindowRectExForDpi",
    "SystemParametersInfoForDpi", "EnableNonClientDpiScaling", "SetThreadDpiAwarenessContext",
    "GetThreadDpiAwarenessContext", "GetWindowDpiAwarenessContext", "GetAwarenessFromDpiAwarenessContext",
    "AreDpiAwarenessContextsEqual", "SetProcessDpiAwarenessContext", "SetProcessDpiAwareness",
    "GetProcessDpiAwareness", "LogicalToPhysicalPointForPerMonitorDPI", "PhysicalToLogicalPointForPerMonitorDPI"};

using GetProcAddressFn = FARPROC(WINAPI*)(HMODULE, LPCSTR);
GetProcAddressFn g_getProcAddress = nullptr;
volatile LONG g_patched = 0;

void Log(const std::string& line) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"ZEDTAP_OLDER_SYSTEM_LOG", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}

FARPROC WINAPI OlderGetProcAddress(HMODULE module, LPCSTR name) {
    // A number in place of a name is an ordinal.
    if (reinterpret_cast<ULONG_PTR>(name) < 0x10000) return g_getProcAddress(module, name);
    for (const char* missing : kMissing)
        if (lstrcmpA(name, missing) == 0) {
            Log(std::string("hidden ") + name);
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
    Log(std::string("given ") + name);
    return g_getProcAddress(module, name);
}

void LogVersion() {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto getVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!getVersion || getVersion(&info) != 0) return;
    char line[64];
    std::snprintf(line, sizeof line, "version %lu.%lu.%lu", info.dwMajorVersion, info.dwMinorVersion,
                  info.dwBuildNumber);
    Log(line);
}

void Patch() {
    if (InterlockedCompareExchange(&g_patched, 1, 0) != 0 || !importslot::InZedtap()) return;
    LogVersion();
    g_getProcAddress = reinterpret_cast<GetProcAddressFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcAddress")));
    if (!g_getProcAddress ||
        !importslot::Redirect("kernel32.dll", reinterpret_cast<void*>(g_getProcAddress),
                              reinterpret_cast<void*>(OlderGetProcAddress)))
        Log("unpatched");
}

std::string Json(const std::wstring& text) {
    std::string out = "\"";
    for (wchar_t c : text) {
        char piece[8];
        if (c == L'"' || c == L'\\' || c < 0x20 || c >= 0x7F)
            std::snprintf(piece, sizeof piece, "\\u%04x", unsigned(c));
        else
            std::snprintf(piece, sizeof piece, "%c", char(c));
        out += piece;
    }
    return out + "\"";
}

std::string Hex(HWND window) {
    char text[24];
    std::snprintf(text, sizeof text, "\"%llx\"", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(window)));
    return text;
}

// The font the window draws with: its height in logical units and its face.
std::string FontJson(HWND window) {
    LOGFONTW font{};
    HFONT handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    if (!handle || !GetObjectW(handle, sizeof font, &font)) return "\"font\":null,\"face\":null";
    return "\"font\":" + std::to_string(font.lfHeight) + ",\"face\":" + Json(font.lfFaceName);
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64]{};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window) {
    wchar_t text[256]{};
    GetWindowTextW(window, text, 256);
    return text;
}

BOOL CALLBACK DumpControl(HWND child, LPARAM) {
    RECT r{};
    GetWindowRect(child, &r);
    HWND parent = GetParent(child);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    char rect[80];
    std::snprintf(rect, sizeof rect, "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right - r.left, r.bottom - r.top);
    Log("{\"kind\":\"control\",\"hwnd\":" + Hex(child) + ",\"parent\":" + Hex(parent) + ",\"class\":" +
        Json(ClassOf(child)) + ",\"text\":" + Json(TextOf(child)) + ",\"rect\":" + rect + "," + FontJson(child) + "}");
    if (ClassOf(child) == WC_LISTVIEWW) {
        RECT client{};
        GetClientRect(child, &client);
        std::string widths;
        HWND header = reinterpret_cast<HWND>(SendMessageW(child, LVM_GETHEADER, 0, 0));
        const int columns = header ? int(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
        for (int i = 0; i < columns; ++i)
            widths += (i ? "," : "") + std::to_string(SendMessageW(child, LVM_GETCOLUMNWIDTH, i, 0));
        Log("{\"kind\":\"list\",\"client_width\":" + std::to_string(client.right) + ",\"columns\":[" + widths + "]}");
    }
    return TRUE;
}

void Dump(HWND form) {
    RECT client{};
    GetClientRect(form, &client);
    Log("{\"kind\":\"form\",\"hwnd\":" + Hex(form) + ",\"client\":[" + std::to_string(client.right) + "," +
        std::to_string(client.bottom) + "]," + FontJson(form) + "}");
    EnumChildWindows(form, DumpControl, 0);
    Log("dumped");
}

// As a user dragging the frame would: the frame the window has now, around the asked-for client.
void SizeClient(HWND form, int width, int height) {
    RECT window{}, client{};
    GetWindowRect(form, &window);
    GetClientRect(form, &client);
    SetWindowPos(form, nullptr, 0, 0, width + (window.right - window.left) - client.right,
                 height + (window.bottom - window.top) - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Log("sized");
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK OlderSystemCbt(int code, WPARAM wParam, LPARAM lParam) {
    // The program's first window comes before its first lookup.
    if (code == HCBT_CREATEWND) Patch();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

extern "C" __declspec(dllexport) LRESULT CALLBACK OlderSystemMessages(int code, WPARAM wParam, LPARAM lParam) {
    static const UINT dump = RegisterWindowMessageW(L"Zedtap older system: dump");
    static const UINT size = RegisterWindowMessageW(L"Zedtap older system: size");
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && (msg->message == dump || msg->message == size) && g_patched) {
        if (msg->message == dump)
            Dump(msg->hwnd);
        else
            SizeClient(msg->hwnd, int(msg->wParam), int(msg->lParam));
        msg->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
