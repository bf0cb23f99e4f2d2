#include "Sender.h"
#include "BuildWidth.h"
#include "Desktop.h"
#include "uMain.h"
#include <climits>
#include <cstdint>
#include <cstring>

using namespace vcl;

namespace {

constexpr DWORD kSettleMs = 50;
constexpr DWORD kAfterInputMs = 25;
constexpr DWORD kPollMs = 1;  // short: each wait ends within a millisecond of what it waits for
constexpr ULONGLONG kForegroundWaitMs = 500;
constexpr ULONGLONG kKeyReleaseWaitMs = 500;
constexpr ULONGLONG kTakeWaitMs = 500;
constexpr ULONGLONG kExposeWaitMs = 500;
constexpr WORD kZKey = 0x5A;  // the Z key's virtual-key code ('Z')

static_assert(buildwidth::kInputSize == (buildwidth::k64 ? 40 : 28), "one INPUT record by build width");

constexpr UINT kAnswerWaitMs = 150;
constexpr int kOwnerChainLimit = 16;  // owner links followed up from a window; guards against a loop

// The row's window, or null when the handle no longer names a window of the row's process: a
// closed window's handle may since have been given to another program's window.
HWND TargetOf(const TListItem& row, DWORD& pid) {
    HWND window = buildwidth::WindowFromHandleText((*row.SubItems)[1]);
    auto rowPid = buildwidth::ParseHandleText<std::uint32_t>((*row.SubItems)[2]);
    if (!window || !rowPid || !desktop::IsWindow(window)) return nullptr;
    pid = 0;
    if (!desktop::GetWindowThreadProcessId(window, &pid) || pid != *rowPid) return nullptr;
    return window;
}

// Why the window's thread did not take WM_NULL within 150 ms, or None when it did. IsHungAppWindow
// says so only after 5 s without a look at its queue, and ShowWindow on another thread's window
// waits for that thread: without this, a thread that has just stopped answering would hold the
// run. A window closed in the meantime answers nothing either, and must not be called hung.
SendStop Unanswered(HWND window) {
    DWORD_PTR result = 0;
    SetLastError(ERROR_SUCCESS);
    if (desktop::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerWaitMs, &result))
        return SendStop::None;
    if (GetLastError() == ERROR_INVALID_WINDOW_HANDLE) return SendStop::WindowGone;
    // A window destroyed while the message waited in its queue fails the same way as a hung one.
    return desktop::IsWindow(window) ? SendStop::NotResponding : SendStop::WindowGone;
}

// A wait for the target failed: a window closed in the meantime, or a thread that no longer
// answers, is the likelier cause.
SendStop UnlessNotAnswering(HWND target, SendStop otherwise) {
    const SendStop why = Unanswered(target);
    return why == SendStop::None ? otherwise : why;
}

struct DialogSearch {
    HWND target;
    DWORD pid;
    bool found = false;
};

// An enabled, visible window of the target's process owned by the target, directly or through
// windows owned in turn (a message box of its dialog).
BOOL CALLBACK FindOwnDialog(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<DialogSearch*>(context);
    if (window == search.target) return TRUE;
    DWORD pid = 0;
    desktop::GetWindowThreadProcessId(window, &pid);
    if (pid != search.pid || !desktop::IsWindowVisible(window) || !desktop::IsWindowEnabled(window)) return TRUE;
    HWND owner = window;
    for (int i = 0; i < kOwnerChainLimit; ++i) {
        owner = reinterpret_cast<HWND>(desktop::GetWindowOwnerLong(owner, buildwidth::kOwnerIndex));
        if (!owner) return TRUE;
        if (owner == search.target) {
            search.found = true;
            return FALSE;
        }
    }
    return TRUE;
}

// A disabled window is blocked by a dialog of its own only when one is open; a program may also
// disable a window for good. A window closed since the row was looked up reads as disabled too.
SendStop WhyDisabled(HWND target, DWORD pid) {
    DWORD now = 0;
    if (!desktop::GetWindowThreadProcessId(target, &now) || now != pid) return SendStop::WindowGone;
    DialogSearch search{target, pid};
    desktop::EnumWindows(FindOwnDialog, reinterpret_cast<LPARAM>(&search));
    return search.found ? SendStop::Blocked : SendStop::Disabled;
}

