// The Ctrl-Z sender against a scripted desktop: which calls one delivery makes and in what order,
// the keyboard records it injects, when it stops the run and what it then tells the user. The
// order of one delivery is drawn in docs/delivery.md; here the expected calls are composed from
// the named steps of namespace step.
#include "Report.h"
#include "Sender.h"
#include "BuildWidth.h"
#include "ScriptedForm.h"
#include "Survey.h"
#include "uMain.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <tuple>
#include <utility>

using namespace vcl;

namespace {

constexpr DWORD kTargetPid = 4242;
const HWND kTarget = reinterpret_cast<HWND>(std::intptr_t(0x2A01C4));

long long Num(HWND window) { return static_cast<long long>(reinterpret_cast<std::intptr_t>(window)); }

struct Expected {
    std::string name;
    std::vector<long long> args;
};

std::ostream& operator<<(std::ostream& out, const Expected& call) {
    out << call.name << "(";
    for (size_t i = 0; i < call.args.size(); ++i) out << (i ? ", " : "") << call.args[i];
    return out << ")";
}

// A stretch of calls; stretches are joined with +.
using Steps = std::vector<Expected>;

Steps operator+(Steps first, const Steps& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// `steps` `n` times over.
Steps Times(int n, const Steps& steps) {
    Steps all;
    for (int i = 0; i < n; ++i) all = all + steps;
    return all;
}

// The 1 ms polls among the calls from `begin` to `end`: one 1 ms pause each (a pause left of 1 ms
// is one too).
template <class It>
long long Polls(It begin, It end) {
    return std::count_if(begin, end, [](const auto& call) {
        return call.name == "WaitTakingSentMessages" && call.args == std::vector<long long>{1};
    });
}

class ScriptedSender : public ScriptedFormTest {
protected:

    // Lists the windows through the survey and selects the row of `selected`; the calls recorded
    // from here on are the sender's.
    void Survey(std::vector<scripted::Window> windows, HWND selected) {
        for (const auto& w : windows) {
            if (!Desk().FindProcess(w.pid))
                Desk().processes.push_back({w.pid, L"C:\\apps\\app" + std::to_wstring(w.pid) + L".exe"});
            Desk().windows.push_back(w);
        }
        RefreshWindowList();
        NoteQueueLook();  // as the click that starts a run does
        if (selected) {
            TListItem* row = RowOf(selected);
            ASSERT_NE(row, nullptr);
            row->SetSelected(true);
            ASSERT_EQ(Form1->ListView1->Selected(), row);
        }
        Desk().calls.clear();
    }
    void SurveyTarget(bool visible = true) {
        Survey({{kTarget, kTargetPid, L"target", 0, visible}, {Other(), 77, L"decoy"}}, kTarget);
    }
    scripted::Window& Target() {
        for (auto& w : Desk().windows)
            if (w.handle == kTarget) return w;
        throw std::logic_error("no target");
    }
    // The target's window is destroyed: from here on the desktop no longer knows its handle.
    void CloseTarget() {
        auto& windows = Desk().windows;
        windows.erase(std::remove_if(windows.begin(), windows.end(), [](const auto& w) { return w.handle == kTarget; }),
                      windows.end());
    }
    static HWND Other() { return reinterpret_cast<HWND>(std::intptr_t(0x30016)); }

    TListItem* RowOf(HWND window) {
        auto* items = Form1->ListView1->Items;
        for (int i = 0; i < items->Count(); ++i)
            if ((*items->Item(i)->SubItems)[1] == buildwidth::WindowHandleText(window)) return items->Item(i);
        return nullptr;
    }

    std::vector<Expected> Calls() {
        std::vector<Expected> calls;
        for (const auto& c : Desk().calls) calls.push_back({c.name, c.args});
        return calls;
    }
    void ExpectCalls(const std::vector<Expected>& expected) {
        auto calls = Calls();
        ASSERT_EQ(calls.size(), expected.size()) << ::testing::PrintToString(calls);
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].name, expected[i].name) << "call " << i;
            EXPECT_EQ(calls[i].args, expected[i].args) << "call " << i << ": " << calls[i];
        }
    }
    long long Polls() { return ::Polls(Desk().calls.begin(), Desk().calls.end()); }
    int CallsTo(const std::string& name, HWND window) {
        int n = 0;
        for (const auto& c : Desk().calls)
            if (c.name == name && !c.args.empty() && c.args[0] == Num(window)) ++n;
        return n;
    }
};

// ---- the order of one delivery -------------------------------------------------------------

const long long kThread = kTargetPid * 4;  // the scripted desktop's thread of the target

// The steps of one delivery to the target T (thread kThread), in the order docs/delivery.md draws
// them; each test composes those it expects.
namespace step {

const long long t = Num(kTarget);
const long long kRecordSize = sizeof(INPUT);

// A pause: a wait on the queue, then the clock read to see whether a look at the queue is due (one
// is once a half second has turned since the last; the short runs here never get so far).
Steps Pause(long long ms) { return {{"WaitTakingSentMessages", {ms}}, {"GetTickCount64", {}}}; }

// The row still names a window of its process, and that process is not our own.
Steps Row() { return {{"IsWindow", {t}}, {"GetWindowThreadProcessId", {t}}, {"GetCurrentProcessId", {}}}; }

// The row, the 50 ms pause, then before anything that could block on T: its thread answers the
// first half-second ask of the system's 5 s, T is enabled, and whether it is minimized.
Steps Checks() {
    return Row() + Pause(50) +
           Steps{{"IsHungAppWindow", {t}},
                 {"GetTickCount64", {}},
                 {"SendMessageTimeoutW", {t, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 500}},
                 {"IsWindowEnabled", {t}},
                 {"IsIconic", {t}}};
}

// Where keys would go: T's thread (active window, focus, loops), T shown, and T in front, last.
Steps Route() {
    return {{"GetGUIThreadInfo", {kThread}}, {"IsWindowVisible", {t}}, {"IsIconic", {t}}, {"GetForegroundWindow", {}}};
}

// Visible, brought to the front and woken by the answer to a 150 ms WM_NULL; then `notInFront`
// polls that find another window in front, `noFocus` that find T in front with no focus, and
// the look that finds the way to T open, the pixel painted and the way still open.
Steps Front(int notInFront, int noFocus) {
    return Steps{{"IsWindowVisible", {t}},
                 {"SetForegroundWindow", {t}},
                 {"GetTickCount64", {}},
                 {"SendMessageTimeoutW", {t, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 150}}} +
           Times(notInFront + noFocus, Route() + Steps{{"GetTickCount64", {}}} + Pause(1)) + Route() +
           Steps{{"InvalidateRect", {t, 0, 0, 1, 1, FALSE}}, {"GetUpdateRect", {t, FALSE}}} + Route();
}

// No modifier down at the first look; the fine clock read, as the keys begin; the layout's Z.
Steps Modifiers() {
    Steps calls = {{"GetTickCount64", {}}};
    for (int key : {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU, VK_LWIN, VK_RWIN})
        calls.push_back({"GetAsyncKeyState", {key}});
    return calls + Steps{{"QueryPerformanceCounter", {}}, {"VkKeyScanW", {90}}};
}

// One record: the way to T still open, then the record alone.
Steps Record() { return Route() + Steps{{"SendInput", {1, kRecordSize}}}; }

// A release after the batch stopped: no look first.
Steps Release() { return {{"SendInput", {1, kRecordSize}}}; }

// With Z down when the batch stopped, before its releases: T asked to paint, and found painted,
// so its thread has read the Z.
Steps ZRead() { return {{"InvalidateRect", {t, 0, 0, 1, 1, FALSE}}, {"GetTickCount64", {}}, {"GetUpdateRect", {t, FALSE}}}; }

// One look after the keys: whether the pixel is painted, and the way to T still open.
Steps Look() { return Steps{{"GetUpdateRect", {t, FALSE}}} + Route(); }

// Not painted yet: a poll.
Steps Unread() { return Steps{{"GetTickCount64", {}}} + Pause(1); }

// A record is in: the pixel asked for, and looked at until painted, after `polls` looks that find
// it not.
Steps Taken(int polls) {
    return Steps{{"InvalidateRect", {t, 0, 0, 1, 1, FALSE}}, {"GetTickCount64", {}}} + Times(polls, Look() + Unread()) +
           Look();
}

// The modifiers, then the four records, each with its checks and read before the next goes in.
Steps Keys() { return Modifiers() + Times(4, Record() + Taken(0)); }

// The time since the keys on the fine clock, and the rest of the 25 ms pause, `ms`, when any.
Steps Rest(long long ms) {
    return Steps{{"QueryPerformanceCounter", {}}, {"QueryPerformanceFrequency", {}}} + (ms ? Pause(ms) : Steps{});
}

// The foreground given back to the window the application names, when that was visible.
Steps HandBack(bool wasVisible = true) {
    const long long own = Num(Application->ActiveFormHandle());
    return Steps{{"ShowWindow", {own, SW_SHOW}}} + (wasVisible ? Steps{{"SetForegroundWindow", {own}}} : Steps{});
}

// The report, in a warning box owned by the form.
Steps Report() { return {{"MessageBoxW", {Num(Form1->Handle()), MB_ICONWARNING | MB_OK}}}; }

} // namespace step

struct SequenceCase {
    const char* name;
    int foregroundArrivesAfter;
    int focusArrivesAfter;
    BOOL showOwnWindowResult;
    friend void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }
};

class DeliverySequence : public ScriptedSender, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(DeliverySequence, MakesExactlyTheseCallsInThisOrder) {
    const auto& c = GetParam();
    SurveyTarget();
    Desk().foregroundArrivesAfter = c.foregroundArrivesAfter;
    Desk().focusArrivesAfter = c.focusArrivesAfter;
    Desk().showOwnWindowResult = c.showOwnWindowResult;

    const SendResult result = SendCtrlZ();
    EXPECT_TRUE(result.delivered);
    EXPECT_EQ(result.stop, SendStop::None);
    ExpectCalls(step::Checks() + step::Front(c.foregroundArrivesAfter, c.focusArrivesAfter) + step::Keys() +
                step::Rest(25) + step::HandBack(c.showOwnWindowResult));
}

INSTANTIATE_TEST_SUITE_P(Cases, DeliverySequence,
                         ::testing::Values(SequenceCase{"ForegroundAtOnce", 0, 0, TRUE},
                                           SequenceCase{"ForegroundAfterThreePolls", 3, 0, TRUE},
                                           SequenceCase{"FocusTwoPollsAfterTheForeground", 1, 2, TRUE},
                                           SequenceCase{"OwnWindowWasHidden", 0, 0, FALSE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedSender, HandsTheForegroundToTheWindowOfTheSecondQuery) {
    SurveyTarget();
    const HWND first = Application->ActiveFormHandle();
    ASSERT_NE(first, Form1->Handle());
    // The form becomes the active window while the first one is being shown.
    Desk().onShowOwnWindow = [] {
        ::ShowWindow(Form1->Handle(), SW_SHOW);
        ::SetActiveWindow(Form1->Handle());
    };
    SendCtrlZ();
    ::ShowWindow(Form1->Handle(), SW_HIDE);

    const auto& calls = Desk().calls;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].name, "ShowWindow");
    EXPECT_EQ(calls[calls.size() - 2].args[0], Num(first));
    EXPECT_EQ(calls.back().name, "SetForegroundWindow");
    EXPECT_EQ(calls.back().args[0], Num(Form1->Handle()));
}

TEST_F(ScriptedSender, WithNoSelectedRowDoesNothing) {
    Survey({{kTarget, kTargetPid, L"target"}}, nullptr);
    const SendResult result = SendCtrlZ();
    EXPECT_FALSE(result.delivered);
    EXPECT_EQ(result.stop, SendStop::WindowGone);
    EXPECT_TRUE(Desk().calls.empty()) << Desk().calls.front().name;
}

// ---- the batch ---------------------------------------------------------------------------------

INPUT Key(WORD vk, DWORD flags) {
    INPUT record;
    std::memset(&record, 0, sizeof record);
    record.type = INPUT_KEYBOARD;
    record.ki.wVk = vk;
    record.ki.dwFlags = flags;
    return record;
}

