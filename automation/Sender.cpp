#include "Sender.h"
#include "BuildWidth.h"
#include "Desktop.h"
#include "Form1.h"
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

using namespace vcl;

namespace {

constexpr DWORD kSettleMs = 50;
constexpr DWORD kAfterInputMs = 25;
constexpr DWORD kPollMs = 1;  // short: each wait ends within a millisecond of what it waits for
constexpr ULONGLONG kReadyWaitMs = 500;
constexpr ULONGLONG kKeyReleaseWaitMs = 500;
constexpr ULONGLONG kTakeWaitMs = 500;
constexpr ULONGLONG kExposeWaitMs = 500;
constexpr ULONGLONG kLookEveryMs = 500;  // well inside the 5 s after which a thread is hung
// How long the waits for the target may go on while its thread shows that it is on its way: a
// loaded machine can hold a thread for seconds between two of its steps (an emulated one beside two
// other Wine desktops and a flushing disk, for over 2 s); the wait still ends before the 5 s after
// which the system would call even the target hung, and a user would give up on it.
constexpr ULONGLONG kPatienceMs = 4000;
constexpr WORD kZKey = 0x5A;  // the Z key's virtual-key code ('Z')

static_assert(buildwidth::kInputSize == (buildwidth::k64 ? 40 : 28), "one INPUT record by build width");

// The system calls a thread hung once it has not looked at its queue for 5 s (IsHungAppWindow),
// and an ask with SMTO_ABORTIFHUNG returns at once for such a thread: so a thread that does not
// answer within this long has stopped responding by the system's own measure, and no load short
// of that is taken for it.
constexpr UINT kHungMs = 5000;
constexpr UINT kWakeMs = 150;
constexpr int kOwnerChainLimit = 16;  // owner links followed up from a window; guards against a loop

// The row's window, or null when the handle no longer names a window of the row's process: a
// closed window's handle may since have been given to another program's window.
HWND TargetOf(const TListItem& row, DWORD& pid, DWORD& thread) {
    HWND window = buildwidth::WindowFromHandleText((*row.SubItems)[1]);
    auto rowPid = buildwidth::ParseHandleText<std::uint32_t>((*row.SubItems)[2]);
    if (!window || !rowPid || !desktop::IsWindow(window)) return nullptr;
    pid = 0;
    thread = desktop::GetWindowThreadProcessId(window, &pid);
    if (!thread || pid != *rowPid) return nullptr;
    return window;
}

// Why the window's thread did not take WM_NULL, or None when it did. Nothing goes on before it
// answered. A busy thread is waited for as long as the system would (a thread the system already
// calls hung is not waited for at all); a window closed in the meantime answers nothing either,
// and must not be called hung. The ask takes what other threads send us while it waits, as a
// pause does (SMTO_BLOCK would not): a target that sends to our window in turn, as a settings
// broadcast does, would otherwise hold both threads for the whole limit and be called hung.
SendStop Unanswered(HWND window) {
    DWORD_PTR result = 0;
    SetLastError(ERROR_SUCCESS);
    if (desktop::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kHungMs, &result))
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

// When this thread last looked at its queue, by the tick count.
ULONGLONG g_lastLook = 0;

// Wine's server counts only the looks that reach it, not the time spent between two waits; a
// delivery under load can spend most of its time outside the pauses (the calls to the target and
// the server), so a look is due once a half second of the clock has turned since the last one,
// wherever the time went, not only when one turns inside a pause.
void LookIfDue() {
    const ULONGLONG now = desktop::GetTickCount64();
    if (now / kLookEveryMs == g_lastLook / kLookEveryMs) return;
    desktop::TakeSentMessages();
    g_lastLook = now;
}

// A pause that keeps the system from calling this thread hung: a run can outlast the 5 s the
// system allows a thread that does not look at its queue. It waits on the queue, handling only
// what other threads send to our windows; input and paints wait for the run's end (see
// TForm1::Button1Click).
void Pause(DWORD ms) {
    desktop::WaitTakingSentMessages(ms);
    LookIfDue();
}

// Polls every millisecond until ready() holds or `limit` ms have passed.
template <class Ready>
bool WaitUntil(Ready ready, ULONGLONG limit) {
    const ULONGLONG start = desktop::GetTickCount64();
    while (!ready()) {
        if (desktop::GetTickCount64() - start >= limit) return false;
        Pause(kPollMs);
    }
    return true;
}

// Shows a hidden or minimized target again. ShowWindow on another thread's window waits for that
// thread with no limit (under Wine it is a message sent to it), and a thread can stop or stall
// right after it answered, or in the restore itself: so the show is only asked for
// (ShowWindowAsync), and done() is waited for as the other waits are, 0.5 s and then an answer
// within the system's 5 s. The thread carries the show out before a message sent after it, so
// once it answered the show is done, or was refused. None when done() holds, or when the thread
// answered (the caller judges a refusal); else why it did not answer.
template <class Done>
SendStop ShowAgain(HWND target, int command, Done done) {
    desktop::ShowWindowAsync(target, command);
    if (WaitUntil(done, kReadyWaitMs)) return SendStop::None;
    const SendStop why = Unanswered(target);
    LookIfDue();  // the ask waits on the queue for up to 5 s without a look
    if (why != SendStop::None) return why;
    WaitUntil(done, kReadyWaitMs);  // Windows posts the show: it may come after the answer
    return SendStop::None;
}

GUITHREADINFO ThreadState(DWORD thread, bool& known) {
    GUITHREADINFO gui;
    std::memset(&gui, 0, sizeof gui);
    gui.cbSize = sizeof gui;
    known = desktop::GetGUIThreadInfo(thread, &gui) != FALSE;
    return gui;
}

// A loop of the target's thread that reads the keys itself, so that they never reach the focus
// window: a menu (the menu bar entered from the keyboard, a popup or the system menu), a move or
// size loop, or a drag loop, whose hidden window outside the target holds the mouse (OLE's
// DoDragDrop takes every key message and dispatches none of them). None when there is none.
SendStop LoopOf(const GUITHREADINFO& gui, HWND target) {
    if (gui.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE)) return SendStop::MenuOpen;
    if (gui.flags & GUI_INMOVESIZE) return SendStop::MovingOrSizing;
    // A button held down by the mouse captures it too, but it lies inside the target and its
    // keys go on to the focus.
    if (gui.hwndCapture && gui.hwndCapture != target && !desktop::IsChild(target, gui.hwndCapture))
        return SendStop::MouseDrag;
    return SendStop::None;
}