// Polls every millisecond until ready() holds or `limit` ms have passed since `start`.
template <class Ready>
bool WaitUntil(Ready ready, ULONGLONG limit, ULONGLONG start) {
    while (!ready()) {
        if (desktop::GetTickCount64() - start >= limit) return false;
        desktop::Sleep(kPollMs);
    }
    return true;
}
template <class Ready>
bool WaitUntil(Ready ready, ULONGLONG limit) {
    return WaitUntil(ready, limit, desktop::GetTickCount64());
}

// SetForegroundWindow on another process's window may return before the change is done (Wine
// completes it asynchronously, in the target's own thread). GetForegroundWindow answers the
// target as soon as the target's thread has made it active, but keys go to the focus window of
// that thread, which it sets a moment later; on a loaded machine that moment can outlast the
// first records. So the wait is for the target's thread to have the target active and the
// focus inside it.
bool KeysRouteTo(HWND target, HWND& focus) {
    if (desktop::GetForegroundWindow() != target) return false;
    GUITHREADINFO gui;
    std::memset(&gui, 0, sizeof gui);
    gui.cbSize = sizeof gui;
    if (!desktop::GetGUIThreadInfo(desktop::GetWindowThreadProcessId(target, nullptr), &gui)) return false;
    focus = gui.hwndFocus;
    return gui.hwndActive == target && gui.hwndFocus &&
           (gui.hwndFocus == target || desktop::IsChild(target, gui.hwndFocus));
}

// A window's thread takes a paint request only after everything queued for it before: messages
// sent and posted to it and the keys in its input queue. So once a one-pixel invalidation of the
// focus window has been painted, the thread has dealt with all of that.
void Invalidate(HWND window) {
    RECT pixel = {0, 0, 1, 1};
    desktop::InvalidateRect(window, &pixel, FALSE);
}
bool Painted(HWND window) { return !desktop::GetUpdateRect(window, nullptr, FALSE); }

// In front with the focus, and with nothing left in its queue that could move the focus before
// the keys are read: a program that activates another window of its own when it is activated
// does so from a message it has queued, and keys read after it go to that window.
bool WaitReadyForKeys(HWND target, HWND& focus) {
    const ULONGLONG start = desktop::GetTickCount64();
    // The target's thread makes the change when it comes to what was sent to it, in order, so a
    // WM_NULL sent now is answered just after: waiting for that answer wakes this thread, which
    // dispatches nothing meanwhile, as soon as the change is likely done. The answer proves
    // nothing by itself (nor does its absence; the wait's end asks again): the polls judge.
    DWORD_PTR answer = 0;
    desktop::SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerWaitMs, &answer);
    HWND invalidated = nullptr;
    return WaitUntil(
        [&] {
            if (!KeysRouteTo(target, focus)) return false;
            if (focus != invalidated) {
                Invalidate(focus);
                invalidated = focus;
            }
            // A minimized window keeps no update region, and under Wine it keeps the focus too.
            return Painted(focus) && !desktop::IsIconic(target) && KeysRouteTo(target, focus) &&
                   focus == invalidated;
        },
        kForegroundWaitMs, start);
}

// Under Wine a window shown again is mapped by the X window manager a moment later: the map
// exposes the window, which invalidates it whole, and the manager then gives it the X focus.
// Taking the focus, Wine's X driver sets the key state to the X server's, which never saw the
// keys SendInput pressed: it releases them, and keys still queued are read without them (a Z
// with Ctrl up). So the keys wait until the window has been exposed and painted, or 500 ms where
// no exposure is seen (a look may fall between its coming and its paint; on Windows the window
// is shown at once), and then until it is ready for them again.
bool WaitExposed(HWND target, HWND& focus) {
    bool exposed = false;
    WaitUntil(
        [&] {
            const bool painted = Painted(target);
            if (!painted) exposed = true;
            return exposed && painted;
        },
        kExposeWaitMs);
    return WaitReadyForKeys(target, focus);
}

enum class Taking { Taken, FrontLost, NotInTime };

// Keys wait in the target thread's queue until it reads them, and whichever window has the focus
// of that thread then gets them. A thread told that it lost the foreground (by our hand-back or
// by any other program) before it read them drops them: on a loaded machine that happens to a
// quarter of the deliveries without the 25 ms pause, and to one in a hundred with it. So the
// foreground goes back only once the thread has read the keys, and a delivery counts only when
// it read them while the target was still in front.
Taking AwaitTaking(HWND target, HWND focus) {
    Invalidate(focus);
    const ULONGLONG start = desktop::GetTickCount64();
    for (;;) {
        const bool inFront = desktop::GetForegroundWindow() == target;
        // A hidden or minimized window has no update region at all, so a clean one says nothing of
        // its keys: a target that hid or minimized itself has left the front whatever the
        // foreground says (Wine's still names it a moment after a minimize).
        if (Painted(focus))
            return inFront && desktop::IsWindowVisible(target) && !desktop::IsIconic(target) ? Taking::Taken
                                                                                             : Taking::FrontLost;
        if (!inFront) return Taking::FrontLost;
        if (desktop::GetTickCount64() - start >= kTakeWaitMs) return Taking::NotInTime;
        desktop::Sleep(kPollMs);  // short too so that a change of foreground is not seen late
    }
}