// Every byte of every record: the fields not set must be zero, padding included.
void ExpectRecords(const std::vector<INPUT>& got, const std::vector<INPUT>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        EXPECT_EQ(got[i].type, DWORD(INPUT_KEYBOARD));
        EXPECT_EQ(got[i].ki.wVk, expected[i].ki.wVk);
        EXPECT_EQ(got[i].ki.wScan, 0);
        EXPECT_EQ(got[i].ki.dwFlags, expected[i].ki.dwFlags);
        EXPECT_EQ(got[i].ki.time, 0u);
        EXPECT_EQ(got[i].ki.dwExtraInfo, 0u);
        EXPECT_EQ(std::memcmp(&got[i], &expected[i], sizeof(INPUT)), 0);
    }
}

std::vector<INPUT> CtrlZ(WORD z = 0x5A) {
    return {Key(VK_LCONTROL, 0), Key(z, 0), Key(z, KEYEVENTF_KEYUP), Key(VK_LCONTROL, KEYEVENTF_KEYUP)};
}

struct LayoutCase {
    const char* name;
    SHORT vkKeyScan;
    WORD z;
    friend void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }
};

class Batch : public ScriptedSender, public ::testing::WithParamInterface<LayoutCase> {};

// One record a call, so that the foreground can be checked before each.
TEST_P(Batch, PressesAndReleasesLeftCtrlAndTheZKeyOneRecordAtATime) {
    SurveyTarget();
    Desk().vkKeyScan = [v = GetParam().vkKeyScan] { return v; };
    SendCtrlZ();
    ASSERT_EQ(Desk().batches.size(), 4u);
    for (const auto& batch : Desk().batches) EXPECT_EQ(batch.size(), 1u);
    ExpectRecords(scripted::Records(), CtrlZ(GetParam().z));
    const int size = buildwidth::k64 ? 40 : 28;
    EXPECT_EQ(Desk().batchSizes, (std::vector<int>{size, size, size, size}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, Batch,
                         ::testing::Values(LayoutCase{"PlainZ", 0x005A, 0x5A},
                                           // The shift-state byte is no part of a key code.
                                           LayoutCase{"ShiftZ", 0x015A, 0x5A},
                                           // No key types Z, as on a layout without Latin letters.
                                           LayoutCase{"NoKeyTypesZ", -1, 0x5A},
                                           LayoutCase{"ZOnAnotherKey", 0x01BA, 0xBA}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedSender, AsksTheLayoutAfreshInEveryDelivery) {
    SurveyTarget();
    SHORT answer = 0x015A;
    Desk().vkKeyScan = [&] { return answer; };
    SendCtrlZ();
    answer = 0x01BA;  // the user switched layouts between two deliveries
    SendCtrlZ();
    std::vector<INPUT> expected = CtrlZ(0x5A);
    for (const auto& record : CtrlZ(0xBA)) expected.push_back(record);
    ExpectRecords(scripted::Records(), expected);
    EXPECT_EQ(Desk().Count("VkKeyScanW"), 2);
}

// ---- a foreground change inside the batch --------------------------------------------------------

struct StealCase {
    int afterRecord;                // the thief takes the foreground once this many records went in
    std::vector<INPUT> records;     // everything injected
    bool delivered;  // counted as a delivery
    bool uncertain;  // Z went down while the target was in front: it may have read it
    friend void PrintTo(const StealCase& c, std::ostream* out) { *out << "after record " << c.afterRecord; }
};

class StolenForeground : public ScriptedSender, public ::testing::WithParamInterface<StealCase> {};

// After the change only releases of keys already pressed go in, so nothing stays down and the
// other window gets no key press; the run stops.
TEST_P(StolenForeground, GivesOnlyReleasesAfterTheChangeAndStops) {
    const auto& c = GetParam();
    SurveyTarget();
    int taken = 0;
    std::vector<bool> whileTargetInFront;
    Desk().afterInput = [&](const INPUT&) {
        whileTargetInFront.push_back(taken < c.afterRecord);
        if (++taken == c.afterRecord) scripted::StealForeground(Other());
    };
    const SendResult result = SendCtrlZ();
    EXPECT_EQ(result.delivered, c.delivered);
    EXPECT_EQ(result.stop, SendStop::ForegroundLost);
    EXPECT_EQ(result.uncertain, c.uncertain);
    const auto records = scripted::Records();
    ExpectRecords(records, c.records);
    for (size_t i = 0; i < records.size(); ++i) {
        if (!whileTargetInFront[i]) {
            EXPECT_EQ(records[i].ki.dwFlags, DWORD(KEYEVENTF_KEYUP)) << "record " << i + 1;
        }
    }
    EXPECT_EQ(Desk().Count("WaitTakingSentMessages"), 1) << "the delivery went on after the change";  // the 50 ms only
    EXPECT_EQ(Desk().calls.back().name, "SetForegroundWindow");  // the foreground handed back
}

INSTANTIATE_TEST_SUITE_P(
    Records, StolenForeground,
    ::testing::Values(StealCase{1, {Key(VK_LCONTROL, 0), Key(VK_LCONTROL, KEYEVENTF_KEYUP)}, false, false},
                      // Z up and Ctrl up are the releases here; its thread read the Z, but
                      // perhaps only once the change had reached it.
                      StealCase{2, CtrlZ(), false, true},
                      // Its thread had read the Z press in front with the focus inside before
                      // the next record went in: that Ctrl+Z arrived.
                      StealCase{3, CtrlZ(), true, false},
                      StealCase{4, CtrlZ(), true, false}));

// Under Wine a thread reading the last key in its queue takes on the desktop's key state of that
// moment: a Ctrl release sent before the target read its Z would make that Z a plain one. So with
// Z down when the front changes, the releases wait until the target has read it, for 0.5 s at
// most. The keys go in at 50 ms, after the settling pause; the Ctrl press is read at once.
struct UnreadZCase {
    const char* name;
    int readAfter;         // looks at the target's focus that find it not yet painted (-1: never)
    ULONGLONG releasedAt;  // the clock as the two releases go in
    friend void PrintTo(const UnreadZCase& c, std::ostream* out) { *out << c.name; }
};

class UnreadZ : public ScriptedSender, public ::testing::WithParamInterface<UnreadZCase> {};

TEST_P(UnreadZ, KeysStayDownUntilTheTargetHasReadItsZ) {
    const auto& c = GetParam();
    SurveyTarget();
    std::vector<ULONGLONG> at;
    Desk().afterInput = [&](const INPUT&) {
        at.push_back(Desk().now);
        if (at.size() != 2) return;
        Desk().inputTakenAfter = c.readAfter;
        scripted::StealForeground(Other());  // as Z went down
    };
    const SendResult result = SendCtrlZ();
    EXPECT_FALSE(result.delivered);
    EXPECT_EQ(result.stop, SendStop::ForegroundLost);
    EXPECT_TRUE(result.uncertain);
    ExpectRecords(scripted::Records(), CtrlZ());
    EXPECT_EQ(at, (std::vector<ULONGLONG>{50, 50, c.releasedAt, c.releasedAt}));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadZ,
                         ::testing::Values(UnreadZCase{"ReadAlready", 0, 50},
                                           UnreadZCase{"ReadAfterThreeLooks", 3, 53},
                                           // Nothing may stay down for good.
                                           UnreadZCase{"NeverRead", -1, 550}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedSender, ForegroundChangeBeforeTheFirstRecordInjectsNothing) {
    SurveyTarget();
    Desk().keyDown = [](int) {
        scripted::StealForeground(Other());  // while the modifiers are looked at
        return false;
    };
    const SendResult result = SendCtrlZ();
    EXPECT_FALSE(result.delivered);
    EXPECT_EQ(result.stop, SendStop::ForegroundLost);
    EXPECT_EQ(Desk().Count("SendInput"), 0);
}

// ---- another window of the target's program takes the front --------------------------------------

const HWND kPalette = reinterpret_cast<HWND>(std::intptr_t(0x2A0600));  // a window of the target's thread

struct OwnWindowCase {
    int afterRecord;         // the palette takes the front and the focus once this many records went in
    std::vector<INPUT> tail;  // the second delivery's records
    const wchar_t* text;     // the report
    friend void PrintTo(const OwnWindowCase& c, std::ostream* out) { *out << "after record " << c.afterRecord; }
};

class OwnWindowMidBatch : public ScriptedSender, public ::testing::WithParamInterface<OwnWindowCase> {};

// The target's thread activates its palette while one record waits in its queue: that record goes
// to the palette. A press not seen read in the target is reported as perhaps the palette's, by its
// title, and not counted; a Z press read before the change counts. Only releases follow, and the
// run stops.
TEST_P(OwnWindowMidBatch, NamesTheWindowThatMayHaveTheKeysAndCountsOnlyWhatTheTargetRead) {
    const auto& c = GetParam();
    Survey({{kTarget, kTargetPid, L"target"}, {kPalette, kTargetPid, L"target's palette"}, {Other(), 77, L"decoy"}},
           kTarget);
    Desk().inputTakenAfter = 2;  // each record is read two looks after it went in
    int in = 0;
    Desk().afterInput = [&](const INPUT&) {
        if (++in == 4 + c.afterRecord) scripted::StealForeground(kPalette);
    };
    Form1->SpinEdit1->SetText(L"3");
    Form1->Button1Click(nullptr);
    const auto records = scripted::Records();
    ASSERT_EQ(records.size(), 4 + c.tail.size());
    ExpectRecords(std::vector<INPUT>(records.begin() + 4, records.end()), c.tail);
    ASSERT_EQ(Desk().boxes.size(), 1u);
    EXPECT_EQ(Desk().boxes[0].text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Records, OwnWindowMidBatch,
    ::testing::Values(
        OwnWindowCase{1, {Key(VK_LCONTROL, 0), Key(VK_LCONTROL, KEYEVENTF_KEYUP)},
                      L"1 of 3 Ctrl+Z reached the window \"target\".\nThe Ctrl+Z after them may have gone, whole or "
                      L"in part, to another window of its program, \"target's palette\".\n\nAnother window of its "
                      L"program, \"target's palette\", is in front."},
        OwnWindowCase{2, CtrlZ(),
                      L"1 of 3 Ctrl+Z reached the window \"target\".\nThe Ctrl+Z after them may have gone, whole or "
                      L"in part, to another window of its program, \"target's palette\".\n\nAnother window of its "
                      L"program, \"target's palette\", is in front."},
        // The Z press was read in the target: only a release may have reached the palette.
        OwnWindowCase{3, CtrlZ(),
                      L"2 of 3 Ctrl+Z reached the window \"target\".\n\nAnother window of its program, \"target's "
                      L"palette\", is in front."},
        OwnWindowCase{4, CtrlZ(),
                      L"2 of 3 Ctrl+Z reached the window \"target\".\n\nAnother window of its program, \"target's "
                      L"palette\", is in front."}));

// The foreground looked at a moment before the thread's state: the target's thread activated its
// palette in between. The focus is not in the target, and the palette is the reason, by name.
TEST_F(ScriptedSender, PaletteActivatedBetweenTheLooksIsNamed) {
    Survey({{kTarget, kTargetPid, L"target"}, {kPalette, kTargetPid, L"target's palette"}}, kTarget);
    bool armed = false;
    Desk().afterInput = [&](const INPUT&) { armed = true; };
    Desk().onCall = [&](const std::string& call) {
        if (armed && call == "GetGUIThreadInfo") {
            armed = false;
            scripted::StealForeground(kPalette);
        }
    };
    const SendResult result = SendCtrlZ();
    EXPECT_FALSE(result.delivered);
    EXPECT_EQ(result.stop, SendStop::ProgramWindowInFront);
    ExpectRecords(scripted::Records(), {Key(VK_LCONTROL, 0), Key(VK_LCONTROL, KEYEVENTF_KEYUP)});
    EXPECT_EQ(ShortRunText(0, 1, L"target", result),
              L"0 of 1 Ctrl+Z reached the window \"target\".\nThe Ctrl+Z after them may have gone, whole or in part, "
              L"to another window of its program, \"target's palette\".\n\nAnother window of its program, \"target's "
              L"palette\", is in front.");
}

// A record goes in only once its thread has read the one before in the target, so that a window
// of its own that takes the focus meanwhile can get no more than the one record not yet read. Each
// is read two looks, 2 ms, after it went in; the first goes in at 50 ms, after the settling pause.
TEST_F(ScriptedSender, EachRecordWaitsUntilTheOneBeforeWasRead) {
    SurveyTarget();
    Desk().inputTakenAfter = 2;
    std::vector<ULONGLONG> at;
    Desk().afterInput = [&](const INPUT&) { at.push_back(Desk().now); };
    EXPECT_TRUE(SendCtrlZ().delivered);
    EXPECT_EQ(at, (std::vector<ULONGLONG>{50, 52, 54, 56}));
}

struct HolderCase {
    const char* name;
    HWND holder;     // the window that holds the front from the moment the target was brought forward
    SendStop stop;
    const wchar_t* reason;
    friend void PrintTo(const HolderCase& c, std::ostream* out) { *out << c.name; }
};

class FrontHeld : public ScriptedSender, public ::testing::WithParamInterface<HolderCase> {};

// A target whose own program keeps another of its windows in front is told apart from one that
// another program keeps out: the user learns which window of its program is in the way.
TEST_P(FrontHeld, ByAWindowOfItsOwnProgramNamesThatWindow) {
    const auto& c = GetParam();
    Survey({{kTarget, kTargetPid, L"target"}, {kPalette, kTargetPid, L"target's palette"}, {Other(), 77, L"decoy"}},
           kTarget);
    Desk().onCall = [&](const std::string& call) {
        if (call == "SendMessageTimeoutW" && Desk().Count("SetForegroundWindow") == 1) scripted::StealForeground(c.holder);
    };
    const SendResult result = SendCtrlZ();
    EXPECT_FALSE(result.delivered);
    EXPECT_EQ(result.stop, c.stop);
    EXPECT_EQ(Desk().Count("SendInput"), 0);
    EXPECT_EQ(ShortRunText(0, 1, L"target", result), std::wstring(L"0 of 1 Ctrl+Z reached the window \"target\".\n\n") + c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, FrontHeld,
    ::testing::Values(HolderCase{"ItsOwnProgramsPalette", kPalette, SendStop::ProgramWindowInFront,
                                 L"Another window of its program, \"target's palette\", is in front."},
                      HolderCase{"AnotherProgramsWindow", reinterpret_cast<HWND>(std::intptr_t(0x30016)),
                                 SendStop::NotInFront, L"The window did not come to the front."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a target that goes away during the delivery ----------------------------------------------

struct GoneAwayCase {
    const char* name;
    bool minimizes;  // or hides itself
    bool focusInChild;
    int afterRecord;  // it goes once this many records went in
    bool counted;     // its thread had read the Z press before
    friend void PrintTo(const GoneAwayCase& c, std::ostream* out) { *out << c.name; }
};

class TargetGoesAway : public ScriptedSender, public ::testing::WithParamInterface<GoneAwayCase> {};

// Hidden or minimized as a record goes in, before its thread read it: its update region goes with
// it, and the foreground still names it, as Wine's does. The run stops; the delivery counts only
// when its Z press had been seen read.
TEST_P(TargetGoesAway, StopsTheRunCountingOnlyAZSeenRead) {
    const auto& c = GetParam();
    const HWND edit = reinterpret_cast<HWND>(std::intptr_t(0x2A01D0));
    SurveyTarget();
    if (c.focusInChild) Target().focus = edit;
    Desk().inputTakenAfter = 3;  // the keys are not read at once
    int in = 0;
    Desk().afterInput = [&](const INPUT&) {
        if (++in != c.afterRecord) return;
        if (c.minimizes) Target().minimized = true;
        else Target().visible = false;
    };
    const SendResult result = SendCtrlZ();
    EXPECT_EQ(result.delivered, c.counted);
    EXPECT_EQ(result.stop, SendStop::ForegroundLost);
    EXPECT_EQ(result.uncertain, !c.counted);
    EXPECT_EQ(Desk().inserted.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Cases, TargetGoesAway,
                         ::testing::Values(GoneAwayCase{"HidesAsZGoesDown", false, false, 2, false},
                                           GoneAwayCase{"MinimizesAsZGoesDown", true, false, 2, false},
                                           GoneAwayCase{"Hides", false, false, 4, true},
                                           GoneAwayCase{"Minimizes", true, false, 4, true},
                                           GoneAwayCase{"MinimizesWithTheFocusInAChild", true, true, 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Minimized once it is in front, before the keys: it keeps the focus and loses its update
// region, but a minimized window's keys reach no control, so none are sent.
TEST_F(ScriptedSender, TargetThatMinimizesItselfBeforeTheKeysGetsNone) {
    SurveyTarget();
    Desk().onCall = [this](const std::string& call) {
        if (call == "InvalidateRect") Target().minimized = true;
    };
    const SendResult result = SendCtrlZ();
    EXPECT_FALSE(result.delivered);
    EXPECT_EQ(result.stop, SendStop::NotInFront);
    EXPECT_EQ(Desk().Count("SendInput"), 0);
}

struct ClosingCase {
    const char* name;
    const char* call;  // the target is gone by the time the first call of this name answers
};

class ClosedDuringTheDelivery : public ScriptedSender, public ::testing::WithParamInterface<ClosingCase> {};

// A closed window answers nothing, is disabled and never comes to the front: none of those may
// be the reason given.
TEST_P(ClosedDuringTheDelivery, IsReportedAsClosedWithNoKeysSent) {
    SurveyTarget();
    const std::string at = GetParam().call;
    bool closed = false;
    Desk().onCall = [this, at, &closed](const std::string& call) {
        if (closed || call != at) return;
        closed = true;
        CloseTarget();
    };
    const SendResult result = SendCtrlZ();
    EXPECT_TRUE(closed) << "the delivery never made the call " << at;
    EXPECT_FALSE(result.delivered);
    EXPECT_EQ(result.stop, SendStop::WindowGone);
    EXPECT_FALSE(result.uncertain);
    EXPECT_EQ(Desk().Count("SendInput"), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedDuringTheDelivery,
                         ::testing::Values(ClosingCase{"InTheFirstPause", "WaitTakingSentMessages"},
                                           ClosingCase{"BeforeItsThreadIsAsked", "SendMessageTimeoutW"},
                                           ClosingCase{"BeforeTheEnabledCheck", "IsWindowEnabled"},
                                           ClosingCase{"BeforeTheMinimizedCheck", "IsIconic"},
                                           ClosingCase{"BeforeTheVisibleCheck", "IsWindowVisible"},
                                           ClosingCase{"WhileBroughtToTheFront", "SetForegroundWindow"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- making the target ready -------------------------------------------------------------------

TEST_F(ScriptedSender, HiddenTargetIsShownAndGetsTheKeysInTheFirstDelivery) {
    SurveyTarget(/*visible=*/false);
    EXPECT_TRUE(SendCtrlZ().delivered);
    EXPECT_EQ(CallsTo("ShowWindowAsync", kTarget), 1);
    EXPECT_TRUE(Desk().FindWindow(kTarget)->visible);
    EXPECT_EQ(Desk().batches.size(), 4u);
    EXPECT_EQ(Desk().calls.back().name, "SetForegroundWindow");
}

TEST_F(ScriptedSender, MinimizedTargetIsRestoredBeforeItIsBroughtToTheFront) {
    SurveyTarget();
    Target().minimized = true;
    const SendResult result = SendCtrlZ();
    EXPECT_TRUE(result.delivered);
    EXPECT_EQ(result.stop, SendStop::None);
    EXPECT_FALSE(Target().minimized);
    auto names = Desk().Names();
    auto restore = std::find(names.begin(), names.end(), "ShowWindowAsync") - names.begin();
    ASSERT_LT(size_t(restore), names.size());
    EXPECT_EQ(Desk().calls[restore].args, (std::vector<long long>{Num(kTarget), SW_RESTORE}));
    // Restored at once: seen so by the wait's first look, after its start on the clock, and by
    // the check after it.
    EXPECT_EQ(names[restore + 1], "GetTickCount64");
    EXPECT_EQ(names[restore + 2], "IsIconic");
    EXPECT_EQ(names[restore + 3], "IsIconic");
    EXPECT_EQ(names[restore + 4], "SetForegroundWindow");
    EXPECT_EQ(CallsTo("ShowWindowAsync", kTarget), 1);
    ExpectRecords(scripted::Records(), CtrlZ());
}

// A hidden or minimized target is shown again by its own thread, when it gets to it: the sender
// asks without waiting on that thread, gives it 0.5 s, then waits up to the system's 5 s for an
// answer, which comes only once the show is done. A thread that takes longer, or stops as it is
// asked, stopped responding; the sender is never held beyond that.
struct ShowCase {
    const char* name;
    bool hidden;
    bool refused;       // the restore leaves it minimized
    DWORD showTakesMs;  // how long its thread takes to get to the show
    bool stopsAsAsked;  // its thread stops answering as the show is asked of it
    SendStop stop;
    ULONGLONG at;       // the clock when it was brought forward, or when the delivery stopped
    friend void PrintTo(const ShowCase& c, std::ostream* out) { *out << c.name; }
};

class ShownAgain : public ScriptedSender, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShownAgain, IsWaitedForWithinTheSystemsLimitAndNoLonger) {
    const auto& c = GetParam();
    SurveyTarget(/*visible=*/!c.hidden);
    Target().minimized = !c.hidden;
    Target().restoreRefused = c.refused;
    Target().showTakesMs = c.showTakesMs;
    ULONGLONG front = 0;
    Desk().onCall = [&](const std::string& call) {
        if (call == "ShowWindowAsync" && c.stopsAsAsked) Target().answers = false;
        if (call == "SetForegroundWindow" && !front) front = Desk().now;
    };
    const SendResult result = SendCtrlZ();
    EXPECT_EQ(result.delivered, c.stop == SendStop::None);
    EXPECT_EQ(result.stop, c.stop);
    EXPECT_EQ(CallsTo("ShowWindowAsync", kTarget), 1);
    EXPECT_EQ(CallsTo("ShowWindow", kTarget), 0);
    if (c.stop == SendStop::None) {
        EXPECT_EQ(front, c.at);
        ExpectRecords(scripted::Records(), CtrlZ());
    } else {
        EXPECT_EQ(CallsTo("SetForegroundWindow", kTarget), 0);
        EXPECT_EQ(Desk().Count("SendInput"), 0);
        EXPECT_EQ(Desk().now, c.at);
    }
}

// After the 50 ms pause the show is asked for; its 0.5 s end at 550, where the ask begins.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownAgain,
    ::testing::Values(ShowCase{"RestoredWithinTheHalfSecond", false, false, 300, false, SendStop::None, 350},
                      ShowCase{"RestoredLateAnswersOnceDone", false, false, 3000, false, SendStop::None, 3050},
                      ShowCase{"ShownLateAnswersOnceDone", true, false, 3000, false, SendStop::None, 3050},
                      ShowCase{"RestoreOutlastingTheLimit", false, false, 5501, false, SendStop::NotResponding, 5550},
                      ShowCase{"ShowOutlastingTheLimit", true, false, 5501, false, SendStop::NotResponding, 5550},
                      ShowCase{"StopsAnsweringAsTheRestoreIsAsked", false, false, 0, true, SendStop::NotResponding, 5550},
                      // Answered at 550 with the restore refused; 0.5 s more for a posted show.
                      ShowCase{"RestoreRefused", false, true, 0, false, SendStop::Minimized, 1050}),
    [](const auto& info) { return std::string(info.param.name); });

// A window shown again is exposed by the window manager's map a moment later, under Wine, and
// then given the X focus, which releases the keys pressed by then: the keys wait until the
// exposure of the window itself (not of its focused child) has been painted, or 500 ms, and then
// for the target to be ready again.
struct ExposureCase {
    const char* name;
    bool hidden;
    bool minimized;
    int exposedAfter;
    int paintedAfter;
    int looks;  // GetUpdateRect calls on the target's own window
    friend void PrintTo(const ExposureCase& c, std::ostream* out) { *out << c.name; }
};

class Exposure : public ScriptedSender, public ::testing::WithParamInterface<ExposureCase> {};

TEST_P(Exposure, KeysWaitForTheExposureOfAWindowShownAgain) {
    const auto& c = GetParam();
    SurveyTarget(/*visible=*/!c.hidden);
    Target().minimized = c.minimized;
    const HWND edit = reinterpret_cast<HWND>(std::intptr_t(0x2A01C8));
    Target().focus = edit;
    Desk().exposedAfter = c.exposedAfter;
    Desk().exposurePaintedAfter = c.paintedAfter;
    EXPECT_TRUE(SendCtrlZ().delivered);
    EXPECT_EQ(CallsTo("GetUpdateRect", kTarget), c.looks);
    ExpectRecords(scripted::Records(), CtrlZ());
    // Every look at the window comes before the keys, and the target is asked to be ready after it.
    const auto& calls = Desk().calls;
    auto keys = std::find_if(calls.begin(), calls.end(), [](const auto& call) { return call.name == "SendInput"; });
    auto lastLook = std::find_if(calls.rbegin(), calls.rend(), [](const auto& call) {
                        return call.name == "GetUpdateRect" && call.args[0] == Num(kTarget);
                    }).base();
    EXPECT_LE(lastLook - calls.begin(), keys - calls.begin());
    const int readyAsks = int(std::count_if(calls.begin(), keys, [](const auto& call) {
        return call.name == "SendMessageTimeoutW" && call.args[0] == Num(kTarget);
    }));
    EXPECT_EQ(readyAsks, c.looks ? 3 : 2);  // the answer check, then one wake per ready wait
}

INSTANTIATE_TEST_SUITE_P(Cases, Exposure,
                         ::testing::Values(ExposureCase{"HiddenExposedAfterThreeLooks", true, false, 3, 2, 6},
                                           ExposureCase{"MinimizedExposedAtOnce", false, true, 0, 1, 2},
                                           ExposureCase{"HiddenNeverExposedWaits500Ms", true, false, -1, 0, 501},
                                           ExposureCase{"VisibleIsNotWaitedFor", false, false, 0, 5, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The keys go to the focus window of the target's thread, which may be a child of the target; the
// window asked to paint is the one that gets them, and its paint is what each record waits for.
TEST_F(ScriptedSender, FocusInAChildOfTheTargetCounts) {
    SurveyTarget();
    const HWND edit = reinterpret_cast<HWND>(std::intptr_t(0x2A01C8));
    Target().focus = edit;
    Desk().inputTakenAfter = 2;  // each record is read two looks after it went in
    std::vector<ULONGLONG> at;
    Desk().afterInput = [&](const INPUT&) { at.push_back(Desk().now); };
    EXPECT_TRUE(SendCtrlZ().delivered);
    std::vector<HWND> to;
    for (const auto& got : Desk().received) to.push_back(got.window);
    EXPECT_EQ(to, (std::vector<HWND>{edit, edit, edit, edit}));
    ExpectRecords(Desk().inserted, CtrlZ());
    std::set<long long> asked;
    for (const auto& c : Desk().calls)
        if (c.name == "InvalidateRect" || c.name == "GetUpdateRect") asked.insert(c.args[0]);
    EXPECT_EQ(asked, std::set<long long>{Num(edit)});
    EXPECT_EQ(at, (std::vector<ULONGLONG>{50, 52, 54, 56}));
}

// The keys go to a control of the target only while its thread's state can be read: one that
// cannot be counts as out of the front, before the keys as after any of them. Before, the wait
// goes on as for a target on its way (asked each half second up to 4 s); after a record, only the
// releases follow.
struct UnreadableCase {
    const char* name;
    int readableCalls;  // GetGUIThreadInfo calls that answer before it fails for good
    SendStop stop;
    std::vector<INPUT> records;
    bool uncertain;
    friend void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }
};

class UnreadableThreadState : public ScriptedSender, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableThreadState, SendsNoKeyPressAfterIt) {
    const auto& c = GetParam();
    SurveyTarget();
    int calls = 0;
    Desk().threadStateReadable = [&] { return calls++ < c.readableCalls; };
    const SendResult result = SendCtrlZ();
    EXPECT_FALSE(result.delivered);
    EXPECT_EQ(result.stop, c.stop);
    EXPECT_EQ(result.uncertain, c.uncertain);
    ExpectRecords(scripted::Records(), c.records);
    EXPECT_EQ(Desk().calls.back().name, "SetForegroundWindow");  // the foreground handed back
}

// Ready before the keys takes two looks (before and after the paint); each record one before it
// and one after it is read.
INSTANTIATE_TEST_SUITE_P(
    Points, UnreadableThreadState,
    ::testing::Values(UnreadableCase{"BeforeTheKeys", 0, SendStop::NotInFront, {}, false},
                      UnreadableCase{"AfterCtrlDown", 3, SendStop::ForegroundLost,
                                     {Key(VK_LCONTROL, 0), Key(VK_LCONTROL, KEYEVENTF_KEYUP)}, false},
                      UnreadableCase{"AfterZDown", 5, SendStop::ForegroundLost, CtrlZ(), true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the keys taken before the foreground goes back ----------------------------------------------

struct TakeCase {
    int takenAfter;  // polls before the Ctrl release is read; -1: never
    bool read;       // within the wait
    long long waitedMs;
    long long pauseLeftMs;  // the pause after the last look, that makes the pause 25 ms; 0: none
    friend void PrintTo(const TakeCase& c, std::ostream* out) { *out << "taken after " << c.takenAfter << " polls"; }
};

class KeysTakenFirst : public ScriptedSender, public ::testing::WithParamInterface<TakeCase> {};

// The foreground is handed back only once the target's thread has read its keys; one that still
// answers is waited for 500 ms, and 500 ms more each time it answers, up to 4 s, then the run
// stops: it did not get to them. Polled every millisecond, and the polls are the first part of
// the 25 ms pause after the keys (the scripted clock moves only in a pause). The first three
// records are read at once, so the Ctrl+Z has arrived either way.
TEST_P(KeysTakenFirst, HandsBackOnlyOnceTheTargetTookTheKeys) {
    const auto& c = GetParam();
    SurveyTarget();
    int in = 0;
    Desk().afterInput = [&](const INPUT&) {
        if (++in == 4) Desk().inputTakenAfter = c.takenAfter;
    };
    const SendResult result = SendCtrlZ();
    EXPECT_TRUE(result.delivered);
    EXPECT_EQ(result.stop, c.read ? SendStop::None : SendStop::Unread);
    EXPECT_FALSE(result.uncertain);
    const std::vector<Expected> calls = Calls();
    const auto lastPoll = std::find_if(calls.rbegin(), calls.rend(),
                                       [](const Expected& call) { return call.name == "GetUpdateRect"; }).base();
    // The polls, up to the last look.
    EXPECT_EQ(::Polls(calls.begin(), lastPoll), c.waitedMs);
    // The hand-back follows the last look (and the clock that ended the wait).
    const std::vector<Expected> tail(lastPoll, calls.end());
    // Still not read when the wait is over: no poll follows.
    const Steps expected = c.read ? step::Route() + step::Rest(c.pauseLeftMs) + step::HandBack()
                                  : step::Route() + Steps{{"GetTickCount64", {}}} + step::HandBack();
    EXPECT_EQ(::testing::PrintToString(tail), ::testing::PrintToString(expected));
}

INSTANTIATE_TEST_SUITE_P(Polls, KeysTakenFirst,
                         ::testing::Values(TakeCase{0, true, 0, 25}, TakeCase{3, true, 3, 22}, TakeCase{24, true, 24, 1},
                                           TakeCase{25, true, 25, 0}, TakeCase{500, true, 500, 0},
                                           // It answered at 500 ms: on its way.
                                           TakeCase{501, true, 501, 0}, TakeCase{2000, true, 2000, 0},
                                           TakeCase{4000, true, 4000, 0}, TakeCase{4001, false, 4000, 0},
                                           TakeCase{-1, false, 4000, 0}));

// A poll's 1 ms pause lasts 4 ms on a loaded machine: the pause after the keys counts the time that
// really passed, not the polls, and is never cut short.
TEST_F(ScriptedSender, PauseAfterTheKeysCountsTheTimeTheWaitReallyTook) {
    for (const auto& [takenAfter, pauseLeft] : {std::pair{3, 13}, std::pair{6, 1}, std::pair{7, 0}}) {
        SCOPED_TRACE(takenAfter);
        scripted::Reset();
        SurveyTarget();
        Desk().sleepOverrunMs = 3;
        int in = 0;
        Desk().afterInput = [&, takenAfter = takenAfter](const INPUT&) {
            if (++in == 4) Desk().inputTakenAfter = takenAfter;
        };
        ASSERT_TRUE(SendCtrlZ().delivered);
        std::vector<long long> afterKeys;
        bool keysIn = false;
        for (const auto& call : Desk().calls) {
            if (call.name == "QueryPerformanceCounter") keysIn = true;
            if (keysIn && call.name == "WaitTakingSentMessages") afterKeys.push_back(call.args[0]);
        }
        std::vector<long long> expected(takenAfter, 1);
        if (pauseLeft) expected.push_back(pauseLeft);
        EXPECT_EQ(afterKeys, expected);
    }
}

// Something the target's thread has queued may move its focus before it reads the keys (a
// program that activates another of its windows when activated): the keys wait until the
// thread has dealt with its queue and is still ready.
TEST_F(ScriptedSender, WaitsForTheTargetsThreadToEmptyItsQueueBeforeInjecting) {
    // The thread answers each ask at the end of a wait, so the wait goes on to 4 s.
    for (int settled : {0, 4, 500, 501, 2001, 4000, 4001, -1}) {
        SCOPED_TRACE(settled);
        scripted::Reset();
        SurveyTarget();
        Desk().settledAfter = settled;
        const bool ready = settled >= 0 && settled <= 4000;
        const SendResult result = SendCtrlZ();
        EXPECT_EQ(result.delivered, ready);
        EXPECT_EQ(result.stop, ready ? SendStop::None : SendStop::Unread);
        EXPECT_EQ(Desk().Count("SendInput"), ready ? 4 : 0);
        EXPECT_EQ(Polls(), ready ? settled : 4000);
    }
}

struct WaitCase {
    int foregroundArrivesAfter;
    int focusArrivesAfter;
    long long polls;  // 1 ms polls before the wait ended
    SendStop stop;
    friend void PrintTo(const WaitCase& c, std::ostream* out) {
        *out << "foreground after " << c.foregroundArrivesAfter << " polls, focus " << c.focusArrivesAfter
             << " later";
    }
};

class ForegroundWait : public ScriptedSender, public ::testing::WithParamInterface<WaitCase> {};

// Polls every millisecond and injects only once the target is in front with the focus in it. The
// wait is 500 ms, renewed from each step on and from each answer of a thread that is on its way,
// up to 4 s; then it stops the run without input, handing the foreground back, with what it saw.
TEST_P(ForegroundWait, InjectsOnlyOnceTheKeysWouldReachTheTargetWithinTheWait) {
    const auto& c = GetParam();
    SurveyTarget();
    Desk().foregroundArrivesAfter = c.foregroundArrivesAfter;
    Desk().focusArrivesAfter = c.focusArrivesAfter;
    const SendResult result = SendCtrlZ();
    const bool injects = c.stop == SendStop::None;
    EXPECT_EQ(result.delivered, injects);
    EXPECT_EQ(result.stop, c.stop);
    EXPECT_EQ(Desk().Count("SendInput"), injects ? 4 : 0);
    EXPECT_EQ(Desk().Count("SetForegroundWindow"), 2);  // to the target, and back
    EXPECT_EQ(Polls(), c.polls);
}

INSTANTIATE_TEST_SUITE_P(Arrivals, ForegroundWait,
                         ::testing::Values(WaitCase{0, 0, 0, SendStop::None}, WaitCase{1, 0, 1, SendStop::None},
                                           WaitCase{500, 0, 500, SendStop::None},
                                           // Not in front at 500 ms, but it answered: on its way.
                                           WaitCase{501, 0, 501, SendStop::None},
                                           WaitCase{2001, 0, 2001, SendStop::None},
                                           WaitCase{4000, 0, 4000, SendStop::None},
                                           WaitCase{4001, 0, 4000, SendStop::NotInFront},
                                           WaitCase{-1, 0, 4000, SendStop::NotInFront},
                                           WaitCase{0, 7, 7, SendStop::None},
                                           // In front at 300 ms: the wait runs to 800 ms.
                                           WaitCase{300, 200, 500, SendStop::None},
                                           WaitCase{300, 201, 501, SendStop::None},
                                           WaitCase{1500, 501, 2001, SendStop::None},
                                           WaitCase{3500, 500, 4000, SendStop::None},
                                           WaitCase{3500, 501, 4000, SendStop::NoFocus},
                                           WaitCase{0, 100000, 4000, SendStop::NoFocus}));

// ---- what the wait before the keys last saw ------------------------------------------------------

struct SeenCase {
    const char* name;
    std::function<void(scripted::Window& target)> state;  // the target's state from before the click
    SendStop stop;
    long long polls;  // a loop of its thread is waited for as a held key; the rest while it answers
    friend void PrintTo(const SeenCase& c, std::ostream* out) { *out << c.name; }
};

class LastSeen : public ScriptedSender, public ::testing::WithParamInterface<SeenCase> {};

// The reason is what the last look saw, and the look is the last thing before the hand-back:
// nothing is injected.
TEST_P(LastSeen, IsTheReasonAndNothingIsInjected) {
    const auto& c = GetParam();
    SurveyTarget();
    c.state(Target());
    const SendResult result = SendCtrlZ();
    EXPECT_FALSE(result.delivered);
    EXPECT_EQ(result.stop, c.stop);
    EXPECT_FALSE(result.uncertain);
    EXPECT_EQ(Desk().Count("SendInput"), 0);
    const auto names = Desk().Names();
    // After the thread's state: only the look's own questions (where the focus or the mouse is,
    // whether T is shown and in front), the clock that ended the wait, and the hand-back.
    std::vector<std::string> after(std::find(names.rbegin(), names.rend(), "GetGUIThreadInfo").base(), names.end());
    for (const char* own : {"IsChild", "IsWindowVisible", "IsIconic", "GetForegroundWindow"})
        after.erase(std::remove(after.begin(), after.end(), own), after.end());
    // For a focus not in the target, the last look at the thread's state asks whether another
    // window of its program is active; the clock that ended the wait came before it.
    const bool asksFront = c.stop == SendStop::NoFocus || c.stop == SendStop::FocusOutside;
    const std::vector<std::string> expected =
        asksFront ? std::vector<std::string>{"ShowWindow", "SetForegroundWindow"}
                  : std::vector<std::string>{"GetTickCount64", "ShowWindow", "SetForegroundWindow"};
    EXPECT_EQ(after, expected);
    EXPECT_EQ(Polls(), c.polls);
}

const HWND kElsewhere = reinterpret_cast<HWND>(std::intptr_t(0x2A0400));

INSTANTIATE_TEST_SUITE_P(
    States, LastSeen,
    ::testing::Values(SeenCase{"PopupMenu", [](scripted::Window& t) { t.guiFlags = GUI_INMENUMODE | GUI_POPUPMENUMODE; },
                               SendStop::MenuOpen, 500},
                      SeenCase{"SystemMenu", [](scripted::Window& t) { t.guiFlags = GUI_INMENUMODE | GUI_SYSTEMMENUMODE; },
                               SendStop::MenuOpen, 500},
                      SeenCase{"MenuBar", [](scripted::Window& t) { t.guiFlags = GUI_INMENUMODE; }, SendStop::MenuOpen, 500},
                      SeenCase{"MoveLoop", [](scripted::Window& t) { t.guiFlags = GUI_INMOVESIZE; },
                               SendStop::MovingOrSizing, 500},
                      SeenCase{"MenuWhileMoving", [](scripted::Window& t) { t.guiFlags = GUI_INMOVESIZE | GUI_INMENUMODE; },
                               SendStop::MenuOpen, 500},
                      SeenCase{"MouseHeldOutsideIt", [](scripted::Window& t) { t.capture = kElsewhere; },
                               SendStop::MouseDrag, 500},
                      SeenCase{"NoFocus", [](scripted::Window& t) { t.takesFocus = false; }, SendStop::NoFocus, 4000},
                      SeenCase{"FocusOutside", [](scripted::Window& t) { t.focusOutside = kElsewhere; },
                               SendStop::FocusOutside, 4000}),
    [](const auto& info) { return std::string(info.param.name); });

// A button of the target held down by the mouse captures it, and its keys still go to the focus.
TEST_F(ScriptedSender, MouseHeldInsideTheTargetIsNoLoop) {
    SurveyTarget();
    const HWND button = reinterpret_cast<HWND>(std::intptr_t(0x2A01C8));
    Target().focus = button;
    Target().capture = button;
    EXPECT_TRUE(SendCtrlZ().delivered);
}

// A loop of the target's thread is the reason while the target stays out of the front too: one that
// opened its system menu as it was brought forward never came to the front, because of its menu.
TEST_F(ScriptedSender, LoopOfATargetOutOfTheFrontIsTheReason) {
    const struct {
        DWORD flags;
        SendStop stop;
        long long polls;  // a loop gets no more time; a thread that answers is waited for up to 4 s
    } cases[] = {{GUI_INMENUMODE | GUI_SYSTEMMENUMODE, SendStop::MenuOpen, 500},
                 {GUI_INMENUMODE | GUI_POPUPMENUMODE, SendStop::MenuOpen, 500},
                 {GUI_INMOVESIZE, SendStop::MovingOrSizing, 500},
                 {0, SendStop::NotInFront, 4000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        scripted::Reset();
        SurveyTarget();
        Target().guiFlags = c.flags;
        Desk().foregroundArrivesAfter = -1;
        const SendResult result = SendCtrlZ();
        EXPECT_FALSE(result.delivered);
        EXPECT_EQ(result.stop, c.stop);
        EXPECT_FALSE(result.uncertain);
        EXPECT_EQ(Desk().Count("SendInput"), 0);
        EXPECT_EQ(Polls(), c.polls);
    }
}

// ---- a loop of the target's thread that opens during the delivery ---------------------------------

struct MidCase {
    const char* name;
    std::function<void(scripted::Window& target)> change;  // what happens to the target's thread
    int afterRecord;      // once this many records went in
    int takenAfter;       // polls after the keys before it paints (-1: never)
    std::vector<INPUT> records;  // everything injected
    SendStop stop;
    bool delivered;  // its thread had read the Z press in the target
    bool uncertain;
    bool strayed;    // its thread's focus went to another of its windows
    const wchar_t* reason;
    friend void PrintTo(const MidCase& c, std::ostream* out) { *out << c.name; }
};

class LoopOpens : public ScriptedSender, public ::testing::WithParamInterface<MidCase> {};

// After the change only the releases follow. A Z press not yet seen read may have been read by the
// loop: not counted, and perhaps one more. So for a focus that leaves the target; one that goes
// to another window of its thread may have taken the press there.
TEST_P(LoopOpens, StopsTheRunWithOnlyTheReleasesOfWhatWentIn) {
    const auto& c = GetParam();
    SurveyTarget();
    Desk().inputTakenAfter = c.takenAfter;
    int taken = 0;
    std::vector<bool> before;
    Desk().afterInput = [&](const INPUT&) {
        before.push_back(taken < c.afterRecord);
        if (++taken == c.afterRecord) c.change(Target());
    };
    const SendResult result = SendCtrlZ();
    EXPECT_EQ(result.delivered, c.delivered);
    EXPECT_EQ(result.stop, c.stop);
    EXPECT_EQ(result.uncertain, c.uncertain);
    EXPECT_EQ(result.strayed, c.strayed);
    const auto records = scripted::Records();
    ExpectRecords(records, c.records);
    for (size_t i = 0; i < records.size(); ++i)
        if (!before[i]) {
            EXPECT_EQ(records[i].ki.dwFlags, DWORD(KEYEVENTF_KEYUP)) << "record " << i + 1;
        }
    EXPECT_EQ(Desk().calls.back().name, "SetForegroundWindow");  // the foreground handed back
    EXPECT_EQ(ShortRunText(0, 1, L"t", result),
              std::wstring(L"0 of 1 Ctrl+Z reached the window \"t\"") + (c.uncertain ? L", and perhaps one more" : L"") +
                  L"." +
                  (c.strayed ? L"\nThe Ctrl+Z after them may have gone, whole or in part, to another window of its "
                               L"program, \"\"."
                             : L"") +
                  L"\n\n" + c.reason);
}

void OpenMenu(scripted::Window& t) { t.guiFlags = GUI_INMENUMODE; }
void OpenPopupMenu(scripted::Window& t) { t.guiFlags = GUI_INMENUMODE | GUI_POPUPMENUMODE; }
void EnterMoveLoop(scripted::Window& t) { t.guiFlags = GUI_INMOVESIZE; }
void DropFocus(scripted::Window& t) { t.takesFocus = false; }
const wchar_t* const kMenuOpen = L"A menu of the window is open.";
const wchar_t* const kMoving = L"The window is being moved or resized.";

INSTANTIATE_TEST_SUITE_P(
    Points, LoopOpens,
    ::testing::Values(
        MidCase{"MenuAfterCtrlDown", OpenMenu, 1, 0, {Key(VK_LCONTROL, 0), Key(VK_LCONTROL, KEYEVENTF_KEYUP)},
                SendStop::MenuOpen, false, false, false, kMenuOpen},
        MidCase{"MenuAfterZDown", OpenMenu, 2, 0, CtrlZ(), SendStop::MenuOpen, false, true, false, kMenuOpen},
        // The Z press was read in the target before the loop opened.
        MidCase{"MoveLoopAfterZUp", EnterMoveLoop, 3, 0, CtrlZ(), SendStop::MovingOrSizing, true, false, false, kMoving},
        MidCase{"MenuAfterCtrlUp", OpenMenu, 4, 0, CtrlZ(), SendStop::MenuOpen, true, false, false, kMenuOpen},
        // Z went down, the thread has not read it, and a menu opens: its loop reads it.
        MidCase{"MenuBeforeTheZWasRead", OpenMenu, 2, 3, CtrlZ(), SendStop::MenuOpen, false, true, false, kMenuOpen},
        // A menu loop dispatches paints: the pixel painted says nothing of where the keys went.
        MidCase{"MenuThatPaints", OpenPopupMenu, 2, 0, CtrlZ(), SendStop::MenuOpen, false, true, false, kMenuOpen},
        MidCase{"MoveLoopBeforeCtrlWasRead", EnterMoveLoop, 1, -1, {Key(VK_LCONTROL, 0), Key(VK_LCONTROL, KEYEVENTF_KEYUP)},
                SendStop::MovingOrSizing, false, false, false, kMoving},
        // Keys read with no focus go to the active window as system keys, to no control.
        MidCase{"FocusDroppedAfterCtrlDown", DropFocus, 1, 0, {Key(VK_LCONTROL, 0), Key(VK_LCONTROL, KEYEVENTF_KEYUP)},
                SendStop::NoFocus, false, false, false,
                L"The window came to the front, but no control in it has the keyboard focus."},
        MidCase{"FocusDroppedBeforeTheZWasRead", DropFocus, 2, 2, CtrlZ(), SendStop::NoFocus, false, true, false,
                L"The window came to the front, but no control in it has the keyboard focus."},
        MidCase{"FocusGivenAwayAfterZDown", [](scripted::Window& t) { t.focusOutside = kElsewhere; }, 2, 0, CtrlZ(),
                SendStop::FocusOutside, false, false, true,
                L"The window came to the front, but the keyboard focus is outside it."},
        // A loop is the reason wherever the foreground is, after the keys as before them: its
        // thread's loop reads what is still queued for it.
        MidCase{"MenuAsAnotherWindowTakesTheFront",
                [](scripted::Window& t) {
                    OpenMenu(t);
                    scripted::StealForeground(kElsewhere);
                },
                2, 0, CtrlZ(), SendStop::MenuOpen, false, true, false, kMenuOpen}),
    [](const auto& info) { return std::string(info.param.name); });

// A menu that opens between two deliveries stops the run before the next delivery's first key.
TEST_F(ScriptedSender, MenuOpenedBetweenTwoDeliveriesStopsTheRunBeforeAnyKeyOfTheNext) {
    SurveyTarget();
    int handBacks = 0;
    Desk().onShowOwnWindow = [&] {
        if (++handBacks == 1) Target().guiFlags = GUI_INMENUMODE | GUI_SYSTEMMENUMODE;
    };
    Form1->SpinEdit1->SetText(L"3");
    Form1->Button1Click(nullptr);
    ExpectRecords(scripted::Records(), CtrlZ());
    ASSERT_EQ(Desk().boxes.size(), 1u);
    EXPECT_EQ(Desk().boxes[0].text, L"1 of 3 Ctrl+Z reached the window \"target\".\n\nA menu of the window is open.");
}

// ---- a busy thread is not a hung one -------------------------------------------------------------

// The system calls a thread hung after 5 s without a look at its queue: a thread that answers
// within that is waited for, one the system calls hung is not waited for at all.
// Asked at 50 ms, after the first pause, it is brought forward as soon as it answers.
TEST_F(ScriptedSender, ThreadAnsweringLateWithinTheSystemsLimitIsNotHung) {
    for (const auto& [late, front] : {std::pair{1000u, 1050ull}, std::pair{4999u, 5049ull}}) {
        SCOPED_TRACE(late);
        scripted::Reset();
        SurveyTarget();
        Target().answerDelayMs = late;
        ULONGLONG broughtForward = 0;
        Desk().onCall = [&](const std::string& call) {
            if (call == "SetForegroundWindow" && !broughtForward) broughtForward = Desk().now;
        };
        const SendResult result = SendCtrlZ();
        EXPECT_TRUE(result.delivered);
        EXPECT_EQ(result.stop, SendStop::None);
        EXPECT_EQ(broughtForward, front);
    }
}

TEST_F(ScriptedSender, ThreadSilentForTheSystemsLimitStoppedResponding) {
    SurveyTarget();
    Target().answerDelayMs = 5001;
    const SendResult result = SendCtrlZ();
    EXPECT_EQ(result.stop, SendStop::NotResponding);
    EXPECT_EQ(CallsTo("SetForegroundWindow", kTarget), 0);
    EXPECT_EQ(Desk().now, 50u + 5000u);  // the first pause, and the whole limit
}

TEST_F(ScriptedSender, ThreadTheSystemCallsHungIsNotWaitedFor) {
    SurveyTarget();
    // Hung by the time it is asked, after the system's own answer said otherwise.
    Desk().onCall = [this](const std::string& call) {
        if (call == "SendMessageTimeoutW") Target().hung = true;
    };
    const SendResult result = SendCtrlZ();
    EXPECT_EQ(result.stop, SendStop::NotResponding);
    EXPECT_EQ(CallsTo("SetForegroundWindow", kTarget), 0);
    EXPECT_EQ(Desk().now, 50u);  // the first pause only
}

// A minimized window restored: its thread is busy with the restore and answers late, and comes
// to the front late. It is waited for, not called hung.
TEST_F(ScriptedSender, BusyThreadOfARestoredWindowIsWaitedFor) {
    SurveyTarget();
    Target().minimized = true;
    Desk().foregroundArrivesAfter = 700;
    Desk().onCall = [this](const std::string& call) {
        if (call == "SetForegroundWindow") Target().answerDelayMs = 400;
    };
    const SendResult result = SendCtrlZ();
    EXPECT_TRUE(result.delivered);
    EXPECT_EQ(result.stop, SendStop::None);
    ExpectRecords(scripted::Records(), CtrlZ());
}

// ---- a modifier held down ------------------------------------------------------------------------

struct HeldCase {
    int key;
    ULONGLONG releasedAfterMs;  // after the first look at the keys
    bool injects;
    long long waitedMs;  // in 1 ms polls
    friend void PrintTo(const HeldCase& c, std::ostream* out) {
        *out << "key " << c.key << " released after " << c.releasedAfterMs << " ms";
    }
};

class HeldModifier : public ScriptedSender, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldModifier, WaitsUpTo500MsForItsReleaseThenGoesOnOrStops) {
    const auto& c = GetParam();
    SurveyTarget();
    ULONGLONG pressedUntil = 0;
    Desk().keyDown = [&](int vk) {
        if (!pressedUntil) pressedUntil = Desk().now + c.releasedAfterMs;
        return vk == c.key && Desk().now < pressedUntil;
    };
    const SendResult result = SendCtrlZ();
    EXPECT_EQ(result.delivered, c.injects);
    EXPECT_EQ(result.stop, c.injects ? SendStop::None : SendStop::KeyHeld);
    EXPECT_EQ(Desk().Count("SendInput"), c.injects ? 4 : 0);
    EXPECT_EQ(Polls(), c.waitedMs);
}

INSTANTIATE_TEST_SUITE_P(Keys, HeldModifier,
                         ::testing::Values(HeldCase{VK_LSHIFT, 0, true, 0}, HeldCase{VK_LSHIFT, 200, true, 200},
                                           HeldCase{VK_RSHIFT, 500, true, 500}, HeldCase{VK_RSHIFT, 505, false, 500},
                                           HeldCase{VK_LCONTROL, 1000000, false, 500},
                                           HeldCase{VK_RCONTROL, 1000000, false, 500},
                                           HeldCase{VK_LMENU, 1000000, false, 500},
                                           HeldCase{VK_RMENU, 1000000, false, 500},
                                           HeldCase{VK_LWIN, 1000000, false, 500},
                                           HeldCase{VK_RWIN, 1000000, false, 500},
                                           // Caps Lock is no modifier.
                                           HeldCase{VK_CAPITAL, 1000000, true, 0}));

// ---- the handle text -------------------------------------------------------------------------

struct HandleCase {
    const char* name;
    std::uint64_t bits;
    const wchar_t* text;  // as the survey writes it in this build
    friend void PrintTo(const HandleCase& c, std::ostream* out) { *out << c.name; }
};

class HandleTextToTarget : public ScriptedSender, public ::testing::WithParamInterface<HandleCase> {};

TEST_P(HandleTextToTarget, ReachesTheSystemAsTheHandleTheSurveyRead) {
    const auto& c = GetParam();
    const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(c.bits));
    Survey({{window, kTargetPid, L"target"}}, window);
    EXPECT_EQ((*Form1->ListView1->Selected()->SubItems)[1], c.text);
    SendCtrlZ();
    for (const char* call : {"IsWindow", "IsHungAppWindow", "IsWindowEnabled", "SetForegroundWindow"})
        EXPECT_EQ(CallsTo(call, window), 1) << call;
    EXPECT_EQ(Desk().batches.size(), 4u);
}

#ifdef _WIN64
INSTANTIATE_TEST_SUITE_P(Build64, HandleTextToTarget,
                         ::testing::Values(
                             // A negative text: the upper 32 bits of the handle are set.
                             HandleCase{"Negative", 0xFFFFFFFF80001234ull, L"-2147478988"},
                             HandleCase{"Above2To31", 0xB2D05E00ull, L"3000000000"}),
                         [](const auto& info) { return std::string(info.param.name); });
#else
INSTANTIATE_TEST_SUITE_P(Build32, HandleTextToTarget,
                         ::testing::Values(HandleCase{"Above2To31", 0xB2D05E00ull, L"3000000000"}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

// ---- the send loop ---------------------------------------------------------------------------

struct CountCase {
    const wchar_t* text;
    int deliveries;
    friend void PrintTo(const CountCase& c, std::ostream* out) {
        *out << ::testing::PrintToString(std::wstring(c.text)) << " gives " << c.deliveries;
    }
};

class SendLoop : public ScriptedSender, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SendLoop, DeliversExactlyTheCountOnceAndReportsNothing) {
    SurveyTarget();
    Form1->SpinEdit1->SetText(GetParam().text);
    Form1->Button1Click(nullptr);
    EXPECT_EQ(Desk().Count("SendInput"), 4 * GetParam().deliveries);
    EXPECT_EQ(Desk().Count("IsWindow"), GetParam().deliveries);
    EXPECT_TRUE(Desk().boxes.empty()) << "a run that delivered everything reported";
}

INSTANTIATE_TEST_SUITE_P(Counts, SendLoop,
                         ::testing::Values(CountCase{L"-5", 0}, CountCase{L"0", 0}, CountCase{L"1", 1},
                                           CountCase{L"2", 2}, CountCase{L"99", 99},
                                           // No number in the box: the spin box's value is 1.
                                           CountCase{L"", 1}, CountCase{L"-", 1}, CountCase{L"5.", 1},
                                           // Blanks around the number are no part of it.
                                           CountCase{L" 7", 7}, CountCase{L"7 ", 7}));

// What happens, between the second and the third of five deliveries, to a run that then cannot go on.
struct StopCase {
    const char* name;
    std::function<void(scripted::Window& target, scripted::Script& desk)> change;
    SendStop stop;
    int delivered;            // by the end of the run
    std::vector<INPUT> tail;  // the records injected after those of the deliveries made
    const wchar_t* reason;    // the report's last line
    bool uncertain = false;   // the report says one more may have reached the window
    friend void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }
};

class RunStops : public ScriptedSender, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RunStops, AtTheFirstDeliveryThatCannotBeMadeAndReportsHowFarItGot) {
    const auto& c = GetParam();
    SurveyTarget();
    // The second hand-back ends the second delivery.
    int handBacks = 0;
    Desk().onShowOwnWindow = [&] {
        if (++handBacks == 2) c.change(Target(), Desk());
    };
    Form1->SpinEdit1->SetText(L"5");
    Form1->Button1Click(nullptr);

    const auto records = scripted::Records();
    ASSERT_EQ(records.size(), 4 * c.delivered + c.tail.size());
    ExpectRecords(std::vector<INPUT>(records.begin() + 4 * c.delivered, records.end()), c.tail);
    // Nothing is tried after the stop: the target was looked up for three deliveries at most.
    // An ask that failed looks once more, to tell a closed window from a hung one.
    const auto names = Desk().Names();
    int lookups = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
        lookups += names[i] == "IsWindow" && !(i > 0 && names[i - 1] == "SendMessageTimeoutW");
    EXPECT_EQ(lookups, 3);

    ASSERT_EQ(Desk().boxes.size(), 1u);
    const auto& box = Desk().boxes[0];
    EXPECT_EQ(box.owner, Form1->Handle());
    EXPECT_EQ(box.caption, Application->Title);
    EXPECT_FALSE(box.caption.empty());
    EXPECT_EQ(box.type, UINT(MB_ICONWARNING | MB_OK));
    EXPECT_EQ(box.text, std::to_wstring(c.delivered) + L" of 5 Ctrl+Z reached the window \"target\"" +
                            (c.uncertain ? L", and perhaps one more" : L"") + L".\n\n" + c.reason);
    EXPECT_EQ(Desk().calls.back().name, "MessageBoxW");
}

void Steal(scripted::Window&, scripted::Script&) { scripted::StealForeground(reinterpret_cast<HWND>(std::intptr_t(0x30016))); }

INSTANTIATE_TEST_SUITE_P(
    Reasons, RunStops,
    ::testing::Values(
        StopCase{"Closed",
                 [](scripted::Window& t, scripted::Script&) { t.handle = reinterpret_cast<HWND>(std::intptr_t(0x99)); },
                 SendStop::WindowGone, 2, {},
                 L"The window was closed, or its handle now names another program's window."},
        StopCase{"HandleReusedByAnotherProcess", [](scripted::Window& t, scripted::Script&) { t.pid = kTargetPid + 1; },
                 SendStop::WindowGone, 2, {},
                 L"The window was closed, or its handle now names another program's window."},
        StopCase{"NotResponding", [](scripted::Window& t, scripted::Script&) { t.hung = true; },
                 SendStop::NotResponding, 2, {}, L"The window stopped responding."},
        // The third delivery's Ctrl press is never taken from the queue: no Z follows it.
        StopCase{"KeysNeverTaken", [](scripted::Window&, scripted::Script& d) { d.inputTakenAfter = -1; },
                 SendStop::Unread, 2, {Key(VK_LCONTROL, 0), Key(VK_LCONTROL, KEYEVENTF_KEYUP)},
                 L"The window did not get to its messages in time."},
        // The Ctrl press went in, and the thread stopped before it read it.
        StopCase{"StoppedAnsweringWithTheKeysUnread",
                 [](scripted::Window& t, scripted::Script& d) {
                     d.inputTakenAfter = -1;
                     d.afterInput = [&t](const INPUT&) { t.answers = false; };
                 },
                 SendStop::NotResponding, 2, {Key(VK_LCONTROL, 0), Key(VK_LCONTROL, KEYEVENTF_KEYUP)},
                 L"The window stopped responding."},
        StopCase{"ModalDialogOpen",
                 [](scripted::Window& t, scripted::Script& d) {
                     t.enabled = false;
                     d.windows.push_back({reinterpret_cast<HWND>(std::intptr_t(0x2A0300)), kTargetPid, L"dialog",
                                          reinterpret_cast<LONG_PTR>(kTarget)});
                 },
                 SendStop::Blocked, 2, {}, L"A dialog of its own blocks the window."},
        StopCase{"DisabledWithNoDialog", [](scripted::Window& t, scripted::Script&) { t.enabled = false; },
                 SendStop::Disabled, 2, {}, L"The window is disabled and takes no input."},
        StopCase{"MinimizedAndStaysSo",
                 [](scripted::Window& t, scripted::Script&) { t.minimized = t.restoreRefused = true; },
                 SendStop::Minimized, 2, {}, L"The window is minimized and could not be restored."},
        StopCase{"ForegroundRefused", [](scripted::Window&, scripted::Script& d) { d.setForegroundResult = FALSE; },
                 SendStop::NotInFront, 2, {}, L"The window did not come to the front."},
        StopCase{"NeverInFront", [](scripted::Window&, scripted::Script& d) { d.foregroundArrivesAfter = -1; },
                 SendStop::NotInFront, 2, {}, L"The window did not come to the front."},
        StopCase{"NeverGetsTheFocus", [](scripted::Window&, scripted::Script& d) { d.focusArrivesAfter = 100000; },
                 SendStop::NoFocus, 2, {}, L"The window came to the front, but no control in it has the keyboard focus."},
        StopCase{"DropsItsFocusWhenActivated", [](scripted::Window& t, scripted::Script&) { t.takesFocus = false; },
                 SendStop::NoFocus, 2, {}, L"The window came to the front, but no control in it has the keyboard focus."},
        StopCase{"GivesTheFocusOutsideIt",
                 [](scripted::Window& t, scripted::Script&) { t.focusOutside = reinterpret_cast<HWND>(std::intptr_t(0x2A0400)); },
                 SendStop::FocusOutside, 2, {}, L"The window came to the front, but the keyboard focus is outside it."},
        StopCase{"MenuOpen", [](scripted::Window& t, scripted::Script&) { t.guiFlags = GUI_INMENUMODE; },
                 SendStop::MenuOpen, 2, {}, L"A menu of the window is open."},
        StopCase{"BeingMoved", [](scripted::Window& t, scripted::Script&) { t.guiFlags = GUI_INMOVESIZE; },
                 SendStop::MovingOrSizing, 2, {}, L"The window is being moved or resized."},
        StopCase{"Dragging",
                 [](scripted::Window& t, scripted::Script&) { t.capture = reinterpret_cast<HWND>(std::intptr_t(0x2A0500)); },
                 SendStop::MouseDrag, 2, {}, L"The window's program is in the middle of a drag with the mouse."},
        // The third delivery's first record is refused: nothing of it went in.
        StopCase{"KeysRefused",
                 [](scripted::Window&, scripted::Script& d) { d.refuseInput = [](const INPUT&) { return true; }; },
                 SendStop::InputRefused, 2, {Key(VK_LCONTROL, 0)}, L"Windows refused the keys."},
        StopCase{"StoppedAnsweringBetweenDeliveries", [](scripted::Window& t, scripted::Script&) { t.answers = false; },
                 SendStop::NotResponding, 2, {}, L"The window stopped responding."},
        StopCase{"ShiftHeld", [](scripted::Window&, scripted::Script& d) { d.keyDown = [](int vk) { return vk == VK_LSHIFT; }; },
                 SendStop::KeyHeld, 2, {}, L"A key was held down (Shift, Ctrl, Alt or Windows)."},
        // The third delivery: another window comes to the front after its Ctrl down.
        StopCase{"ForegroundTakenInsideTheBatch",
                 [](scripted::Window&, scripted::Script& d) {
                     d.afterInput = [&d](const INPUT&) {
                         d.afterInput = nullptr;
                         Steal(d.windows[0], d);
                     };
                 },
                 SendStop::ForegroundLost, 2, {Key(VK_LCONTROL, 0), Key(VK_LCONTROL, KEYEVENTF_KEYUP)}, L"Another window came to the front during the delivery."},
        // The third delivery: another window comes to the front after its Z down; the
        // releases follow and the run ends.
        StopCase{"ForegroundTakenAfterZDown",
                 [](scripted::Window&, scripted::Script& d) {
                     auto taken = std::make_shared<int>(0);
                     d.afterInput = [&d, taken](const INPUT&) {
                         if (++*taken == 2) Steal(d.windows[0], d);
                     };
                 },
                 SendStop::ForegroundLost, 2, CtrlZ(), L"Another window came to the front during the delivery.", true},
        // The third delivery went in whole, and another window came to the front before the
        // target's thread read its last record: its Z press had been read, so it arrived.
        StopCase{"ForegroundTakenRightAfterTheBatch",
                 [](scripted::Window&, scripted::Script& d) {
                     auto taken = std::make_shared<int>(0);
                     d.afterInput = [&d, taken](const INPUT&) {
                         if (++*taken == 4) Steal(d.windows[0], d);
                     };
                 },
                 SendStop::ForegroundLost, 3, {}, L"Another window came to the front during the delivery."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- reasons found before anything is shown ------------------------------------------------------

// The names of the calls made after the first call named `from`.
std::vector<std::string> NamesAfter(const scripted::Script& desk, const std::string& from) {
    auto names = desk.Names();
    auto at = std::find(names.begin(), names.end(), from);
    return at == names.end() ? std::vector<std::string>{} : std::vector<std::string>(at + 1, names.end());
}

// A row of Zedtap's own process: its thread is the one running the loop. Nothing is shown,
// nothing injected, the foreground is not touched, and the run stops at once.
TEST_F(ScriptedSender, OwnProcessRowGetsNoDeliveryAndTheRunSaysWhy) {
    Survey({{kTarget, 9000, L"Zedtap v0.0.0.1"}, {Other(), 77, L"decoy"}}, kTarget);
    Form1->SpinEdit1->SetText(L"3");
    Form1->Button1Click(nullptr);
    ExpectCalls(Steps{{"GetTickCount64", {}}} + step::Row() + step::Report());  // the click, the run's first look
    ASSERT_EQ(Desk().boxes.size(), 1u);
    EXPECT_EQ(Desk().boxes[0].text,
              L"0 of 3 Ctrl+Z reached the window \"Zedtap v0.0.0.1\".\n\nZedtap does not send keys to its own windows.");
}

struct DisabledCase {
    const char* name;
    std::vector<scripted::Window> others;  // beside the disabled target and the decoy
    SendStop stop;
    friend void PrintTo(const DisabledCase& c, std::ostream* out) { *out << c.name; }
};

HWND H(std::intptr_t value) { return reinterpret_cast<HWND>(value); }
LONG_PTR OwnedBy(HWND owner) { return reinterpret_cast<LONG_PTR>(owner); }

class DisabledTarget : public ScriptedSender, public ::testing::WithParamInterface<DisabledCase> {};

// Blocked by a dialog only when the target's program shows an enabled window owned by it;
// either way nothing is shown or injected.
TEST_P(DisabledTarget, IsBlockedOnlyByAnOpenDialogOfItsOwnProgram) {
    const auto& c = GetParam();
    std::vector<scripted::Window> windows = {{kTarget, kTargetPid, L"target"}, {Other(), 77, L"decoy"}};
    windows.insert(windows.end(), c.others.begin(), c.others.end());
    Survey(windows, kTarget);
    Target().enabled = false;
    const SendResult result = SendCtrlZ();
    EXPECT_FALSE(result.delivered);
    EXPECT_EQ(result.stop, c.stop);
    EXPECT_FALSE(result.uncertain);
    for (const auto& name : NamesAfter(Desk(), "IsWindowEnabled"))
        EXPECT_TRUE(name == "EnumWindows" || name == "GetWindowThreadProcessId" || name == "IsWindowVisible" ||
                    name == "IsWindowEnabled" || name == "GetWindowOwnerLong")
            << name << " after the target was found disabled";
    EXPECT_EQ(Desk().Count("EnumWindows"), 1);
    EXPECT_EQ(Desk().Count("SendInput"), 0);
}

const HWND kDialog = H(0x2A0300);
const HWND kBox = H(0x2A0304);

INSTANTIATE_TEST_SUITE_P(
    Owners, DisabledTarget,
    ::testing::Values(
        DisabledCase{"NoOtherWindow", {}, SendStop::Disabled},
        DisabledCase{"DialogOwnedByIt", {{kDialog, kTargetPid, L"dialog", OwnedBy(kTarget)}}, SendStop::Blocked},
        DisabledCase{"HiddenDialog", {{kDialog, kTargetPid, L"dialog", OwnedBy(kTarget), false}}, SendStop::Disabled},
        DisabledCase{"DisabledDialog",
                     {{kDialog, kTargetPid, L"dialog", OwnedBy(kTarget), true, false, false}},
                     SendStop::Disabled},
        // Another program's window that names the target its owner is no dialog of its own.
        DisabledCase{"WindowOfAnotherProgramOwnedByIt", {{kDialog, 77, L"dialog", OwnedBy(kTarget)}},
                     SendStop::Disabled},
        DisabledCase{"UnownedWindowOfItsProgram", {{kDialog, kTargetPid, L"other"}}, SendStop::Disabled},
        DisabledCase{"WindowOwnedByAnotherWindow", {{kDialog, kTargetPid, L"dialog", OwnedBy(H(0x30016))}},
                     SendStop::Disabled},
        // A message box of the dialog: the dialog is disabled while the box is open.
        DisabledCase{"MessageBoxOfItsDialog",
                     {{kDialog, kTargetPid, L"dialog", OwnedBy(kTarget), true, false, false},
                      {kBox, kTargetPid, L"box", OwnedBy(kDialog)}},
                     SendStop::Blocked},
        // Two windows naming each other their owner: the search ends.
        DisabledCase{"OwnerLoop",
                     {{kDialog, kTargetPid, L"a", OwnedBy(kBox)}, {kBox, kTargetPid, L"b", OwnedBy(kDialog)}},
                     SendStop::Disabled}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a thread that stops answering ---------------------------------------------------------------

struct AnswerCase {
    const char* name;
    int answeredSends;  // sent messages the target answers before it stops; -1: it does not stop
    BOOL setForegroundResult;
    int foregroundArrivesAfter;
    int settledAfter;
    bool closesWhileAsked;  // the window is gone by the time the first failed ask ends
    SendStop stop;
    bool shown;  // SetForegroundWindow was called on the target
    int asked;   // WM_NULLs sent to the target
    std::vector<std::string> tail;  // the last calls
    friend void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }
};

class StopsAnswering : public ScriptedSender, public ::testing::WithParamInterface<AnswerCase> {};

// A wait that fails asks the target's thread before it says what it saw; a thread that does not
// answer already is left alone before anything could block on it. A failed ask then looks
// whether the window is still there: a window that closes while its thread is asked fails the
// ask as a hung one does, but with the window gone that is a closed window, wherever the ask stood.
TEST_P(StopsAnswering, IsReportedAsNotRespondingWhereverTheDeliveryStands) {
    const auto& c = GetParam();
    SurveyTarget();
    Desk().answeredSends = c.answeredSends;
    Desk().setForegroundResult = c.setForegroundResult;
    Desk().foregroundArrivesAfter = c.foregroundArrivesAfter;
    Desk().settledAfter = c.settledAfter;
    bool failed = false;
    bool closed = false;
    Desk().onCall = [&](const std::string& call) {
        if (!c.closesWhileAsked || closed) return;
        if (failed) {
            // The first call after the failed ask sees the window gone.
            closed = true;
            CloseTarget();
        } else if (call == "SendMessageTimeoutW" && Desk().answeredSends == 0) {
            failed = true;
        }
    };
    const SendResult result = SendCtrlZ();
    EXPECT_EQ(closed, c.closesWhileAsked);
    EXPECT_FALSE(result.delivered);
    EXPECT_EQ(result.stop, c.stop);
    EXPECT_FALSE(result.uncertain);
    EXPECT_EQ(Desk().Count("SendInput"), 0);
    EXPECT_EQ(CallsTo("SetForegroundWindow", kTarget), c.shown ? 1 : 0);
    EXPECT_EQ(CallsTo("SendMessageTimeoutW", kTarget), c.asked);
    const auto names = Desk().Names();
    ASSERT_GE(names.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - c.tail.size(), names.end()), c.tail);
}

// A failed ask is ten half-second asks, each followed by a look at our queue (due each time).
const std::vector<std::string> kAskFailed = {"SendMessageTimeoutW", "IsWindow", "GetTickCount64", "TakeSentMessages",
                                             "GetTickCount64"};
const std::vector<std::string> kAskFailedThenBack = {"SendMessageTimeoutW", "IsWindow",         "GetTickCount64",
                                                     "TakeSentMessages",    "GetTickCount64",   "ShowWindow",
                                                     "SetForegroundWindow"};
const std::vector<std::string> kClosedAsked = {"SendMessageTimeoutW", "IsWindow"};
const std::vector<std::string> kClosedAskedThenBack = {"SendMessageTimeoutW", "IsWindow", "ShowWindow",
                                                       "SetForegroundWindow"};

INSTANTIATE_TEST_SUITE_P(
    Points, StopsAnswering,
    ::testing::Values(
        AnswerCase{"BeforeTheClick", 0, TRUE, 0, 0, false, SendStop::NotResponding, false, 10, kAskFailed},
        AnswerCase{"ForegroundRefused", 1, FALSE, 0, 0, false, SendStop::NotResponding, true, 11, kAskFailedThenBack},
        // The first ask, the wake, then the ask when the ready wait is up.
        AnswerCase{"NeverInFront", 1, TRUE, -1, 0, false, SendStop::NotResponding, true, 12, kAskFailedThenBack},
        AnswerCase{"InFrontButNeverPaints", 1, TRUE, 0, -1, false, SendStop::NotResponding, true, 12,
                   kAskFailedThenBack},
        // A thread that answers: the window just did not come to the front. Asked before, as it
        // comes to the front, and each half second from 0.5 to 3.5 s. Not in front: which window
        // is, and which its thread made active, in case its own program put it there.
        AnswerCase{"AnsweringRefused", -1, FALSE, 0, 0, false, SendStop::NotInFront, true, 2,
                   {"GetForegroundWindow", "GetGUIThreadInfo", "ShowWindow", "SetForegroundWindow"}},
        AnswerCase{"AnsweringNeverInFront", -1, TRUE, -1, 0, false, SendStop::NotInFront, true, 9,
                   {"GetTickCount64", "GetForegroundWindow", "GetGUIThreadInfo", "ShowWindow", "SetForegroundWindow"}},
        // Closed while asked: the ask ends with its first half second. In the ready wait the
        // failed ask is the wake, and the window is gone before the next: that one fails at once.
        AnswerCase{"ClosedWhileAskedBeforeTheClick", 0, TRUE, 0, 0, true, SendStop::WindowGone, false, 1, kClosedAsked},
        AnswerCase{"ClosedWhileAskedForegroundRefused", 1, FALSE, 0, 0, true, SendStop::WindowGone, true, 2,
                   kClosedAskedThenBack},
        AnswerCase{"ClosedWhileAskedNeverInFront", 1, TRUE, -1, 0, true, SendStop::WindowGone, true, 3,
                   {"SendMessageTimeoutW", "ShowWindow", "SetForegroundWindow"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the system refusing the keys ----------------------------------------------------------------

struct RefuseCase {
    int record;       // the SendInput call (1 to 4) that inserts nothing
    bool forGood;     // every call from it on inserts nothing
    std::vector<INPUT> asked;     // every record handed to SendInput
    std::vector<INPUT> inserted;  // those that went in
    bool delivered;   // its thread had read the Z press before the refusal
    int releases;     // the releases handed over after the refused record
    friend void PrintTo(const RefuseCase& c, std::ostream* out) {
        *out << "record " << c.record << (c.forGood ? " on" : " once");
    }
};

class RefusedInput : public ScriptedSender, public ::testing::WithParamInterface<RefuseCase> {};

// The run stops, and the delivery counts only when its Z press had been read; after the refusal
// only the releases of keys that went in down follow (a refused release is asked again), and
// nothing waits for the target but a Z that went down, to be read before them.
TEST_P(RefusedInput, StopsTheRunWithOnlyTheReleasesOfWhatWentIn) {
    const auto& c = GetParam();
    SurveyTarget();
    int call = 0;
    Desk().refuseInput = [&](const INPUT&) {
        ++call;
        return call == c.record || (c.forGood && call > c.record);
    };
    const SendResult result = SendCtrlZ();
    EXPECT_EQ(result.delivered, c.delivered);
    EXPECT_EQ(result.stop, SendStop::InputRefused);
    EXPECT_FALSE(result.uncertain);
    ExpectRecords(scripted::Records(), c.asked);
    ExpectRecords(Desk().inserted, c.inserted);
    // After the layout's Z: the records up to the refused one with their checks, the releases, the
    // hand-back.
    const auto calls = Calls();
    const auto layout = std::find_if(calls.begin(), calls.end(), [](const Expected& e) { return e.name == "VkKeyScanW"; });
    ASSERT_NE(layout, calls.end());
    const Steps expected = Times(c.record - 1, step::Record() + step::Taken(0)) + step::Record() +
                           Times(c.record == 3, step::ZRead()) + Times(c.releases, step::Release()) + step::HandBack();
    EXPECT_EQ(::testing::PrintToString(Steps(layout + 1, calls.end())), ::testing::PrintToString(expected))
        << "more than the records and the hand-back after the refusal";
    // The one before the keys, one for each record that went in, and the Z's before its release.
    EXPECT_EQ(Desk().Count("InvalidateRect"), c.record + (c.record == 3 ? 1 : 0));
    EXPECT_EQ(Desk().calls.back().name, "SetForegroundWindow");
    EXPECT_EQ(ShortRunText(0, 1, L"t", result), L"0 of 1 Ctrl+Z reached the window \"t\".\n\nWindows refused the keys.");
}

const INPUT kCtrlDown = Key(VK_LCONTROL, 0), kZDown = Key(0x5A, 0), kZUp = Key(0x5A, KEYEVENTF_KEYUP),
            kCtrlUp = Key(VK_LCONTROL, KEYEVENTF_KEYUP);

INSTANTIATE_TEST_SUITE_P(
    Records, RefusedInput,
    ::testing::Values(RefuseCase{1, false, {kCtrlDown}, {}, false, 0},
                      RefuseCase{2, false, {kCtrlDown, kZDown, kCtrlUp}, {kCtrlDown, kCtrlUp}, false, 1},
                      RefuseCase{3, false, {kCtrlDown, kZDown, kZUp, kZUp, kCtrlUp}, {kCtrlDown, kZDown, kZUp, kCtrlUp}, true, 2},
                      RefuseCase{4, false, {kCtrlDown, kZDown, kZUp, kCtrlUp, kCtrlUp}, {kCtrlDown, kZDown, kZUp, kCtrlUp}, true, 1},
                      // Input blocked for good: the releases are refused too, and nothing more is tried.
                      RefuseCase{2, true, {kCtrlDown, kZDown, kCtrlUp}, {kCtrlDown}, false, 1},
                      RefuseCase{3, true, {kCtrlDown, kZDown, kZUp, kZUp, kCtrlUp}, {kCtrlDown, kZDown}, true, 2}));

// The run takes the messages sent to its windows, so that the system never calls it hung: a click
// of the button sent by another program starts no second run, and a close waits for the run's end.
TEST_F(ScriptedSender, SentMessagesTakenDuringTheRunStartNoRunAndCloseNothing) {
    SurveyTarget();
    const HWND form = Form1->Handle();
    int sent = 0;
    bool closedDuringTheRun = false;
    Desk().onCall = [&](const std::string& call) {
        if (call != "WaitTakingSentMessages") return;
        if (++sent == 2) SendMessageW(Form1->Button1->Handle(), BM_CLICK, 0, 0);
        if (sent == 3) SendMessageW(form, WM_CLOSE, 0, 0);
        if (sent > 3) closedDuringTheRun |= !IsWindow(form);
    };
    Form1->SpinEdit1->SetText(L"3");
    Form1->Button1Click(nullptr);
    EXPECT_EQ(sent, 6);  // in each delivery's two pauses
    EXPECT_EQ(Desk().Count("SendInput"), 12) << "the sent click made a run of its own";
    EXPECT_FALSE(closedDuringTheRun);
    EXPECT_TRUE(IsWindow(form));
    // The close comes once the run is over.
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, form, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    // And the button runs again afterwards.
    Form1->Button1Click(nullptr);
    EXPECT_EQ(Desk().Count("SendInput"), 24);
}

// Clicks and keys that reached the program's own windows while the loop ran are thrown away, so
// that they neither start another run nor answer the report; other messages stay.
TEST_F(ScriptedSender, InputQueuedDuringTheRunIsDiscardedWhenItEnds) {
    SurveyTarget();
    const HWND button = Form1->Button1->Handle();
    int posted = 0;
    Desk().afterInput = [&](const INPUT&) {
        if (posted++) return;
        PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        PostMessageW(Form1->Handle(), WM_KEYDOWN, VK_SPACE, 1);
        PostMessageW(Form1->Handle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
        PostMessageW(Form1->Handle(), WM_APP, 7, 0);
    };
    Form1->SpinEdit1->SetText(L"3");
    Form1->Button1Click(nullptr);
    EXPECT_EQ(Desk().Count("SendInput"), 12);
    MSG msg;
    std::vector<UINT> left;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_TIMER && msg.message != WM_PAINT) left.push_back(msg.message);
    EXPECT_EQ(left, std::vector<UINT>{WM_APP});
}

} // namespace

namespace {

// A run longer than half a second looks at the queue once each half second of the clock, after
// the pause that crosses it: twenty deliveries of 75 ms each (50 before, 25 after the keys, read
// at once) cross 500 ms in the seventh's first pause (450 to 500), 1000 ms in the fourteenth's
// (975 to 1025) and 1500 ms in the twentieth's last (1475 to 1500).
TEST_F(ScriptedSender, LooksAtTheQueueOnceEachHalfSecondOfTheRun) {
    SurveyTarget();
    Form1->SpinEdit1->SetText(L"20");
    Form1->Button1Click(nullptr);
    ASSERT_EQ(Desk().Count("SendInput"), 80);
    // Each look as (delivery, the pause before it).
    std::vector<std::pair<int, long long>> looks;
    int delivery = 0;
    long long lastPause = 0;
    for (const auto& call : Desk().calls) {
        if (call.name == "WaitTakingSentMessages") {
            lastPause = call.args[0];
            if (lastPause == 50) ++delivery;
        }
        if (call.name == "TakeSentMessages") looks.emplace_back(delivery, lastPause);
    }
    EXPECT_EQ(looks, (std::vector<std::pair<int, long long>>{{7, 50}, {14, 50}, {20, 25}}));
}

// Time spent outside the pauses counts too. A target that takes 140 ms to answer each ask makes a
// delivery 355 ms long, 75 of them in pauses: 50 ms, the 140 ms ask, the wake's 140 ms ask, the
// keys read at once, then 25 ms. No pause then holds a multiple of 500 ms (delivery k has them at
// 355k to 355k+50 and 355k+330 to 355k+355: ..., 355-405, 685-710, 710-760, 1040-1065, ...), so a
// look made only when one falls inside a pause is never made. Counted from the click at 0, a half
// second has turned by the end of the pauses ending at 710, 1065, 1775 and 2130.
TEST_F(ScriptedSender, LooksAtTheQueueWhenHalfASecondTurnedOutsideThePauses) {
    SurveyTarget();
    Target().answerDelayMs = 140;
    std::vector<ULONGLONG> at;
    Desk().onCall = [&](const std::string& call) {
        if (call == "TakeSentMessages") at.push_back(Desk().now);
    };
    Form1->SpinEdit1->SetText(L"6");
    Form1->Button1Click(nullptr);
    ASSERT_EQ(Desk().Count("SendInput"), 24);
    EXPECT_EQ(Desk().now, 2130u);
    EXPECT_EQ(at, (std::vector<ULONGLONG>{710, 1065, 1775, 2130}));
}

// An ask of the target lasts up to the system's 5 s, as long as we would be hung for: it is made in
// half-second asks with a look at our queue after each. A target silent from the first ask (at 50
// ms, after the first pause) is asked to 5050; one silent from the wake at 50 (after the answered
// first ask), whose 150 ms end at 200, is polled until the ready wait's 650 ms are up at 700, then
// asked to 5700. The polls look at 500, as their pause crosses it.
struct AskCase {
    const char* name;
    int answeredSends;
    std::vector<ULONGLONG> looks;
    friend void PrintTo(const AskCase& c, std::ostream* out) { *out << c.name; }
};

class FiveSecondAsk : public ScriptedSender, public ::testing::WithParamInterface<AskCase> {};

TEST_P(FiveSecondAsk, LooksAtOurQueueEachHalfSecondWhileItLasts) {
    const auto& c = GetParam();
    SurveyTarget();
    Desk().answeredSends = c.answeredSends;
    Desk().foregroundArrivesAfter = -1;
    std::vector<ULONGLONG> at;
    Desk().onCall = [&](const std::string& call) {
        if (call == "TakeSentMessages") at.push_back(Desk().now);
    };
    EXPECT_EQ(SendCtrlZ().stop, SendStop::NotResponding);
    EXPECT_EQ(at, c.looks);
}

INSTANTIATE_TEST_SUITE_P(
    Asks, FiveSecondAsk,
    ::testing::Values(AskCase{"BeforeTheClick", 0, {550, 1050, 1550, 2050, 2550, 3050, 3550, 4050, 4550, 5050}},
                      AskCase{"InTheReadyWait", 1, {500, 1200, 1700, 2200, 2700, 3200, 3700, 4200, 4700, 5200, 5700}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