// Whether keys read by the thread now reach a control of the target, or why not: a loop of the
// thread reads them itself, or its focus is nowhere or outside the target.
SendStop RouteOf(const GUITHREADINFO& gui, HWND target) {
    if (const SendStop loop = LoopOf(gui, target); loop != SendStop::None) return loop;
    if (!gui.hwndFocus) return SendStop::NoFocus;
    if (gui.hwndFocus != target && !desktop::IsChild(target, gui.hwndFocus)) return SendStop::FocusOutside;
    return SendStop::None;
}

// Where keys sent now would go, or None when to the target: the foreground must be the target,
// active in its thread, with no loop of that thread reading the keys and the focus inside it.
// SetForegroundWindow on another process's window may return before the change is done (Wine
// completes it asynchronously, in the target's own thread); GetForegroundWindow names the target
// as soon as its thread made it active, and the focus is set a moment later. A loop of its thread
// is the reason wherever the foreground is: a target that opened its system menu as it was brought
// forward stayed out of the front for the whole wait, and "did not come to the front" hid the menu.
SendStop KeysRoute(HWND target, DWORD thread, HWND& focus) {
    const bool inFront = desktop::GetForegroundWindow() == target;
    bool known = false;
    const GUITHREADINFO gui = ThreadState(thread, known);
    if (!known) return SendStop::NotInFront;
    if (!inFront || gui.hwndActive != target) {
        const SendStop loop = LoopOf(gui, target);
        return loop == SendStop::None ? SendStop::NotInFront : loop;
    }
    focus = gui.hwndFocus;
    return RouteOf(gui, target);
}

