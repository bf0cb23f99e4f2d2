// Looks at Zedtap's window from outside, as an accessibility tool would, and prints what it
// finds as JSON lines with screen coordinates, so the driver knows where to click. It only
// reads: it sends no input and nothing that changes what Zedtap shows.
//   probe.exe [window title]      (default "Zedtap v0.0.0.1")
//   probe.exe --ping <window title>
//   probe.exe --hung <window title>
//   probe.exe --serve             (questions on standard input, see Serve)
// --ping asks the window's thread for an answer (WM_NULL, at most 2 s) and prints one "ping" line:
// whether it answered and in how many ms, and its process's USER and GDI object counts, handle
// count and number of windows (top-level and child), with -1 where the system gives no count.
// --hung asks the system whether it counts the window's thread hung (IsHungAppWindow), sending it
// nothing, and prints one "hung" line.
// Lines: one "window", one "control" per descendant window, one "column" per list column, one
// "row" per list row, one "order" (adjacent captions checked with lstrcmpW), one "resources" (the
// counts that --ping gives). Exit code 1 when
// no such window exists, 2 when a read fails.
#include <windows.h>
#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT kTimeoutMs = 2000;
constexpr int kTextRoom = 1024;

std::string Json(const std::wstring& text) {
    std::string out = "\"";
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
            out += escape;
        }
    }
    return out + "\"";
}

// The handle as Zedtap of the probe's own width writes it in the "Handle" column: signed decimal
// of the 64-bit value, unsigned decimal of the 32-bit one.
std::string HandleText(HWND window) {
#ifdef _WIN64
    return std::to_string(static_cast<long long>(reinterpret_cast<LONG_PTR>(window)));
#else
    return std::to_string(static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window)));
#endif
}

std::string RectJson(const RECT& r) {
    char text[96];
    std::snprintf(text, sizeof text, "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right, r.bottom);
    return text;
}

// A read that failed: the system call and its error code.
struct ProbeError {
    const char* what;
    DWORD code;
};

[[noreturn]] void Fail(const char* what) { throw ProbeError{what, GetLastError()}; }

// A message to Zedtap that must not hang the probe while Zedtap's thread is busy sending.
LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_BLOCK, kTimeoutMs, &result))
        Fail("SendMessageTimeoutW");
    return LRESULT(result);
}

