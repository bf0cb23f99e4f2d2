#include "Sender.h"
#include "BuildWidth.h"
#include "Desktop.h"
#include "Form1.h"
#include "Survey.h"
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
constexpr ULONGLONG kHungMs = 5000;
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

// Asks the window's thread for an answer to WM_NULL, for up to the system's 5 s, in half-second
// asks with a look at our own queue after each: we wait as long as the target may, and must not
// turn hung ourselves meanwhile. A thread answers its WM_NULLs in order, so an answer to any of
// them says it got to its queue. The asks take what other threads send us while they wait, as a
// pause does (SMTO_BLOCK would not): a target that sends to our window in turn, as a settings
// broadcast does, would otherwise hold both threads and be called hung. None when it answered; a
// window closed meanwhile answers nothing either, and is not called hung.
SendStop AskUpTo5s(HWND window) {
    const ULONGLONG start = desktop::GetTickCount64();
    for (ULONGLONG passed = 0;;) {
        DWORD_PTR result = 0;
        SetLastError(ERROR_SUCCESS);
        const UINT ask = UINT(std::min(kLookEveryMs, kHungMs - passed));
        if (desktop::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, ask, &result)) return SendStop::None;
        if (GetLastError() == ERROR_INVALID_WINDOW_HANDLE) return SendStop::WindowGone;
        // A window destroyed while the message waited in its queue fails the same way as a hung one.
        if (!desktop::IsWindow(window)) return SendStop::WindowGone;
        LookIfDue();
        passed = desktop::GetTickCount64() - start;
        // One the system calls hung failed the ask at once: it is not asked again.
        if (passed >= kHungMs || desktop::IsHungAppWindow(window)) return SendStop::NotResponding;
    }
}

// A wait for the target failed: a window closed in the meantime, or a thread that no longer
// answers within 5 s, is the likelier cause.
SendStop AskUpTo5sElse(HWND target, SendStop otherwise) {
    const SendStop why = AskUpTo5s(target);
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

// A pause that keeps the system from calling this thread hung: a run can outlast the 5 s the
// system allows a thread that does not look at its queue. It waits on the queue, handling only
// what other threads send to our windows; input and paints wait for the run's end (SendRun).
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
// thread with no limit (under Wine it is a message sent to it), so the show is only asked for
// (ShowWindowAsync), and done() is waited for 0.5 s, then an answer within the system's 5 s: the
// thread carries the show out before a message sent after it. None when done() holds, or when
// the thread answered (the caller judges a refusal); else why it did not answer.
template <class Done>
SendStop ShowAgainAsking5s(HWND target, int command, Done done) {
    desktop::ShowWindowAsync(target, command);
    if (WaitUntil(done, kReadyWaitMs)) return SendStop::None;
    if (const SendStop why = AskUpTo5s(target); why != SendStop::None) return why;
    WaitUntil(done, kReadyWaitMs);  // Windows posts the show: it may come after the answer
    return SendStop::None;
}

// How far a target on its way to taking keys has come, in the order it gets there. Each stage on
// counts as its thread being on its way; a loop of its thread is the user's doing, not that.
enum class Stage { InLoop, Behind, Active, Routed };

bool ReadThreadState(DWORD thread, GUITHREADINFO& gui) {
    std::memset(&gui, 0, sizeof gui);
    gui.cbSize = sizeof gui;
    return desktop::GetGUIThreadInfo(thread, &gui) != FALSE;
}

// Where the keys that the target's thread reads now would go.
struct Route {
    SendStop stop;   // None: to a control of the target
    Stage stage;
    HWND focus;      // with None, that control
    HWND elsewhere;  // another window of its thread that is active or has the focus, or null
};

// The one rule for where keys go: to the target only when it is the foreground window, shown,
// active in its thread with the focus inside it, and that thread is in no loop that reads keys
// itself (a menu, a move or size loop, or a drag loop, whose window outside the target holds the
// mouse). A loop is the reason wherever the foreground is: a target that opened its system menu
// as it was brought forward stays out of the front because of it. A thread whose state cannot be
// read is taken as out of the front: no key goes where it cannot be seen to arrive. The
// foreground is looked at last: Wine lets any program take it at any moment, and a record goes to
// the window in front as it is sent.
Route RouteNow(HWND target, DWORD thread) {
    GUITHREADINFO gui;
    if (!ReadThreadState(thread, gui)) return {SendStop::NotInFront, Stage::Behind, nullptr, nullptr};
    const bool focusInside = gui.hwndFocus == target || (gui.hwndFocus && desktop::IsChild(target, gui.hwndFocus));
    HWND elsewhere = nullptr;
    if (gui.hwndActive && gui.hwndActive != target) elsewhere = gui.hwndActive;
    else if (gui.hwndFocus && !focusInside) elsewhere = gui.hwndFocus;
    const auto stop = [elsewhere](SendStop why, Stage stage) { return Route{why, stage, nullptr, elsewhere}; };
    if (gui.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE)) return stop(SendStop::MenuOpen, Stage::InLoop);
    if (gui.flags & GUI_INMOVESIZE) return stop(SendStop::MovingOrSizing, Stage::InLoop);
    // A button held down by the mouse captures it too, but it lies inside the target and its keys
    // go on to the focus.
    if (gui.hwndCapture && gui.hwndCapture != target && !desktop::IsChild(target, gui.hwndCapture))
        return stop(SendStop::MouseDrag, Stage::InLoop);
    // A hidden or minimized window takes no keys, though under Wine it may keep the focus and
    // still be named the foreground a moment after a minimize.
    if (gui.hwndActive != target || !desktop::IsWindowVisible(target) || desktop::IsIconic(target) ||
        desktop::GetForegroundWindow() != target)
        return stop(SendStop::NotInFront, Stage::Behind);
    if (!gui.hwndFocus) return stop(SendStop::NoFocus, Stage::Active);
    if (!focusInside) return stop(SendStop::FocusOutside, Stage::Active);
    return {SendStop::None, Stage::Routed, gui.hwndFocus, nullptr};
}

