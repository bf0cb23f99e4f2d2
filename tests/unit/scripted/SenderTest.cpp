// The Ctrl-Z sender against a scripted desktop: which calls one delivery makes and in what order,
// the keyboard records it injects, when it gives up, and how many deliveries a click makes.
//
// One delivery, in full (target T of process P, the sender's own window W):
//   IsWindow(T)  GetWindowThreadProcessId(T)        the row still names a window of P
//   Sleep(50)
//   IsHungAppWindow(T)                              right before the calls that could block on it
//   ShowWindow(T, SW_SHOW)  SetForegroundWindow(T)
//   GetTickCount64  GetForegroundWindow             then Sleep(5) and again, until T or 500 ms
//   VkKeyScanW('Z')  SendInput(4, batch, sizeof(INPUT))  Sleep(25)
//   ShowWindow(W, SW_SHOW)  SetForegroundWindow(W)  W asked of the application twice
#include "Sender.h"
#include "BuildWidth.h"
#include "ScriptedForm.h"
#include "Survey.h"
#include "uMain.h"
#include <gtest/gtest.h>
#include <cstring>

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
    int CallsTo(const std::string& name, HWND window) {
        int n = 0;
        for (const auto& c : Desk().calls)
            if (c.name == name && !c.args.empty() && c.args[0] == Num(window)) ++n;
        return n;
    }
};

// ---- the order of one delivery -------------------------------------------------------------

struct SequenceCase {
    const char* name;
    int foregroundArrivesAfter;
    BOOL showOwnWindowResult;
    friend void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }
};

class DeliverySequence : public ScriptedSender, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(DeliverySequence, MakesExactlyTheseCallsInThisOrder) {
    const auto& c = GetParam();
    SurveyTarget();
    Desk().foregroundArrivesAfter = c.foregroundArrivesAfter;
    Desk().showOwnWindowResult = c.showOwnWindowResult;
    const long long own = Num(Application->ActiveFormHandle());
    const long long t = Num(kTarget);

    SendCtrlZ();

    std::vector<Expected> expected = {{"IsWindow", {t}},
                                      {"GetWindowThreadProcessId", {t}},
                                      {"Sleep", {50}},
                                      {"IsHungAppWindow", {t}},
                                      {"ShowWindow", {t, SW_SHOW}},
                                      {"SetForegroundWindow", {t}},
                                      {"GetTickCount64", {}},
                                      {"GetForegroundWindow", {}}};
    for (int i = 0; i < c.foregroundArrivesAfter; ++i) {
        expected.push_back({"GetTickCount64", {}});
        expected.push_back({"Sleep", {5}});
        expected.push_back({"GetForegroundWindow", {}});
    }
    expected.push_back({"VkKeyScanW", {90}});
    expected.push_back({"SendInput", {4, static_cast<long long>(sizeof(INPUT))}});
    expected.push_back({"Sleep", {25}});
    expected.push_back({"ShowWindow", {own, SW_SHOW}});
    if (c.showOwnWindowResult) expected.push_back({"SetForegroundWindow", {own}});
    ExpectCalls(expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeliverySequence,
                         ::testing::Values(SequenceCase{"ForegroundAtOnce", 0, TRUE},
                                           SequenceCase{"ForegroundAfterThreePolls", 3, TRUE},
                                           SequenceCase{"OwnWindowWasHidden", 0, FALSE}),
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
    SendCtrlZ();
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
void ExpectBatch(const std::vector<INPUT>& batch, WORD z) {
    const INPUT expected[4] = {Key(VK_LCONTROL, 0), Key(z, 0), Key(z, KEYEVENTF_KEYUP),
                               Key(VK_LCONTROL, KEYEVENTF_KEYUP)};
    ASSERT_EQ(batch.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        EXPECT_EQ(batch[i].type, DWORD(INPUT_KEYBOARD));
        EXPECT_EQ(batch[i].ki.wVk, expected[i].ki.wVk);
        EXPECT_EQ(batch[i].ki.wScan, 0);
        EXPECT_EQ(batch[i].ki.dwFlags, expected[i].ki.dwFlags);
        EXPECT_EQ(batch[i].ki.time, 0u);
        EXPECT_EQ(batch[i].ki.dwExtraInfo, 0u);
        EXPECT_EQ(std::memcmp(&batch[i], &expected[i], sizeof(INPUT)), 0);
    }
}

struct LayoutCase {
    const char* name;
    SHORT vkKeyScan;
    WORD z;
    friend void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }
};

class Batch : public ScriptedSender, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Batch, PressesAndReleasesLeftCtrlAndTheZKey) {
    SurveyTarget();
    Desk().vkKeyScan = [v = GetParam().vkKeyScan] { return v; };
    SendCtrlZ();
    ASSERT_EQ(Desk().batches.size(), 1u);
    ExpectBatch(Desk().batches[0], GetParam().z);
    EXPECT_EQ(Desk().batchSizes, std::vector<int>{buildwidth::k64 ? 40 : 28});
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
    ASSERT_EQ(Desk().batches.size(), 2u);
    ExpectBatch(Desk().batches[0], 0x5A);
    ExpectBatch(Desk().batches[1], 0xBA);
    EXPECT_EQ(Desk().Count("VkKeyScanW"), 2);
}

// ---- when a delivery ends early ----------------------------------------------------------------

TEST_F(ScriptedSender, HiddenTargetIsShownAndGetsTheKeysInTheFirstDelivery) {
    SurveyTarget(/*visible=*/false);
    SendCtrlZ();
    EXPECT_EQ(CallsTo("ShowWindow", kTarget), 1);
    EXPECT_TRUE(Desk().FindWindow(kTarget)->visible);
    EXPECT_EQ(Desk().batches.size(), 1u);
    EXPECT_EQ(Desk().calls.back().name, "SetForegroundWindow");
}