// A window's thread takes a paint request only after everything queued for it before: messages
// sent and posted to it and the keys in its input queue. So once a one-pixel invalidation of the
// focus window has been painted, the thread has dealt with all of that.
void Invalidate(HWND window) {
    RECT pixel = {0, 0, 1, 1};
    desktop::InvalidateRect(window, &pixel, FALSE);
}
bool Painted(HWND window) { return !desktop::GetUpdateRect(window, nullptr, FALSE); }

// How far a target not yet ready has come: each step on counts as its thread being on its way.
int Progress(SendStop seen) {
    switch (seen) {
    case SendStop::NotInFront: return 1;
    case SendStop::NoFocus:
    case SendStop::FocusOutside: return 2;
    case SendStop::Unread: return 3;
    default: return 0;  // a loop of its thread: that is the user's doing, not the thread's way
    }
}

// The wait for the target's thread to make the change and get to its queue: 0.5 s, and 0.5 s more
// from each sign that it is on its way (a step on, or, when the time is up, an answer to WM_NULL
// while it is in no loop of its own), up to kPatienceMs in all. What it last saw is the reason.
class TargetWait {
public:
    TargetWait(HWND target, ULONGLONG limit) : target_(target), start_(desktop::GetTickCount64()), limit_(limit) {}

    // Whether to look again after seeing `seen`; false once the wait is over, with `why` the
    // reason (the thread may have stopped answering, or the window closed).
    bool GoesOn(SendStop seen, SendStop& why) {
        const ULONGLONG passed = desktop::GetTickCount64() - start_;
        if (Progress(seen) > best_) {
            best_ = Progress(seen);
            Extend(passed);
        }
        if (passed < limit_) return true;
        why = seen;
        if (!Progress(seen) || passed >= kPatienceMs) return false;
        why = Unanswered(target_);
        if (why != SendStop::None) return false;
        Extend(desktop::GetTickCount64() - start_);
        return true;
    }

private:
    void Extend(ULONGLONG passed) { limit_ = std::min(std::max(limit_, passed + kReadyWaitMs), kPatienceMs); }
    HWND target_;
    ULONGLONG start_;
    ULONGLONG limit_;
    int best_ = 0;
};

// In front with the focus, and with nothing left in its queue that could move the focus before
// the keys are read: a program that activates another window of its own when it is activated
// does so from a message it has queued, and keys read after it go to that window. None when
// ready, else why not.
SendStop WaitReadyForKeys(HWND target, DWORD thread, HWND& focus) {
    TargetWait wait(target, kReadyWaitMs);
    // The target's thread makes the change when it comes to what was sent to it, in order, so a
    // WM_NULL sent now is answered just after: waiting for that answer wakes this thread as soon
    // as the change is likely done. The answer proves nothing by itself (nor does its absence):
    // the polls judge.
    DWORD_PTR answer = 0;
    desktop::SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kWakeMs, &answer);
    HWND invalidated = nullptr;
    for (SendStop why = SendStop::None;;) {
        SendStop seen = KeysRoute(target, thread, focus);
        if (seen == SendStop::None) {
            if (focus != invalidated) {
                Invalidate(focus);
                invalidated = focus;
            }
            // A minimized window keeps no update region, and under Wine it keeps the focus too.
            if (!Painted(focus)) seen = SendStop::Unread;
            else if (desktop::IsIconic(target)) seen = SendStop::NotInFront;
            else if ((seen = KeysRoute(target, thread, focus)) == SendStop::None) {
                if (focus == invalidated) return SendStop::None;
                seen = SendStop::Unread;  // the focus moved: its new window is asked to paint
            }
        }
        if (!wait.GoesOn(seen, why)) return why;
        Pause(kPollMs);
    }
}