// Once the target has been in front, a target out of it lost the front.
Route RouteSinceFront(HWND target, DWORD thread) {
    Route route = RouteNow(target, thread);
    if (route.stop == SendStop::NotInFront) route.stop = SendStop::ForegroundLost;
    return route;
}

// A window's thread takes a paint request only after everything queued for it before: messages
// sent and posted to it and the keys in its input queue. So once a one-pixel invalidation has
// been painted, the thread has dealt with all of that. (A hidden or minimized window keeps no
// update region: RouteNow rules such a target out before a paint counts.)
void AskPaint(HWND window) {
    RECT pixel = {0, 0, 1, 1};
    desktop::InvalidateRect(window, &pixel, FALSE);
}
bool Painted(HWND window) { return !desktop::GetUpdateRect(window, nullptr, FALSE); }

// How long a wait for the target's thread goes on: `limit`, and 0.5 s more from each sign that it
// is on its way (a stage on, or, when the time is up, an answer to WM_NULL while it is in no loop
// of its own), up to `patience` in all.
class TargetWait {
public:
    TargetWait(HWND target, ULONGLONG limit, ULONGLONG patience)
        : target_(target), start_(desktop::GetTickCount64()), limit_(limit), patience_(patience) {}

    // Whether to look again after seeing `seen` at `stage`; false once the wait is over, with
    // `why` the reason. When the time is up, a target on its way is asked, for up to 5 s.
    bool GoesOnAsking5s(SendStop seen, Stage stage, SendStop& why) {
        const ULONGLONG passed = desktop::GetTickCount64() - start_;
        if (stage > best_) {
            best_ = stage;
            Extend(passed);
        }
        if (passed < limit_) return true;
        why = seen;
        if (stage == Stage::InLoop || passed >= patience_) return false;
        why = AskUpTo5s(target_);
        if (why != SendStop::None) return false;
        Extend(desktop::GetTickCount64() - start_);
        return true;
    }

private:
    void Extend(ULONGLONG passed) { limit_ = std::min(std::max(limit_, passed + kReadyWaitMs), patience_); }
    HWND target_;
    ULONGLONG start_;
    ULONGLONG limit_;
    ULONGLONG patience_;
    Stage best_ = Stage::InLoop;
};

// Whether a way to the keys' window that is not open ends the paint wait at once (after a record:
// its key went where the way then led) or is waited for (before the keys).
enum class Closed { Ends, WaitedFor };