TEST_F(ScriptedSender, RefusedForegroundEndsWithoutInputOrHandBack) {
    SurveyTarget();
    Desk().setForegroundResult = FALSE;
    SendCtrlZ();
    SendCtrlZ();  // the next delivery tries again, and ends the same way
    EXPECT_EQ(CallsTo("SetForegroundWindow", kTarget), 2);
    EXPECT_EQ(Desk().Count("SetForegroundWindow"), 2);
    EXPECT_EQ(Desk().Count("ShowWindow"), 2);
    EXPECT_EQ(Desk().Count("GetForegroundWindow"), 0);
    EXPECT_EQ(Desk().Count("VkKeyScanW"), 0);
    EXPECT_EQ(Desk().Count("SendInput"), 0);
    EXPECT_EQ(Desk().calls.back().name, "SetForegroundWindow");
}

struct WaitCase {
    int foregroundArrivesAfter;
    bool injects;
    friend void PrintTo(const WaitCase& c, std::ostream* out) {
        *out << "foreground after " << c.foregroundArrivesAfter << " polls";
    }
};

class ForegroundWait : public ScriptedSender, public ::testing::WithParamInterface<WaitCase> {};

// Polls every 5 ms and injects only once the target is foreground; after 500 ms it gives up,
// without input and without taking the foreground back.
TEST_P(ForegroundWait, InjectsOnlyOnceTheTargetIsForegroundWithin500Ms) {
    const auto& c = GetParam();
    SurveyTarget();
    Desk().foregroundArrivesAfter = c.foregroundArrivesAfter;
    SendCtrlZ();
    EXPECT_EQ(Desk().Count("SendInput"), c.injects ? 1 : 0);
    EXPECT_EQ(Desk().Count("SetForegroundWindow"), c.injects ? 2 : 1);
    EXPECT_EQ(CallsTo("ShowWindow", kTarget), 1);
    EXPECT_EQ(Desk().Count("ShowWindow"), c.injects ? 2 : 1);
    int polls = c.foregroundArrivesAfter < 0 ? 100 : std::min(c.foregroundArrivesAfter, 100);
    EXPECT_EQ(Desk().Count("GetForegroundWindow"), polls + 1);
    long long waited = 0;
    for (const auto& call : Desk().calls)
        if (call.name == "Sleep" && call.args[0] == 5) waited += 5;
    EXPECT_EQ(waited, 5 * polls);
    EXPECT_LE(waited, 500);
}

INSTANTIATE_TEST_SUITE_P(Arrivals, ForegroundWait,
                         ::testing::Values(WaitCase{0, true}, WaitCase{1, true}, WaitCase{100, true},
                                           WaitCase{101, false}, WaitCase{-1, false}));

struct GoneCase {
    const char* name;
    std::function<void(scripted::Script&)> change;  // what happens to the target after the survey
    std::vector<std::string> calls;                 // the whole delivery
    friend void PrintTo(const GoneCase& c, std::ostream* out) { *out << c.name; }
};

class TargetNotThere : public ScriptedSender, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(TargetNotThere, EndsBeforeShowingFocusingOrInjecting) {
    SurveyTarget();
    GetParam().change(Desk());
    SendCtrlZ();
    EXPECT_EQ(Desk().Names(), GetParam().calls);
    EXPECT_EQ(Desk().Count("ShowWindow"), 0);
    EXPECT_EQ(Desk().Count("SetForegroundWindow"), 0);
    EXPECT_EQ(Desk().Count("SendInput"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetNotThere,
    ::testing::Values(
        GoneCase{"Closed",
                 [](scripted::Script& d) { std::erase_if(d.windows, [](auto& w) { return w.handle == kTarget; }); },
                 {"IsWindow"}},
        // The handle now names a window of another program.
        GoneCase{"HandleReusedByAnotherProcess",
                 [](scripted::Script& d) {
                     for (auto& w : d.windows)
                         if (w.handle == kTarget) w.pid = kTargetPid + 1;
                 },
                 {"IsWindow", "GetWindowThreadProcessId"}},
        GoneCase{"NotResponding",
                 [](scripted::Script& d) {
                     for (auto& w : d.windows)
                         if (w.handle == kTarget) w.hung = true;
                 },
                 {"IsWindow", "GetWindowThreadProcessId", "Sleep", "IsHungAppWindow"}}),
    [](const auto& info) { return std::string(info.param.name); });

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
    for (const char* call : {"IsWindow", "IsHungAppWindow", "ShowWindow", "SetForegroundWindow"})
        EXPECT_EQ(CallsTo(call, window), 1) << call;
    EXPECT_EQ(Desk().batches.size(), 1u);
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

TEST_P(SendLoop, DeliversExactlyTheCountOnce) {
    SurveyTarget();
    Form1->SpinEdit1->SetText(GetParam().text);
    Form1->Button1Click(nullptr);
    EXPECT_EQ(Desk().Count("SendInput"), GetParam().deliveries);
    EXPECT_EQ(Desk().Count("IsWindow"), GetParam().deliveries);
}

INSTANTIATE_TEST_SUITE_P(Counts, SendLoop,
                         ::testing::Values(CountCase{L"-5", 0}, CountCase{L"0", 0}, CountCase{L"1", 1},
                                           CountCase{L"2", 2}, CountCase{L"99", 99},
                                           // No number in the box: the spin box's value is 1.
                                           CountCase{L"", 1}, CountCase{L"-", 1}));

} // namespace
