// A target for the sender's end-to-end tests: one top-level window that writes every keyboard
// message its thread takes from the queue to a log file, one line each, written through at once.
//   KeyRecorder.exe <log file> <window title> [edit] [high] [x y] [options]
// "edit" puts a child edit in the window and keeps the focus on it. "high" asks for a window
// handle above 2^31: the window manager hands out a slot's handle with a reuse count in its upper
// 16 bits, so windows are made and destroyed until one gets such a handle (exit code 7 when none
// does). Options, each a word:
//   close-after=N  closes the window once N Ctrl releases have reached it (a target that closes
//                  itself in the middle of a run)
//   second         opens a second top-level window that takes the foreground whenever the first
//                  is activated
//   thief=H        activates itself 0-30 ms (at random) after window H became the foreground
//   minimized      starts minimized
//   modal          opens a modal dialog: the window is disabled while it is open
//   disabled       starts disabled, with no dialog open
//   hang-after=N   its thread stops answering for good once N Ctrl releases have reached it
//   hang-on-file   its thread stops answering for good once a file named as the log plus ".hang"
//                  exists (a target that stops just before the click)
//   stall-on-show=MS  its thread stalls for MS milliseconds each time the window is restored from
//                  minimized (in WM_QUERYOPEN) or shown from hidden (in WM_SHOWWINDOW), as a
//                  program that reloads its content there does
//   menu-after=N,MS  sysmenu-after=N,MS  menubar-after=N,MS  moveloop-after=N,MS  nofocus-after=N,MS
//                  once N Ctrl releases have reached it, does what the command of that word does
//                  (below), for MS milliseconds
//   commands       takes commands from the file <log file>.cmd, which the driver writes whole
//                  (by renaming) and the recorder deletes once read; with "edit" it has a second
//                  edit, "edit2", for the focus to move to. One command a file, one word each:
//                    close | minimize | hide | restore | modal | endmodal | focus | front
//                    hang <ms, or 0 for good> | steal-after <window H> <ms> <n>
//                    menu <ms> | sysmenu <ms> | menubar <ms> | moveloop <ms> | nofocus <ms, or 0 for good>
//                    own <when> | ownaway
//                  steal-after: the n-th time H comes to the front, the recorder takes the front
//                  <ms> later. menu opens a popup menu of its own (TrackPopupMenu), sysmenu its
//                  system menu (as Alt+Space does), menubar enters its menu bar from the keyboard
//                  (as Alt or F10 does; the window gets a menu bar the first time), moveloop the
//                  keyboard move loop (SC_MOVE, as the system menu's Move does) of a small window of
//                  its thread that the window manager leaves to Wine: each at once, from the
//                  window's thread, closing itself <ms> later. nofocus drops the focus
//                  (SetFocus(NULL)) whenever the window is activated, for <ms>. Each command is
//                  logged as "cmd <word>" when the window's thread carries it out; a loop, as
//                  "loop <word> <GetGUIThreadInfo flags, hex>" as it closes, from inside it.
//                  own: another top-level window of the thread, titled "<window title> own", takes
//                  the front and the focus: at once (when 0), or as the thread reads the next Ctrl
//                  press of the left key (1), Z press (2) or Z release (3), before the keys after it;
//                  logged "own front" as it does. ownaway hides that window again.
// The first line is
//   ready <window handle> <process id>
// and every keyboard message after it
//   <message> <virtual key or character, hex> <lParam, hex> <main|edit|second|dialog|own> [shift] [ctrl]
// with "shift" or "ctrl" when a Shift or Ctrl key was down (GetKeyState) as the message was read.
// A recorder has no menu bar unless asked: Alt pressed and released alone does not put it in
// menu mode, so the keys after it still reach the recorder's own loop.
#include <windows.h>
#include <shellapi.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <random>
#include <string>