// Under Wine a window shown again is mapped by the X window manager a moment later: the map
// exposes the window, which invalidates it whole, and the manager then gives it the X focus.
// Taking the focus, Wine's X driver sets the key state to the X server's, which never saw the
// keys SendInput pressed: it releases them, and keys still queued are read without them (a Z
// with Ctrl up). So the keys wait until the window has been exposed and painted, or 500 ms where
// no exposure is seen (a look may fall between its coming and its paint; on Windows the window
// is shown at once), and then until it is ready for them again.
SendStop WaitExposed(HWND target, DWORD thread, HWND& focus) {
    bool exposed = false;
    WaitUntil(
        [&] {
            const bool painted = Painted(target);
            if (!painted) exposed = true;
            return exposed && painted;
        },
        kExposeWaitMs);
    return WaitReadyForKeys(target, thread, focus);
}

// Once in front: whether keys sent now still reach a control of the target, or why not: a loop
// of its thread opened, or its focus left it (a window that drops its focus, or gives it away).
SendStop RouteNow(HWND target, DWORD thread) {
    bool known = false;
    const GUITHREADINFO gui = ThreadState(thread, known);
    return known ? RouteOf(gui, target) : SendStop::None;
}

// Waits until the target's thread has read what went into its queue so far. Whichever window has
// the focus of that thread when it reads a key gets it, and a thread told that it lost the
// foreground (by our hand-back or by any other program) before it read its keys drops them: so
// the next record, and the hand-back, wait for this. None when it read them with the target still
// in front, its focus inside it and outside any loop of its own, else why not.
SendStop AwaitTaking(HWND target, DWORD thread, HWND focus) {
    Invalidate(focus);
    TargetWait wait(target, kTakeWaitMs);
    for (SendStop why = SendStop::None;;) {
        const bool inFront = desktop::GetForegroundWindow() == target;
        // A hidden or minimized window has no update region at all, so a clean one says nothing of
        // its keys: a target that hid or minimized itself has left the front whatever the
        // foreground says (Wine's still names it a moment after a minimize).
        if (Painted(focus)) {
            if (!inFront) return SendStop::ForegroundLost;
            // Painted after the keys were read: a loop open now may have been the one that read them,
            // and with the focus gone from the target they went to no control of it.
            if (const SendStop elsewhere = RouteNow(target, thread); elsewhere != SendStop::None) return elsewhere;
            return desktop::IsWindowVisible(target) && !desktop::IsIconic(target) ? SendStop::None
                                                                                 : SendStop::ForegroundLost;
        }
        if (!inFront) return SendStop::ForegroundLost;
        if (const SendStop elsewhere = RouteNow(target, thread); elsewhere != SendStop::None) return elsewhere;
        if (!wait.GoesOn(SendStop::Unread, why)) return why;
        Pause(kPollMs);  // short too so that a change of foreground is not seen late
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
    int read;      // of them, those its thread was seen to read with the target in front and its focus inside
    SendStop why;  // why the rest did not: None when all four were read
};

// Lets go of the keys that the first `in` records pressed: Ctrl after record 1, Z too after
// record 2; Z is up after record 3. Under Wine a thread reading the last key in its queue takes
// on the desktop's key state as it stands then: a Ctrl release that went in before the target
// read its Z would make that Z a plain one, which types a "z". So with Z down and perhaps unread,
// the releases wait until the target's thread has read it, for kTakeWaitMs at most.
void ReleaseKeys(const INPUT (&batch)[4], int in, HWND focus) {
    INPUT release[2];
    int n = 0;
    if (in == 2) {
        release[n++] = batch[2];
        Invalidate(focus);
        WaitUntil([focus] { return Painted(focus); }, kTakeWaitMs);
    }
    if (in >= 1 && in <= 3) release[n++] = batch[3];
    // A refused release is asked once more.
    for (int r = 0; r < n; ++r) desktop::SendInput(1, &release[r], buildwidth::kInputSize);
}

// One record at a time, each only while the target is still in front, its thread in no loop that
// reads keys itself and its focus inside it, and only once the thread has read the record before
// it there: keys wait in the thread's queue, and whichever of its windows has the focus when it
// reads them gets them, so a window of its own program that takes the focus in between gets at
// most the one record it has not yet read. When a record cannot go in, or the system refuses it
// (input blocked by another thread, for one), only the releases of the keys already pressed
// follow: nothing may stay down.
Injected SendKeys(HWND target, DWORD thread, HWND focus) {
    const WORD z = ZKey();
    const INPUT batch[4] = {KeyRecord(VK_LCONTROL, 0), KeyRecord(z, 0), KeyRecord(z, KEYEVENTF_KEYUP),
                            KeyRecord(VK_LCONTROL, KEYEVENTF_KEYUP)};
    int in = 0;
    SendStop why = SendStop::None;
    for (; in < 4; ++in) {
        // The foreground is looked at last, just before the record: Wine lets any program take the
        // front at any moment, and a record goes to the window in front when it is sent, so the
        // gap between the look and the record is kept to the one call.
        const SendStop route = RouteNow(target, thread);
        why = desktop::GetForegroundWindow() == target ? route : SendStop::ForegroundLost;
        if (why != SendStop::None) break;
        INPUT record = batch[in];
        if (desktop::SendInput(1, &record, buildwidth::kInputSize) != 1) {
            why = SendStop::InputRefused;
            break;
        }
        if ((why = AwaitTaking(target, thread, focus)) != SendStop::None) {
            ReleaseKeys(batch, in + 1, focus);
            return {in + 1, in, why};
        }
    }
    ReleaseKeys(batch, in, focus);
    return {in, in, why};
}

// Where keys that the target's thread reads now go, when not to the target: another window of
// the thread that is active or holds the focus. Null when the target has them, or the thread's
// state cannot be read.
HWND ThreadFocusElsewhere(HWND target, DWORD thread) {
    bool known = false;
    const GUITHREADINFO gui = ThreadState(thread, known);
    if (!known) return nullptr;
    if (gui.hwndActive && gui.hwndActive != target) return gui.hwndActive;
    if (gui.hwndFocus && gui.hwndFocus != target && !desktop::IsChild(target, gui.hwndFocus)) return gui.hwndFocus;
    return nullptr;
}

// Another window of the target's program in front, or null: the foreground when it is one, else
// the target thread's active window when that is not the target. The foreground follows a window
// its thread activates, but a look at the foreground a moment before may not have shown it yet.
HWND ProgramWindowInFront(HWND target, DWORD pid, DWORD thread) {
    const HWND front = desktop::GetForegroundWindow();
    if (front && front != target) {
        DWORD frontPid = 0;
        return desktop::GetWindowThreadProcessId(front, &frontPid) && frontPid == pid ? front : nullptr;
    }
    bool known = false;
    const GUITHREADINFO gui = ThreadState(thread, known);
    return known && gui.hwndActive && gui.hwndActive != target ? gui.hwndActive : nullptr;
}

// Whether a window of its program in front may be why the run stops: the target is not in front,
// or its focus is not in it.
bool FrontMayBeWhy(SendStop why) {
    return why == SendStop::NotInFront || why == SendStop::ForegroundLost || why == SendStop::FocusOutside ||
           why == SendStop::NoFocus;
}

std::wstring TitleOf(HWND window) {
    wchar_t title[256];
    const int n = desktop::GetWindowTextW(window, title, 256);
    return std::wstring(title, n > 0 ? std::min(n, 255) : 0);
}

void HandBack() {
    if (desktop::ShowWindow(Application->ActiveFormHandle(), SW_SHOW))
        desktop::SetForegroundWindow(Application->ActiveFormHandle());
}

SendResult Stopped(SendStop why) {
    SendResult result;
    result.stop = why;
    return result;
}

// What the run stops with, once it has been in front. A target not in front, or no longer,
// because its own program put another of its windows there, has that window named: the user
// must know which. Looked at before the hand-back, which moves the front and the focus again.
SendResult StopAfterFront(HWND target, DWORD pid, DWORD thread, SendStop why) {
    SendResult result = Stopped(why);
    if (FrontMayBeWhy(why))
        if (const HWND front = ProgramWindowInFront(target, pid, thread)) {
            result.stop = SendStop::ProgramWindowInFront;
            result.frontTitle = TitleOf(front);
        }
    HandBack();
    return result;
}

// The run stops after keys went in. A press not seen read may have reached the target, unless
// its thread has since given the focus to another of its windows: then that window may have it
// instead, and the report names it.
SendResult StopAfterKeys(HWND target, DWORD pid, DWORD thread, const Injected& keys) {
    // Ctrl, or Ctrl and Z, went down and were not seen read there.
    const bool pressUnread = keys.read < 2 && keys.records > keys.read;
    const HWND elsewhere = pressUnread ? ThreadFocusElsewhere(target, thread) : nullptr;
    const std::wstring strayTitle = elsewhere ? TitleOf(elsewhere) : std::wstring();
    SendResult result = StopAfterFront(target, pid, thread, keys.why);
    // Read with Ctrl down while the target was in front with the focus: the Z press undid.
    result.delivered = keys.read >= 2;
    result.strayed = elsewhere != nullptr;
    result.strayTitle = strayTitle;
    result.uncertain = !result.strayed && keys.read < 2 && keys.records >= 2;
    return result;
}

} // namespace