// The fine clock's reading; one that cannot be read lies in the future, so that no time counts as
// passed since it.
LONGLONG FineNow() {
    LARGE_INTEGER now;
    return desktop::QueryPerformanceCounter(&now) ? now.QuadPart : LLONG_MAX;
}

// Whole milliseconds since `start` on the fine clock, rounded down; 0 when it cannot tell.
DWORD MsSince(LONGLONG start) {
    const LONGLONG now = FineNow();
    LARGE_INTEGER frequency;
    if (!desktop::QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0 || now == LLONG_MAX || now < start)
        return 0;
    const LONGLONG ms = (now - start) * 1000 / frequency.QuadPart;
    return ms > LONGLONG(kAfterInputMs) ? kAfterInputMs : DWORD(ms);
}

// A modifier the user holds would join the batch: Ctrl+Shift+Z is Redo in many editors.
bool ModifierDown() {
    static const int keys[] = {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL,
                               VK_LMENU,  VK_RMENU,  VK_LWIN,     VK_RWIN};
    for (int key : keys)
        if (desktop::GetAsyncKeyState(key) & 0x8000) return true;
    return false;
}

// The virtual-key code that types capital Z on this thread's current layout. Only the low byte
// is a key code; the batch presses no Shift, so the shift-state byte is dropped.
WORD ZKey() {
    const SHORT scan = desktop::VkKeyScanW(L'Z');
    return scan == -1 ? kZKey : WORD(scan & 0xFF);
}

INPUT KeyRecord(WORD vk, DWORD flags) {
    INPUT record;
    std::memset(&record, 0, sizeof record);
    record.type = INPUT_KEYBOARD;
    record.ki.wVk = vk;
    record.ki.dwFlags = flags;
    return record;
}

struct Injected {
    int records;   // the records that went in, in order
    bool refused;  // the system inserted nothing of the next one
};

// One record at a time, each only while the target is still in front, so that no record of the
// batch reaches a window that came to the front in between. When one does, or the system refuses
// a record (input blocked by another thread, for one), only the releases of the keys already
// pressed follow: nothing may stay down.
Injected SendKeys(HWND target) {
    const WORD z = ZKey();
    const INPUT batch[4] = {KeyRecord(VK_LCONTROL, 0), KeyRecord(z, 0), KeyRecord(z, KEYEVENTF_KEYUP),
                            KeyRecord(VK_LCONTROL, KEYEVENTF_KEYUP)};
    for (int i = 0; i < 4; ++i) {
        bool refused = false;
        if (desktop::GetForegroundWindow() == target) {
            INPUT record = batch[i];
            if (desktop::SendInput(1, &record, buildwidth::kInputSize) == 1) continue;
            refused = true;
        }
        // Pressed so far: Ctrl after record 1, and Z too after record 2; Z is up after record 3. A
        // refused release is asked once more.
        INPUT release[2];
        int n = 0;
        if (i == 2) release[n++] = batch[2];
        if (i >= 1) release[n++] = batch[3];
        for (int r = 0; r < n; ++r) desktop::SendInput(1, &release[r], buildwidth::kInputSize);
        return {i, refused};
    }
    return {4, false};
}


void HandBack() {
    if (desktop::ShowWindow(Application->ActiveFormHandle(), SW_SHOW))
        desktop::SetForegroundWindow(Application->ActiveFormHandle());
}

// Gives the foreground back and says why the run stops.
SendResult StopAfterFront(SendStop why, bool uncertain = false) {
    HandBack();
    return {false, why, uncertain};
}

} // namespace