namespace {

HANDLE g_log = INVALID_HANDLE_VALUE;
HWND g_main = nullptr;
HWND g_edit = nullptr;
HWND g_edit2 = nullptr;
HWND g_focusChild = nullptr;  // where the focus goes when the main window gets it
HWND g_second = nullptr;
HWND g_dialog = nullptr;
HWND g_own = nullptr;
int g_closeAfter = 0;   // Ctrl releases before closing; 0: never
int g_hangAfter = 0;    // Ctrl releases before the thread stops answering; 0: never
HWND g_watched = nullptr;  // thief: the window whose activation it follows
constexpr UINT kStealNow = WM_APP + 1;
constexpr UINT kTakeFront = WM_APP + 2;
constexpr UINT kHangNow = WM_APP + 4;
std::wstring g_hangFile;  // hang-on-file: the file whose making stops the thread
DWORD g_stallOnShow = 0;  // stall-on-show: ms; armed once the window is up
constexpr UINT kCommand = WM_APP + 3;  // wParam: a Command, lParam: its argument

enum Command : WPARAM {
    kClose = 1, kMinimize, kHide, kRestore, kModal, kEndModal, kFocus, kFront, kHang,
    kMenu, kSysMenu, kMenuBar, kMoveLoop, kNoFocus, kOwn, kOwnAway
};
const wchar_t* const kCommandWords[] = {L"",      L"close",   L"minimize", L"hide",    L"restore",
                                        L"modal", L"endmodal", L"focus",   L"front",   L"hang",
                                        L"menu",  L"sysmenu", L"menubar",  L"moveloop", L"nofocus",
                                        L"own",   L"ownaway"};
// A command carried out once N Ctrl releases have reached the window (the -after=N,MS options).
struct Delayed {
    WPARAM command = 0;
    int releases = 0;
    LPARAM ms = 0;
};
Delayed g_delayed;
WPARAM g_loop = 0;               // the loop open now, while it is open
ULONGLONG g_noFocusUntil = 0;    // nofocus: GetTickCount64 until which activation drops the focus
bool g_noFocusForGood = false;
// own: the key message at whose reading the own window takes the front (0: none armed).
enum OwnMoment { kOwnNow, kOwnAfterCtrl, kOwnAfterZ, kOwnAfterZUp };
int g_ownArmed = 0;
std::wstring g_commandFile;
std::wstring g_title;
HINSTANCE g_instance = nullptr;
// steal-after: the watch's next target, its delay and how many activations to let pass.
HWND volatile g_stealWatch = nullptr;
volatile DWORD g_stealDelay = 0;
volatile LONG g_stealCount = 0;

void WriteLine(const char* line) {
    DWORD written = 0;
    // One WriteFile per line and no buffer of our own: a reader in another process sees each
    // line as soon as the message was taken.
    WriteFile(g_log, line, DWORD(std::strlen(line)), &written, nullptr);
}

const char* KeyMessageName(UINT message) {
    switch (message) {
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_DEADCHAR: return "WM_DEADCHAR";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    case WM_SYSCHAR: return "WM_SYSCHAR";
    case WM_SYSDEADCHAR: return "WM_SYSDEADCHAR";
    case WM_UNICHAR: return "WM_UNICHAR";
    default: return nullptr;
    }
}

// Zedtap presses the left Ctrl; the user's Ctrl, the right one, carries the extended bit.
bool ArmedKey(const MSG& msg) {
    constexpr LPARAM kExtended = 1 << 24;
    switch (g_ownArmed) {
    case kOwnAfterCtrl: return msg.message == WM_KEYDOWN && msg.wParam == VK_CONTROL && !(msg.lParam & kExtended);
    case kOwnAfterZ: return msg.message == WM_KEYDOWN && msg.wParam == 'Z';
    case kOwnAfterZUp: return msg.message == WM_KEYUP && msg.wParam == 'Z';
    default: return false;
    }
}

// From the window's thread, as a program opening another window of its own does: the keys it
// reads from here on go to that window.
void OwnWindowToFront() {
    if (!g_own) {
        RECT r{};
        GetWindowRect(g_main, &r);
        g_own = CreateWindowExW(0, L"ZedtapKeyRecorder", (g_title + L" own").c_str(), WS_OVERLAPPEDWINDOW,
                                r.left + 60, r.top + 60, 300, 160, nullptr, nullptr, g_instance, nullptr);
        if (!g_own) return;
    }
    ShowWindow(g_own, SW_SHOW);
    SetForegroundWindow(g_own);
    SetFocus(g_own);
    WriteLine("own front\n");
}

void Record(const MSG& msg) {
    const char* name = KeyMessageName(msg.message);
    if (!name) return;
    char line[128];
    const char* where = msg.hwnd == g_edit     ? "edit"
                        : msg.hwnd == g_edit2  ? "edit2"
                        : msg.hwnd == g_main   ? "main"
                        : msg.hwnd == g_second ? "second"
                        : msg.hwnd == g_dialog ? "dialog"
                        : msg.hwnd == g_own    ? "own"
                                               : "other";
    // The key state as the thread sees it at this message: a Z read with Ctrl up is a plain Z.
    std::snprintf(line, sizeof line, "%s %02X %08X %s%s%s\n", name, unsigned(msg.wParam), unsigned(msg.lParam), where,
                  GetKeyState(VK_SHIFT) < 0 ? " shift" : "", GetKeyState(VK_CONTROL) < 0 ? " ctrl" : "");
    WriteLine(line);
    if (g_closeAfter && msg.message == WM_KEYUP && msg.wParam == VK_CONTROL && --g_closeAfter == 0)
        PostMessageW(g_main, WM_CLOSE, 0, 0);
    if (g_hangAfter && msg.message == WM_KEYUP && msg.wParam == VK_CONTROL && --g_hangAfter == 0)
        for (;;) Sleep(INFINITE);
    if (g_ownArmed && ArmedKey(msg)) {
        g_ownArmed = 0;
        OwnWindowToFront();
    }
    if (g_delayed.releases && msg.message == WM_KEYUP && msg.wParam == VK_CONTROL && --g_delayed.releases == 0)
        PostMessageW(g_main, kCommand, g_delayed.command, g_delayed.ms);
}

// The thief's watch: each time the watched window comes to the front, a random 0-30 ms later
// the thief's own window is brought forward by its own thread.
DWORD WINAPI Watch(void*) {
    std::mt19937 random(GetCurrentProcessId());
    std::uniform_int_distribution<int> delay(0, 30);
    bool wasInFront = false;
    for (;;) {
        const bool inFront = GetForegroundWindow() == g_watched;
        if (inFront && !wasInFront) {
            Sleep(delay(random));
            PostMessageW(g_main, kStealNow, 0, 0);
        }
        wasInFront = inFront;
        Sleep(1);
    }
}

// Looks for the hang file every 10 ms from a thread of its own; the window's thread then stops.
DWORD WINAPI WatchForHang(void*) {
    while (GetFileAttributesW(g_hangFile.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(10);
    PostMessageW(g_main, kHangNow, 0, 0);
    return 0;
}

void OpenDialog(int x, int y, bool activate) {
    // As a modal dialog does: owned by the window, which stays disabled while it is open. It is
    // shown before the owner is disabled, so the owner is never disabled without it.
    g_dialog = CreateWindowExW(WS_EX_DLGMODALFRAME, L"ZedtapKeyRecorder", (g_title + L" dialog").c_str(),
                               WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, 240, 120, g_main, nullptr, g_instance,
                               nullptr);
    if (!g_dialog) return;
    ShowWindow(g_dialog, activate ? SW_SHOW : SW_SHOWNOACTIVATE);
    if (activate) SetForegroundWindow(g_dialog);
    EnableWindow(g_main, FALSE);
}

// Closes the open loop from inside it: the loops dispatch timer messages. It first logs the
// thread's state as the system reports it from there.
void CALLBACK EndLoop(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (!g_loop) return;
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(GetCurrentThreadId(), &gui);
    char line[96];
    std::snprintf(line, sizeof line, "loop %ls %08lX\n", kCommandWords[g_loop], gui.flags);
    WriteLine(line);
    if (g_loop == kMoveLoop)
        PostMessageW(g_main, WM_KEYDOWN, VK_ESCAPE, 0);  // the move loop ends at Escape, where it began
    else
        EndMenu();
}

// Opens a loop of the window's thread that reads the keys itself; returns once it has closed.
void RunLoop(WPARAM command, LPARAM ms) {
    if (g_loop) return;
    g_loop = command;
    SetTimer(nullptr, 0, UINT(ms), EndLoop);
    switch (command) {
    case kMenu: {
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, 1, L"&Undo");
        AppendMenuW(menu, MF_STRING, 2, L"&Redo");
        RECT r{};
        GetWindowRect(g_main, &r);
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, r.left + 40, r.top + 60, 0, g_main, nullptr);
        DestroyMenu(menu);
        break;
    }
    // As Alt+Space and Alt (or F10) do: the default window procedure runs the menu loop.
    case kSysMenu: DefWindowProcW(g_main, WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE); break;
    case kMenuBar:
        if (!GetMenu(g_main)) {
            HMENU bar = CreateMenu(), file = CreatePopupMenu();
            AppendMenuW(file, MF_STRING, 3, L"&Open");
            AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
            SetMenu(g_main, bar);
        }
        DefWindowProcW(g_main, WM_SYSCOMMAND, SC_KEYMENU, 0);
        break;
    // SC_MOVE with no hit-test code is the keyboard form, the system menu's Move. Under Wine the
    // window manager moves a window it manages, with no loop in the thread at all; a small
    // unmanaged window of the thread (no caption or frame, never activated) gets Wine's own loop,
    // which reads every key message of the thread as Windows' does.
    case kMoveLoop: {
        RECT r{};
        GetWindowRect(g_main, &r);
        HWND mover = CreateWindowExW(0, L"ZedtapKeyRecorder", (g_title + L" mover").c_str(), WS_POPUP | WS_BORDER,
                                     r.right - 40, r.bottom - 20, 40, 20, nullptr, nullptr, g_instance, nullptr);
        if (!mover) break;
        ShowWindow(mover, SW_SHOWNOACTIVATE);
        // Wine 10's loop also ends after any message it dispatches (a paint, a timer, a key
        // release) once the thread's key state has the left button up, as a drag's would: the
        // keyboard form would close at the first of them. The button is marked down in this
        // thread's own key state for the loop, with no input made, and put back as it was after.
        BYTE keys[256];
        GetKeyboardState(keys);
        const BYTE button = keys[VK_LBUTTON];
        keys[VK_LBUTTON] |= 0x80;
        SetKeyboardState(keys);
        DefWindowProcW(mover, WM_SYSCOMMAND, SC_MOVE, 0);
        GetKeyboardState(keys);
        keys[VK_LBUTTON] = button;
        SetKeyboardState(keys);
        DestroyWindow(mover);
        break;
    }
    }
    g_loop = 0;
}

void CarryOut(WPARAM command, LPARAM argument) {
    char line[64];
    std::snprintf(line, sizeof line, "cmd %ls\n", command < sizeof kCommandWords / sizeof *kCommandWords
                                                      ? kCommandWords[command] : L"?");
    WriteLine(line);
    RECT r{};
    switch (command) {
    case kClose: PostMessageW(g_main, WM_CLOSE, 0, 0); break;
    case kMinimize: ShowWindow(g_main, SW_MINIMIZE); break;
    case kHide: ShowWindow(g_main, SW_HIDE); break;
    case kRestore: ShowWindow(g_main, IsIconic(g_main) ? SW_SHOWNOACTIVATE : SW_SHOWNA); break;
    case kModal:
        if (g_dialog) break;
        GetWindowRect(g_main, &r);
        OpenDialog(r.left + 40, r.top + 40, true);
        break;
    case kEndModal:
        EnableWindow(g_main, TRUE);
        if (g_dialog) DestroyWindow(g_dialog);
        g_dialog = nullptr;
        break;
    case kFocus:
        if (g_edit2) {
            g_focusChild = g_edit2;
            SetFocus(g_edit2);
        }
        break;
    case kFront: SetForegroundWindow(g_main); break;
    case kHang:
        // The thread takes nothing from its queue: for good, or for the time asked.
        Sleep(argument ? DWORD(argument) : INFINITE);
        break;
    case kMenu:
    case kSysMenu:
    case kMenuBar:
    case kMoveLoop: RunLoop(command, argument); break;
    case kNoFocus:
        g_noFocusForGood = argument == 0;
        g_noFocusUntil = GetTickCount64() + ULONGLONG(argument);
        if (GetActiveWindow() == g_main) SetFocus(nullptr);
        break;
    case kOwn:
        g_ownArmed = int(argument);
        if (g_ownArmed == kOwnNow) OwnWindowToFront();
        break;
    case kOwnAway:
        if (g_own) ShowWindow(g_own, SW_HIDE);
        break;
    }
}

// Reads the command file every 5 ms and hands its command to the window's thread.
DWORD WINAPI TakeCommands(void*) {
    for (;;) {
        Sleep(5);
        HANDLE file = CreateFileW(g_commandFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        char text[128] = {};
        DWORD n = 0;
        ReadFile(file, text, sizeof text - 1, &n, nullptr);
        CloseHandle(file);
        DeleteFileW(g_commandFile.c_str());
        char word[32] = {};
        unsigned long long a = 0, b = 0, c = 0;
        if (std::sscanf(text, "%31s %llu %llu %llu", word, &a, &b, &c) < 1) continue;
        if (std::strcmp(word, "steal-after") == 0) {
            g_stealDelay = DWORD(b);
            g_stealCount = LONG(c);
            g_stealWatch = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(a));
            continue;
        }
        for (WPARAM i = 1; i < sizeof kCommandWords / sizeof *kCommandWords; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%ls", kCommandWords[i]);
            if (std::strcmp(word, name) == 0) PostMessageW(g_main, kCommand, i, LPARAM(a));
        }
    }
}

// steal-after's watch: counts the armed window's arrivals at the front and takes the front the
// given time after the chosen one; then waits to be armed again.
DWORD WINAPI WatchOnce(void*) {
    bool wasInFront = false;
    for (;;) {
        HWND watched = g_stealWatch;
        const bool inFront = watched && GetForegroundWindow() == watched;
        if (inFront && !wasInFront && InterlockedDecrement(&g_stealCount) == 0) {
            g_stealWatch = nullptr;
            Sleep(g_stealDelay);
            PostMessageW(g_main, kStealNow, 0, 0);
        }
        wasInFront = inFront;
        Sleep(1);
    }
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFOCUS:
        // nofocus: activated, it keeps no focus (as a window that calls SetFocus(NULL) does).
        if (window == g_main && (g_noFocusForGood || GetTickCount64() < g_noFocusUntil)) {
            SetFocus(nullptr);
            return 0;
        }
        if (g_focusChild && window == g_main) {
            SetFocus(g_focusChild);
            return 0;
        }
        break;
    case WM_SIZE:
        if (g_edit && window == g_main) {
            const int width = LOWORD(lParam) - 8, height = HIWORD(lParam) - 8;
            if (g_edit2) {
                MoveWindow(g_edit, 4, 4, width, height / 2 - 2, TRUE);
                MoveWindow(g_edit2, 4, 4 + height / 2 + 2, width, height - height / 2 - 2, TRUE);
            } else {
                MoveWindow(g_edit, 4, 4, width, height, TRUE);
            }
        }
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
        break;
    case WM_QUERYOPEN:
    case WM_SHOWWINDOW:
        if (window == g_main && g_stallOnShow && (message == WM_QUERYOPEN || (wParam && !lParam))) {
            WriteLine("stall\n");
            Sleep(g_stallOnShow);
            WriteLine("stalled\n");
        }
        if (message == WM_QUERYOPEN) return TRUE;
        break;
    case kCommand:
        CarryOut(wParam, lParam);
        return 0;
    case WM_ACTIVATE:
        if (window == g_main && g_second && LOWORD(wParam) != WA_INACTIVE) PostMessageW(g_main, kTakeFront, 0, 0);
        break;
    case kTakeFront:
        SetForegroundWindow(g_second);
        return 0;
    case kHangNow:
        for (;;) Sleep(INFINITE);
    case kStealNow:
        SetForegroundWindow(g_main);
        return 0;
    case WM_CLOSE:
        if (window != g_main) return 0;
        break;
    case WM_DESTROY:
        // Windows made and dropped while looking for a high handle do not end the program.
        if (window == g_main) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// menu-after=N,MS and its kin.
bool ParseDelayed(const std::wstring& option) {
    for (WPARAM i = kMenu; i <= kNoFocus; ++i) {
        const std::wstring prefix = std::wstring(kCommandWords[i]) + L"-after=";
        if (option.rfind(prefix, 0) != 0) continue;
        wchar_t* rest = nullptr;
        g_delayed.command = i;
        g_delayed.releases = int(std::wcstol(option.c_str() + prefix.size(), &rest, 10));
        if (!rest || *rest != L',') return false;
        g_delayed.ms = LPARAM(std::wcstol(rest + 1, nullptr, 10));
        return g_delayed.releases > 0;
    }
    return false;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3) return 2;
    int first = 3;
    bool withEdit = false, high = false;
    for (; first < argc; ++first) {
        if (std::wcscmp(argv[first], L"edit") == 0)
            withEdit = true;
        else if (std::wcscmp(argv[first], L"high") == 0)
            high = true;
        else
            break;
    }
    const bool placed = argc > first + 1 && argv[first][0] >= L'0' && argv[first][0] <= L'9';
    const int x = placed ? _wtoi(argv[first]) : CW_USEDEFAULT;
    const int y = placed ? _wtoi(argv[first + 1]) : CW_USEDEFAULT;
    bool second = false, minimized = false, modal = false, disabled = false, commands = false;
    DWORD stallOnShow = 0;
    for (int i = placed ? first + 2 : first; i < argc; ++i) {
        const std::wstring option = argv[i];
        if (option.rfind(L"close-after=", 0) == 0) g_closeAfter = _wtoi(option.c_str() + 12);
        else if (option == L"second") second = true;
        else if (option.rfind(L"thief=", 0) == 0)
            g_watched = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(_wcstoui64(option.c_str() + 6, nullptr, 10)));
        else if (option == L"minimized") minimized = true;
        else if (option == L"modal") modal = true;
        else if (option == L"disabled") disabled = true;
        else if (option.rfind(L"hang-after=", 0) == 0) g_hangAfter = _wtoi(option.c_str() + 11);
        else if (option == L"hang-on-file") g_hangFile = std::wstring(argv[1]) + L".hang";
        else if (option.rfind(L"stall-on-show=", 0) == 0) stallOnShow = DWORD(_wtoi(option.c_str() + 14));
        else if (option == L"commands") commands = true;
        else if (!ParseDelayed(option)) return 10;
    }