void NoteQueueLook() { g_lastLook = desktop::GetTickCount64(); }

SendResult SendCtrlZ() {
    TListItem* row = Form1 ? Form1->ListView1->Selected() : nullptr;
    if (!row) return Stopped(SendStop::WindowGone);
    DWORD pid = 0, thread = 0;
    HWND target = TargetOf(*row, pid, thread);
    if (!target) return Stopped(SendStop::WindowGone);
    // Our own thread is the one running this loop: it could not take the keys, and the foreground
    // is not to be moved for them.
    if (pid == desktop::GetCurrentProcessId()) return Stopped(SendStop::OwnProcess);
    Pause(kSettleMs);
    // Nothing is asked of a thread that has stopped answering.
    if (desktop::IsHungAppWindow(target)) return Stopped(SendStop::NotResponding);
    const SendStop answered = Unanswered(target);
    // The ask waits on the queue for up to 5 s without a look.
    LookIfDue();
    if (answered != SendStop::None) return Stopped(answered);
    // A disabled window takes no keys.
    if (!desktop::IsWindowEnabled(target)) return Stopped(WhyDisabled(target, pid));
    bool reshown = true;
    if (desktop::IsIconic(target)) {
        // A minimized window is activated without the focus: the keys would reach no control.
        const SendStop restored = ShowAgain(target, SW_RESTORE, [target] { return !desktop::IsIconic(target); });
        if (restored != SendStop::None) return Stopped(restored);
        if (desktop::IsIconic(target)) return Stopped(SendStop::Minimized);
    } else if (!desktop::IsWindowVisible(target)) {
        const SendStop shown = ShowAgain(target, SW_SHOW, [target] { return desktop::IsWindowVisible(target) != FALSE; });
        if (shown != SendStop::None) return Stopped(shown);
    } else {
        reshown = false;
    }
    if (!desktop::SetForegroundWindow(target))
        return StopAfterFront(target, pid, thread, UnlessNotAnswering(target, SendStop::NotInFront));
    HWND focus = nullptr;
    SendStop ready = WaitReadyForKeys(target, thread, focus);
    if (ready == SendStop::None && reshown) ready = WaitExposed(target, thread, focus);
    if (ready != SendStop::None) return StopAfterFront(target, pid, thread, ready);
    if (!WaitUntil([] { return !ModifierDown(); }, kKeyReleaseWaitMs))
        return StopAfterFront(target, pid, thread, SendStop::KeyHeld);
    const LONGLONG keysIn = FineNow();
    const Injected keys = SendKeys(target, thread, focus);
    if (keys.why != SendStop::None) return StopAfterKeys(target, pid, thread, keys);
    // The pause after the keys counts from the first of them: the waits for them to be read are a
    // part of it.
    // Whole milliseconds passed, rounded down, so that the pause is never cut short.
    const DWORD passed = MsSince(keysIn);
    if (passed < kAfterInputMs) Pause(kAfterInputMs - passed);
    HandBack();
    SendResult done;
    done.delivered = true;
    return done;
}