// The one wait for a paint: until the window that route() names has painted a pixel asked of it,
// with route() still naming that window after the paint. `asked` is the window asked so far
// (null: none); a focus that moves is asked again. None once so, else why not.
template <class Look>
SendStop AwaitPaint(HWND& asked, TargetWait& wait, Closed closed, Look route) {
    for (SendStop why = SendStop::None;;) {
        bool painted = asked && Painted(asked);
        Route now = route();
        if (now.stop == SendStop::None && now.focus != asked) {
            AskPaint(asked = now.focus);
            if ((painted = Painted(asked))) now = route();
        }
        if (now.stop == SendStop::None && now.focus == asked && painted) return SendStop::None;
        if (now.stop != SendStop::None && closed == Closed::Ends) return now.stop;
        const SendStop seen = now.stop == SendStop::None ? SendStop::Unread : now.stop;
        if (!wait.GoesOnAsking5s(seen, now.stage, why)) return why;
        Pause(kPollMs);
    }
}

// In front with the focus, and with nothing left in its queue that could move the focus before
// the keys are read: a program that activates another window of its own when it is activated
// does so from a message it has queued, and keys read after it go to that window. `focus` is the
// control the keys will reach; None when ready, else why not. SetForegroundWindow on another
// process's window may return before the change is done (Wine completes it asynchronously, in
// the target's own thread), and the focus is set a moment after the activation.
SendStop WaitReadyForKeys(HWND target, DWORD thread, HWND& focus) {
    TargetWait wait(target, kReadyWaitMs, kPatienceMs);
    // The thread makes the change when it comes to what was sent to it, in order, so the answer
    // to a WM_NULL sent now wakes us as soon as the change is likely done. It proves nothing by
    // itself (nor does its absence): the looks judge.
    DWORD_PTR answer = 0;
    desktop::SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kWakeMs, &answer);
    focus = nullptr;
    return AwaitPaint(focus, wait, Closed::WaitedFor, [&] { return RouteNow(target, thread); });
}

// Under Wine a window shown again is mapped by the X window manager a moment later: the map
// exposes the window, which invalidates it whole, and the manager then gives it the X focus.
// Taking the focus, Wine's X driver sets the key state to the X server's, which never saw the
// keys SendInput pressed: it releases them, and keys still queued are read without them (a Z
// with Ctrl up). So the keys wait until the window has been exposed and painted, or 500 ms where
// no exposure is seen (a look may fall between its coming and its paint; on Windows the window
// is shown at once).
void WaitExposed(HWND target) {
    bool exposed = false;
    WaitUntil(
        [&] {
            const bool painted = Painted(target);
            if (!painted) exposed = true;
            return exposed && painted;
        },
        kExposeWaitMs);
}

// Waits until the target's thread has read what went into its queue so far. Whichever window has
// the focus of that thread when it reads a key gets it, and a thread told that it lost the
// foreground (by our hand-back or by any other program) before it read its keys drops them: so
// the next record, and the hand-back, wait for this. None when it read them with the way to the
// target still open after the paint (a loop open now may be the one that read them), else why not.
SendStop AwaitTaking(HWND target, DWORD thread, HWND focus) {
    AskPaint(focus);
    TargetWait wait(target, kTakeWaitMs, kPatienceMs);
    return AwaitPaint(focus, wait, Closed::Ends, [&] { return RouteSinceFront(target, thread); });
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
// the releases wait until the focus has painted, wherever the front has gone, for kTakeWaitMs at
// most.
void ReleaseKeys(HWND target, const INPUT (&batch)[4], int in, HWND focus) {
    INPUT release[2];
    int n = 0;
    if (in == 2) {
        release[n++] = batch[2];
        AskPaint(focus);
        TargetWait wait(target, kTakeWaitMs, kTakeWaitMs);
        AwaitPaint(focus, wait, Closed::Ends, [focus] { return Route{SendStop::None, Stage::Routed, focus, nullptr}; });
    }
    if (in >= 1 && in <= 3) release[n++] = batch[3];
    // A refused release is asked once more.
    for (int r = 0; r < n; ++r) desktop::SendInput(1, &release[r], buildwidth::kInputSize);
}

// One record at a time, each only while the keys' way to the target is open, and only once the
// thread has read the record before it there: keys wait in the thread's queue, and whichever of
// its windows has the focus when it reads them gets them, so a window of its own program that
// takes the focus in between gets at most the one record it has not yet read. When a record
// cannot go in, or the system refuses it (input blocked by another thread, for one), only the
// releases of the keys already pressed follow: nothing may stay down.
Injected SendKeys(HWND target, DWORD thread, HWND focus) {
    const WORD z = ZKey();
    const INPUT batch[4] = {KeyRecord(VK_LCONTROL, 0), KeyRecord(z, 0), KeyRecord(z, KEYEVENTF_KEYUP),
                            KeyRecord(VK_LCONTROL, KEYEVENTF_KEYUP)};
    int in = 0;
    SendStop why = SendStop::None;
    for (; in < 4; ++in) {
        if ((why = RouteSinceFront(target, thread).stop) != SendStop::None) break;
        INPUT record = batch[in];
        if (desktop::SendInput(1, &record, buildwidth::kInputSize) != 1) {
            why = SendStop::InputRefused;
            break;
        }
        if ((why = AwaitTaking(target, thread, focus)) != SendStop::None) {
            ReleaseKeys(target, batch, in + 1, focus);
            return {in + 1, in, why};
        }
    }
    ReleaseKeys(target, batch, in, focus);
    return {in, in, why};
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
    GUITHREADINFO gui;
    return ReadThreadState(thread, gui) && gui.hwndActive && gui.hwndActive != target ? gui.hwndActive : nullptr;
}

// Whether a window of its program in front may be why the run stops: the target is not in front,
// or its focus is not in it.
bool FrontMayBeWhy(SendStop why) {
    return why == SendStop::NotInFront || why == SendStop::ForegroundLost || why == SendStop::FocusOutside ||
           why == SendStop::NoFocus;
}

// The front goes back to our window. Once another program has the foreground, ActiveFormHandle is
// the application window, which TForm1's constructor shows for this: SetForegroundWindow follows
// only when the window shown was visible, and a hidden one would leave the target in front.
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
            result.frontTitle = WindowTitle(front);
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
    const HWND elsewhere = pressUnread ? RouteNow(target, thread).elsewhere : nullptr;
    const std::wstring strayTitle = elsewhere ? WindowTitle(elsewhere) : std::wstring();
    SendResult result = StopAfterFront(target, pid, thread, keys.why);
    // Read with Ctrl down while the target was in front with the focus: the Z press undid.
    result.delivered = keys.read >= 2;
    result.strayed = elsewhere != nullptr;
    result.strayTitle = strayTitle;
    result.uncertain = !result.strayed && keys.read < 2 && keys.records >= 2;
    return result;
}