// WM_GETTEXT is marshalled between processes by the system; GetWindowTextW would give another
// process's edit control's stale caption instead of what it shows.
std::wstring TextOf(HWND window) {
    std::wstring text(kTextRoom, L'\0');
    LRESULT n = Ask(window, WM_GETTEXT, kTextRoom, reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(n));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

RECT ScreenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// A block of memory shared with Zedtap's process, for list view messages whose pointers the system
// does not marshal. A section mapped into both processes, not VirtualAllocEx with Read- and
// WriteProcessMemory: under emulated Wine those need a debugger's hold on the process (ptrace),
// which the emulator does not give, and fail with access denied.
class RemoteBuffer {
public:
    RemoteBuffer(HANDLE process, size_t size) : process_(process) {
        using MapFn = LONG(NTAPI*)(HANDLE, HANDLE, PVOID*, ULONG_PTR, SIZE_T, PLARGE_INTEGER, PSIZE_T, DWORD, ULONG,
                                   ULONG);
        const auto map = reinterpret_cast<MapFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtMapViewOfSection"));
        if (!map) Fail("GetProcAddress");
        section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(size), nullptr);
        if (!section_) Fail("CreateFileMappingW");
        local_ = static_cast<char*>(MapViewOfFile(section_, FILE_MAP_ALL_ACCESS, 0, 0, size));
        if (!local_) Fail("MapViewOfFile");
        SIZE_T viewSize = 0;
        const LONG status = map(section_, process, &remote_, 0, 0, nullptr, &viewSize, 2 /* ViewUnmap */, 0,
                                PAGE_READWRITE);
        if (status < 0) {
            SetLastError(DWORD(status));
            remote_ = nullptr;
            Fail("NtMapViewOfSection");
        }
    }
    ~RemoteBuffer() {
        using UnmapFn = LONG(NTAPI*)(HANDLE, PVOID);
        const auto unmap = reinterpret_cast<UnmapFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtUnmapViewOfSection"));
        if (remote_ && unmap) unmap(process_, remote_);
        if (local_) UnmapViewOfFile(local_);
        if (section_) CloseHandle(section_);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    char* At(size_t offset) const { return static_cast<char*>(remote_) + offset; }
    void Write(size_t offset, const void* data, size_t size) const { std::memcpy(local_ + offset, data, size); }
    void Read(size_t offset, void* data, size_t size) const { std::memcpy(data, local_ + offset, size); }

private:
    HANDLE process_;
    HANDLE section_ = nullptr;
    char* local_ = nullptr;
    void* remote_ = nullptr;
};

class RemoteList {
public:
    RemoteList(HWND list, HANDLE process) : list_(list), memory_(process, kTextOffset + kTextRoom * sizeof(wchar_t)) {}

    int Count() const { return int(Ask(list_, LVM_GETITEMCOUNT, 0, 0)); }
    int Selected() const { return int(Ask(list_, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); }
    bool IsSelected(int row) const { return Ask(list_, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED; }

    int ColumnCount() const {
        HWND header = reinterpret_cast<HWND>(Ask(list_, LVM_GETHEADER, 0, 0));
        return header ? int(Ask(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    }

    std::wstring ColumnText(int column) const {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT;
        c.pszText = reinterpret_cast<wchar_t*>(memory_.At(kTextOffset));
        c.cchTextMax = kTextRoom;
        memory_.Write(0, &c, sizeof c);
        if (!Ask(list_, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(memory_.At(0)))) Fail("LVM_GETCOLUMNW");
        return ReadText();
    }
    int ColumnWidth(int column) const { return int(Ask(list_, LVM_GETCOLUMNWIDTH, column, 0)); }

    std::wstring ItemText(int row, int column) const {
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = reinterpret_cast<wchar_t*>(memory_.At(kTextOffset));
        item.cchTextMax = kTextRoom;
        memory_.Write(0, &item, sizeof item);
        Ask(list_, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(memory_.At(0)));
        return ReadText();
    }

    // The row's whole bounds, in screen coordinates.
    RECT ItemRect(int row) const {
        RECT r{};
        r.left = LVIR_BOUNDS;
        memory_.Write(0, &r, sizeof r);
        if (!Ask(list_, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(memory_.At(0)))) Fail("LVM_GETITEMRECT");
        memory_.Read(0, &r, sizeof r);
        MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

private:
    static constexpr size_t kTextOffset = 256;  // room for LVITEMW or LVCOLUMNW before the text
    static_assert(sizeof(LVITEMW) <= kTextOffset && sizeof(LVCOLUMNW) <= kTextOffset);

    std::wstring ReadText() const {
        std::wstring text(kTextRoom, L'\0');
        memory_.Read(kTextOffset, text.data(), kTextRoom * sizeof(wchar_t));
        text.resize(wcsnlen(text.c_str(), kTextRoom));
        return text;
    }

    HWND list_;
    RemoteBuffer memory_;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM context) {
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(child);
    return TRUE;
}

BOOL CALLBACK FindListView(HWND child, LPARAM context) {
    if (ClassOf(child) != WC_LISTVIEWW) return TRUE;
    *reinterpret_cast<HWND*>(context) = child;
    return FALSE;
}

void PrintControls(HWND top) {
    std::vector<HWND> children;
    EnumChildWindows(top, CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        std::printf("{\"kind\":\"control\",\"hwnd\":\"%s\",\"parent\":\"%s\",\"class\":%s,\"text\":%s,"
                    "\"enabled\":%s,\"visible\":%s,\"tabstop\":%s,\"rect\":%s}\n",
                    HandleText(child).c_str(), HandleText(GetParent(child)).c_str(), Json(ClassOf(child)).c_str(),
                    Json(TextOf(child)).c_str(), IsWindowEnabled(child) ? "true" : "false",
                    IsWindowVisible(child) ? "true" : "false", (style & WS_TABSTOP) ? "true" : "false",
                    RectJson(ScreenRect(child)).c_str());
    }
}

void PrintList(HWND list, HANDLE process) {
    RemoteList remote(list, process);
    const int columns = remote.ColumnCount();
    for (int c = 0; c < columns; ++c)
        std::printf("{\"kind\":\"column\",\"index\":%d,\"text\":%s,\"width\":%d}\n", c,
                    Json(remote.ColumnText(c)).c_str(), remote.ColumnWidth(c));
    const int rows = remote.Count();
    std::vector<std::wstring> captions;
    for (int r = 0; r < rows; ++r) {
        std::string texts;
        for (int c = 0; c < columns; ++c) {
            std::wstring text = remote.ItemText(r, c);
            if (c == 0) captions.push_back(text);
            if (c) texts += ',';
            texts += Json(text);
        }
        std::printf("{\"kind\":\"row\",\"index\":%d,\"texts\":[%s],\"selected\":%s,\"rect\":%s}\n", r,
                    texts.c_str(), remote.IsSelected(r) ? "true" : "false", RectJson(remote.ItemRect(r)).c_str());
    }
    // The order the list promises: ascending by lstrcmpW of the captions, in this user's locale.
    std::string bad;
    for (size_t r = 1; r < captions.size(); ++r)
        if (lstrcmpW(captions[r - 1].c_str(), captions[r].c_str()) > 0) {
            if (!bad.empty()) bad += ',';
            bad += std::to_string(r);
        }
    std::printf("{\"kind\":\"order\",\"ok\":%s,\"bad\":[%s],\"selected\":%d}\n", bad.empty() ? "true" : "false",
                bad.c_str(), remote.Selected());
}

BOOL CALLBACK CountChild(HWND, LPARAM context) {
    ++reinterpret_cast<std::pair<DWORD, int>*>(context)->second;
    return TRUE;
}

// EnumChildWindows walks the whole tree below a window, so only top-level windows start a walk.
BOOL CALLBACK CountWindow(HWND window, LPARAM context) {
    auto* count = reinterpret_cast<std::pair<DWORD, int>*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != count->first) return TRUE;
    ++count->second;
    EnumChildWindows(window, CountChild, context);
    return TRUE;
}

// The process's USER and GDI object counts, handle count and windows, -1 where none is given.
std::string Resources(DWORD pid) {
    long user = -1, gdi = -1, handles = -1;
    if (HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid)) {
        SetLastError(0);
        const DWORD u = GetGuiResources(process, GR_USEROBJECTS);
        if (u || GetLastError() == 0) user = long(u);
        SetLastError(0);
        const DWORD g = GetGuiResources(process, GR_GDIOBJECTS);
        if (g || GetLastError() == 0) gdi = long(g);
        DWORD h = 0;
        if (GetProcessHandleCount(process, &h)) handles = long(h);
        CloseHandle(process);
    }
    std::pair<DWORD, int> count{pid, 0};
    EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&count));
    char text[160];
    std::snprintf(text, sizeof text, "\"pid\":%lu,\"user\":%ld,\"gdi\":%ld,\"handles\":%ld,\"windows\":%d", pid,
                  user, gdi, handles, count.second);
    return text;
}

void PrintZedtap(HWND top, const std::wstring& title) {
    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(top, &pid);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(thread, &gui);
    RECT client{};
    GetClientRect(top, &client);
    MapWindowPoints(top, nullptr, reinterpret_cast<POINT*>(&client), 2);
    std::printf("{\"kind\":\"window\",\"hwnd\":\"%s\",\"pid\":%lu,\"title\":%s,\"visible\":%s,\"rect\":%s,"
                "\"client\":%s,\"foreground\":\"%s\",\"active\":\"%s\",\"focus\":\"%s\",\"iconic\":%s,"
                "\"enabled\":%s}\n",
                HandleText(top).c_str(), pid, Json(title).c_str(), IsWindowVisible(top) ? "true" : "false",
                RectJson(ScreenRect(top)).c_str(), RectJson(client).c_str(), HandleText(GetForegroundWindow()).c_str(),
                HandleText(gui.hwndActive).c_str(), HandleText(gui.hwndFocus).c_str(), IsIconic(top) ? "true" : "false",
                IsWindowEnabled(top) ? "true" : "false");
    PrintControls(top);

    // The list sits inside panels: search the whole tree.
    HWND list = nullptr;
    EnumChildWindows(top, FindListView, reinterpret_cast<LPARAM>(&list));
    if (list) {
        std::unique_ptr<void, decltype(&CloseHandle)> process(
            OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid), &CloseHandle);
        if (!process) Fail("OpenProcess");
        PrintList(list, process.get());
    }
    std::printf("{\"kind\":\"resources\",%s}\n", Resources(pid).c_str());
}

int Ping(HWND top) {
    DWORD pid = 0;
    GetWindowThreadProcessId(top, &pid);
    const ULONGLONG start = GetTickCount64();
    DWORD_PTR result = 0;
    const bool answered = SendMessageTimeoutW(top, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &result) != 0;
    const ULONGLONG ms = GetTickCount64() - start;
    std::printf("{\"kind\":\"ping\",\"answered\":%s,\"ms\":%llu,%s}\n", answered ? "true" : "false", ms,
                Resources(pid).c_str());
    return answered ? 0 : 3;
}

// The modifiers that are down as Wine's server has them: X may have them up (a release that X
// took while the focus was outside Wine), and then a typed digit arrives shifted.
int Keys() {
    static const struct { int vk; const char* name; } keys[] = {
        {VK_LSHIFT, "Shift_L"},   {VK_RSHIFT, "Shift_R"}, {VK_LCONTROL, "Control_L"},
        {VK_RCONTROL, "Control_R"}, {VK_LMENU, "Alt_L"},  {VK_RMENU, "Alt_R"}};
    std::string down;
    for (const auto& key : keys)
        if (GetAsyncKeyState(key.vk) & 0x8000) down += std::string(down.empty() ? "" : ",") + "\"" + key.name + "\"";
    std::printf("{\"kind\":\"keys\",\"down\":[%s]}\n", down.c_str());
    return 0;
}

// One question: a reading of the window of that title, or with ping, its thread's answer. Prints
// its lines and gives the exit code the one-shot form would.
enum class Question { Read, Ping, Hung, Keys };

int Answer(Question question, const std::wstring& title) {
    HWND top = FindWindowW(nullptr, title.c_str());
    if (!top) {
        std::printf("{\"kind\":\"missing\",\"title\":%s}\n", Json(title).c_str());
        return 1;
    }
    if (question == Question::Ping) return Ping(top);
    if (question == Question::Keys) return Keys();
    if (question == Question::Hung) {
        std::printf("{\"kind\":\"hung\",\"hung\":%s}\n", IsHungAppWindow(top) ? "true" : "false");
        return 0;
    }
    try {
        PrintZedtap(top, title);
    } catch (const ProbeError& error) {
        std::printf("{\"kind\":\"error\",\"what\":\"%s\",\"code\":%lu}\n", error.what, error.code);
        return 2;
    }
    return 0;
}

// One line of standard input, however long: a window's title can be thousands of characters.
bool ReadLine(std::string& text) {
    text.clear();
    char chunk[2048];
    while (std::fgets(chunk, sizeof chunk, stdin)) {
        text += chunk;
        if (text.back() == '\n') return true;
    }
    return !text.empty();
}

// Questions from standard input, one a line in UTF-8: "read<TAB>title", "ping<TAB>title",
// "hung<TAB>title" or "keys<TAB>title" (the modifiers down, once that window is there). Each
// answer ends with a "done" line that holds its exit code. A process started once saves the
// driver a Wine start per look, which under emulation costs more than the look.
int Serve() {
    std::string text;
    while (ReadLine(text)) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const size_t tab = text.find('\t');
        if (tab == std::string::npos) return 2;
        const std::string verb = text.substr(0, tab), utf8 = text.substr(tab + 1);
        std::wstring title(utf8.size() + 1, L'\0');
        title.resize(size_t(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), title.data(),
                                                int(title.size()))));
        const int code =
            Answer(verb == "ping"   ? Question::Ping
                   : verb == "hung" ? Question::Hung
                   : verb == "keys" ? Question::Keys
                                    : Question::Read,
                   title);
        std::printf("{\"kind\":\"done\",\"code\":%d}\n", code);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wstring(argv[1]) == L"--serve") return Serve();
    const std::wstring first = argc > 1 ? argv[1] : L"";
    const Question question = argc > 2 && first == L"--ping" ? Question::Ping
                              : argc > 2 && first == L"--hung" ? Question::Hung
                                                               : Question::Read;
    const int code = Answer(question, question != Question::Read ? argv[2] : argc > 1 ? argv[1] : L"Zedtap v0.0.0.1");
    std::fflush(stdout);
    return code;
}