    g_log = CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (g_log == INVALID_HANDLE_VALUE) return 3;

    g_title = argv[2];
    g_instance = instance;
    g_commandFile = std::wstring(argv[1]) + L".cmd";
    DeleteFileW(g_commandFile.c_str());  // an earlier recorder's command is not for this one

    WNDCLASSW wc{};
    wc.lpfnWndProc = MainProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = L"ZedtapKeyRecorder";
    if (!RegisterClassW(&wc)) return 4;
    auto makeMain = [&] {
        return CreateWindowExW(0, wc.lpszClassName, argv[2], WS_OVERLAPPEDWINDOW, x, y, 360, 200, nullptr, nullptr,
                               instance, nullptr);
    };
    auto isHigh = [](void* handle) { return (reinterpret_cast<ULONG_PTR>(handle) & 0xFFFFFFFFu) >= 0x80000000u; };
    if (high) {
        // Menus take their handles from the windows' table and cost one server call each way,
        // with no messages; a slot freed last is the next one handed out, so the main window
        // takes the slot whose count went past half.
        for (int round = 0; round < 140000 && !g_main; ++round) {
            HMENU scratch = CreateMenu();
            if (!scratch) return 5;
            const bool next = isHigh(scratch);
            DestroyMenu(scratch);
            if (!next) continue;
            HWND candidate = makeMain();
            if (!candidate) return 5;
            if (isHigh(candidate))
                g_main = candidate;
            else
                DestroyWindow(candidate);
        }
        if (!g_main) return 7;
    } else {
        g_main = makeMain();
    }
    if (!g_main) return 5;
    if (withEdit) {
        g_edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 4, 4, 300,
                                 150, g_main, nullptr, instance, nullptr);
        if (!g_edit) return 6;
        g_focusChild = g_edit;
        if (commands) {
            g_edit2 = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 4, 80,
                                      300, 70, g_main, nullptr, instance, nullptr);
            if (!g_edit2) return 6;
            RECT client;
            GetClientRect(g_main, &client);
            SendMessageW(g_main, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
        }
    }
    if (second) {
        g_second = CreateWindowExW(0, wc.lpszClassName, (std::wstring(argv[2]) + L" second").c_str(),
                                   WS_OVERLAPPEDWINDOW, x == CW_USEDEFAULT ? x : x + 30, y == CW_USEDEFAULT ? y : y + 30,
                                   360, 200, nullptr, nullptr, instance, nullptr);
        if (!g_second) return 8;
        ShowWindow(g_second, SW_SHOWNOACTIVATE);
    }
    ShowWindow(g_main, minimized ? SW_SHOWMINNOACTIVE : SW_SHOWNOACTIVATE);
    UpdateWindow(g_main);
    if (modal) {
        OpenDialog(x == CW_USEDEFAULT ? x : x + 40, y == CW_USEDEFAULT ? y : y + 40, false);
        if (!g_dialog) return 9;
    }
    if (disabled) EnableWindow(g_main, FALSE);
    g_stallOnShow = stallOnShow;
    if (!g_hangFile.empty()) CloseHandle(CreateThread(nullptr, 0, WatchForHang, nullptr, 0, nullptr));
    if (g_watched) CloseHandle(CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr));
    if (commands) {
        CloseHandle(CreateThread(nullptr, 0, TakeCommands, nullptr, 0, nullptr));
        CloseHandle(CreateThread(nullptr, 0, WatchOnce, nullptr, 0, nullptr));
    }

    char ready[64];
    std::snprintf(ready, sizeof ready, "ready %llu %lu\n",
                  static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(g_main)), GetCurrentProcessId());
    WriteLine(ready);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        Record(msg);
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    CloseHandle(g_log);
    return 0;
}