SendResult SendCtrlZ() {
    TListItem* row = Form1 ? Form1->ListView1->Selected() : nullptr;
    if (!row) return {false, SendStop::WindowGone};
    DWORD pid = 0;
    HWND target = TargetOf(*row, pid);
    if (!target) return {false, SendStop::WindowGone};
    // Our own thread is the one running this loop: it could not take the keys, and the foreground
    // is not to be moved for them.
    if (pid == desktop::GetCurrentProcessId()) return {false, SendStop::OwnProcess};
    desktop::Sleep(kSettleMs);
    // ShowWindow and SetForegroundWindow wait on a thread that has stopped answering.
    if (desktop::IsHungAppWindow(target)) return {false, SendStop::NotResponding};
    if (const SendStop why = Unanswered(target); why != SendStop::None) return {false, why};
    // A disabled window takes no keys.
    if (!desktop::IsWindowEnabled(target)) return {false, WhyDisabled(target, pid)};
    bool reshown = true;
    if (desktop::IsIconic(target)) {
        // A minimized window is activated without the focus: the keys would reach no control.
        desktop::ShowWindow(target, SW_RESTORE);
        if (desktop::IsIconic(target)) return {false, SendStop::Minimized};
    } else {
        // The result says whether the window was visible before, not whether the call worked.
        reshown = !desktop::ShowWindow(target, SW_SHOW);
    }
    if (!desktop::SetForegroundWindow(target)) return StopAfterFront(UnlessNotAnswering(target, SendStop::NotInFront));
    HWND focus = nullptr;
    if (!WaitReadyForKeys(target, focus) || (reshown && !WaitExposed(target, focus)))
        return StopAfterFront(UnlessNotAnswering(target, SendStop::NotInFront));
    if (!WaitUntil([] { return !ModifierDown(); }, kKeyReleaseWaitMs)) return StopAfterFront(SendStop::KeyHeld);
    // A change inside the batch reaches the target's thread before the keys it has not read,
    // unless the thread read Ctrl and Z down just before: from here the two cannot be told
    // apart, so once Z went down the report says the delivery may have arrived.
    const Injected injected = SendKeys(target);
    if (injected.records < 4)
        return StopAfterFront(injected.refused ? SendStop::InputRefused : SendStop::ForegroundLost,
                              injected.records >= 2);
    const LONGLONG keysIn = FineNow();
    switch (AwaitTaking(target, focus)) {
    case Taking::Taken: break;
    case Taking::FrontLost: return StopAfterFront(SendStop::ForegroundLost, true);
    // Not read in half a second: the thread has stopped answering, and whether the keys still
    // arrive cannot be known from here.
    case Taking::NotInTime: return StopAfterFront(SendStop::NotResponding, true);
    }
    // The pause after the keys counts from the keys: the wait for them to be read is a part of it.
    // Whole milliseconds passed, rounded down, so that the pause is never cut short.
    const DWORD passed = MsSince(keysIn);
    if (passed < kAfterInputMs) desktop::Sleep(kAfterInputMs - passed);
    HandBack();
    return {true, SendStop::None};
}

std::wstring ShortRunText(int delivered, int asked, const std::wstring& title, SendStop why, bool uncertain) {
    const wchar_t* reason = L"";
    switch (why) {
    case SendStop::None: break;
    case SendStop::WindowGone: reason = L"The window was closed, or its handle now names another program's window."; break;
    case SendStop::NotResponding: reason = L"The window stopped responding."; break;
    case SendStop::Minimized: reason = L"The window is minimized and could not be restored."; break;
    case SendStop::Blocked: reason = L"A dialog of its own blocks the window."; break;
    case SendStop::NotInFront: reason = L"The window did not come to the front within 0.5 s."; break;
    case SendStop::ForegroundLost: reason = L"Another window came to the front during the delivery."; break;
    case SendStop::KeyHeld: reason = L"A key was held down (Shift, Ctrl, Alt or Windows)."; break;
    case SendStop::Disabled: reason = L"The window is disabled and takes no input."; break;
    case SendStop::OwnProcess: reason = L"Zedtap does not send keys to its own windows."; break;
    case SendStop::InputRefused: reason = L"Windows refused the keys."; break;
    }
    return IntToStr(delivered) + L" of " + IntToStr(asked) + L" Ctrl+Z reached the window \"" +
           title + (uncertain ? L"\", and perhaps one more.\n\n" : L"\".\n\n") + reason;
}

void ReportShortRun(int delivered, int asked, SendStop why, bool uncertain) {
    TListItem* row = Form1 ? Form1->ListView1->Selected() : nullptr;
    const std::wstring title = row ? (*row->SubItems)[0] : std::wstring();
    desktop::MessageBoxW(Form1 ? Form1->Handle() : nullptr, ShortRunText(delivered, asked, title, why, uncertain).c_str(),
                         Application->Title.c_str(), MB_ICONWARNING | MB_OK);
}