// Shows a hidden or minimized target again; None when it is shown, else why not. `reshown` says
// whether it had to be.
SendStop ShowTarget(HWND target, bool& reshown) {
    reshown = true;
    if (desktop::IsIconic(target)) {
        // A minimized window is activated without the focus: the keys would reach no control.
        const SendStop restored = ShowAgainAsking5s(target, SW_RESTORE, [target] { return !desktop::IsIconic(target); });
        if (restored != SendStop::None) return restored;
        return desktop::IsIconic(target) ? SendStop::Minimized : SendStop::None;
    }
    if (!desktop::IsWindowVisible(target))
        return ShowAgainAsking5s(target, SW_SHOW, [target] { return desktop::IsWindowVisible(target) != FALSE; });
    reshown = false;
    return SendStop::None;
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
    if (const SendStop answered = AskUpTo5s(target); answered != SendStop::None) return Stopped(answered);
    // A disabled window takes no keys.
    if (!desktop::IsWindowEnabled(target)) return Stopped(WhyDisabled(target, pid));
    bool reshown = false;
    if (const SendStop shown = ShowTarget(target, reshown); shown != SendStop::None) return Stopped(shown);
    if (!desktop::SetForegroundWindow(target))
        return StopAfterFront(target, pid, thread, AskUpTo5sElse(target, SendStop::NotInFront));
    HWND focus = nullptr;
    SendStop ready = WaitReadyForKeys(target, thread, focus);
    if (ready == SendStop::None && reshown) {
        // The window manager's exposure of a window shown again moves the X focus, and with it
        // the key state: the target is made ready again once it has been painted.
        WaitExposed(target);
        ready = WaitReadyForKeys(target, thread, focus);
    }
    if (ready != SendStop::None) return StopAfterFront(target, pid, thread, ready);
    if (!WaitUntil([] { return !ModifierDown(); }, kKeyReleaseWaitMs))
        return StopAfterFront(target, pid, thread, SendStop::KeyHeld);
    const LONGLONG keysIn = FineNow();
    const Injected keys = SendKeys(target, thread, focus);
    if (keys.why != SendStop::None) return StopAfterKeys(target, pid, thread, keys);
    // The pause after the keys counts from the first of them: the waits for them to be read are a
    // part of it. Whole milliseconds passed, rounded down, so that the pause is never cut short.
    const DWORD passed = MsSince(keysIn);
    if (passed < kAfterInputMs) Pause(kAfterInputMs - passed);
    HandBack();
    SendResult done;
    done.delivered = true;
    return done;
}
