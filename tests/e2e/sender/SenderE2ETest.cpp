// The sender on the real desktop under Wine: the program's own form, listed by the real survey,
// sends through Button1Click to a KeyRecorder in another process while a second recorder, a
// decoy of a third process, stands open beside it.
#include "Deliveries.h"
#include "RealForm.h"
#include "BuildWidth.h"
#include "Survey.h"
#include "uMain.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

using namespace vcl;
using recorder::KeyMessage;
using recorder::Recorder;

namespace {

// Takes the keyboard messages that reached our own thread out of its queue.
int OwnKeyMessages() {
    int n = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) ++n;
    return n;
}

// Every window that held the foreground while `during` ran, in order, with the process it
// belonged to then, looked at each millisecond from a second thread.
struct InFront {
    HWND window;
    DWORD pid;
};
std::vector<InFront> ForegroundTrail(const std::function<void()>& during) {
    std::vector<InFront> trail;
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done) {
            InFront now{GetForegroundWindow(), 0};
            if (now.window) GetWindowThreadProcessId(now.window, &now.pid);
            if (trail.empty() || trail.back().window != now.window) trail.push_back(now);
            Sleep(1);
        }
    });
    during();
    done = true;
    watcher.join();
    return trail;
}

std::string Describe(const std::vector<KeyMessage>& messages) {
    std::string text;
    for (const auto& m : messages) {
        char line[96];
        std::snprintf(line, sizeof line, "%s %02X %08X %s%s\n", m.message.c_str(), m.code, m.lParam,
                      m.window.c_str(), m.ctrl ? " ctrl" : "");
        text += line;
    }
    return text.empty() ? "(nothing)" : text;
}

class SenderOnDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // As the program block does: the form is the application's main window, so activation
        // that reaches the application window is handed on to it.
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        if (!Form1) Application->CreateForm(Form1);
    }

    void SetUp() override {
        target_ = std::make_unique<Recorder>(L"Zedtap e2e target", /*withEdit=*/true, 40, 660);
        decoy_ = std::make_unique<Recorder>(L"Zedtap e2e decoy", /*withEdit=*/true, 440, 660);
        ASSERT_NE(target_->window(), nullptr);
        ASSERT_NE(decoy_->window(), nullptr);
        ASSERT_NE(target_->pid(), decoy_->pid());

        ShowWindow(Form1->Handle(), SW_SHOW);
        ASSERT_TRUE(recorder::BringForward(Form1->Handle())) << "the form never stayed the foreground window";

        RefreshWindowList();
        TListItem* row = RowOf(target_->window());
        ASSERT_NE(row, nullptr) << "the survey did not list the target";
        ASSERT_EQ((*row->SubItems)[2], std::to_wstring(target_->pid()));
        ASSERT_NE(RowOf(decoy_->window()), nullptr);
        row->SetSelected(true);
        ASSERT_EQ(Form1->ListView1->Selected(), row);
        recorder::PumpUntil([] { return true; });
    }

    void TearDown() override {
        target_.reset();
        decoy_.reset();
    }

    static TListItem* RowOf(HWND window) {
        auto* items = Form1->ListView1->Items;
        for (int i = 0; i < items->Count(); ++i)
            if ((*items->Item(i)->SubItems)[1] == buildwidth::WindowHandleText(window)) return items->Item(i);
        return nullptr;
    }

    void Click(int count) {
        Form1->SpinEdit1->SetText(std::to_wstring(count));
        Form1->Button1Click(nullptr);
    }

    // Waits until the recorder has taken `count` keyboard messages, then until its queue has
    // nothing more for it; what it recorded by then.
    static std::vector<KeyMessage> Settled(Recorder& r, size_t count) {
        recorder::WaitFor([&] { return r.Messages().size() >= count; }, 5000);
        WaitForInputIdle(r.process(), 2000);
        return r.Messages();
    }

    std::unique_ptr<Recorder> target_;
    std::unique_ptr<Recorder> decoy_;
    realform::BoxWatcher boxes_;  // answers a report of a run that fell short
};

class Deliveries : public SenderOnDesktop, public ::testing::WithParamInterface<int> {};

TEST_P(Deliveries, TargetGetsExactlyNCtrlZAndNothingElseGetsAnyKey) {
    const int n = GetParam();
    Click(n);
    const HWND foreground = GetForegroundWindow();
    EXPECT_EQ(foreground, Form1->Handle()) << "the foreground after the click is not the form";
    EXPECT_EQ(OwnKeyMessages(), 0) << "keys reached the sending program itself";

    // Each delivery: Ctrl down, Z down, the Ctrl+Z character, Z up, Ctrl up; into the focused edit.
    std::vector<std::pair<std::string, unsigned>> one = {
        {"WM_KEYDOWN", VK_CONTROL}, {"WM_KEYDOWN", 'Z'}, {"WM_CHAR", 0x1A}, {"WM_KEYUP", 'Z'}, {"WM_KEYUP", VK_CONTROL}};
    std::vector<std::pair<std::string, unsigned>> expected;
    for (int i = 0; i < n; ++i) expected.insert(expected.end(), one.begin(), one.end());

    auto got = Settled(*target_, expected.size());
    std::vector<std::pair<std::string, unsigned>> seen;
    for (const auto& m : got) seen.push_back({m.message, m.code});
    EXPECT_EQ(seen, expected) << Describe(got);
    for (const auto& m : got) EXPECT_EQ(m.window, "edit") << Describe(got);

    auto decoy = Settled(*decoy_, 0);
    EXPECT_TRUE(decoy.empty()) << Describe(decoy);
    EXPECT_EQ(boxes_.Count(), 0u) << "a run that delivered everything reported";
}

INSTANTIATE_TEST_SUITE_P(Counts, Deliveries, ::testing::Values(1, 4));

// A stress run, not timed: with every processor kept busy by other processes, each of 500
// deliveries (each a run of its own) either reaches the target or says why it did not, and no
// key but the release of one pressed in the target reaches the decoy.
TEST_F(SenderOnDesktop, FiveHundredDeliveriesOnABusyMachineArriveOrAreReported) {
    constexpr int kDeliveries = 500;
    recorder::Tally tally;
    {
        recorder::Load load;
        ASSERT_EQ(load.running(), load.asked()) << "the spinners did not start";
        tally = recorder::DeliverMany(kDeliveries);
    }
    EXPECT_EQ(tally.delivered + tally.reported, kDeliveries) << "a delivery neither made nor reported";
    recorder::WaitFor([&] { return recorder::CtrlZReceived(*target_) >= tally.delivered; }, 10000);
    WaitForInputIdle(target_->process(), 2000);
    WaitForInputIdle(decoy_->process(), 2000);
    // A report that says "and perhaps one more" may be followed by that one arriving.
    const int received = recorder::CtrlZReceived(*target_);
    EXPECT_GE(received, tally.delivered) << tally.reported << " reported; the target's keys:\n"
                                         << Describe(target_->Messages());
    EXPECT_LE(received, tally.delivered + tally.uncertain)
        << tally.reported << " reported, " << tally.uncertain << " of them perhaps arrived; the target's keys:\n"
        << Describe(target_->Messages());
    EXPECT_EQ(recorder::KeysBesidesReleases(*decoy_), 0) << Describe(decoy_->Messages());
    EXPECT_EQ(OwnKeyMessages(), 0) << "keys reached the sending program itself";
}

// Under Wine 10 a window shown again takes the X focus a moment later, and Wine's X driver then
// sets its key state to the X server's: keys pressed before that are released, and a Z still
// queued is read with Ctrl up. Before each delivery here the target is hidden or minimized.
TEST_F(SenderOnDesktop, TargetShownAgainReadsEveryZWithCtrlDown) {
    constexpr int kDeliveries = 16;
    for (int i = 0; i < kDeliveries; ++i) {
        const bool hide = i % 2 == 0;
        ShowWindow(target_->window(), hide ? SW_HIDE : SW_MINIMIZE);
        ASSERT_TRUE(recorder::WaitFor([&] {
            return hide ? !IsWindowVisible(target_->window()) : IsIconic(target_->window()) != 0;
        }));
        recorder::BringForward(Form1->Handle());
        Click(1);
    }
    EXPECT_EQ(boxes_.Count(), 0u) << "a run that should have delivered reported";
    auto got = Settled(*target_, size_t(5 * kDeliveries));
    EXPECT_EQ(recorder::CtrlZReceived(*target_), kDeliveries);
    int plain = 0, downs = 0, ups = 0;
    for (const auto& m : got) {
        if (m.message == "WM_KEYDOWN" && m.code == 'Z' && !m.ctrl) ++plain;
        if (m.code == VK_CONTROL) ++(m.message == "WM_KEYDOWN" ? downs : ups);
    }
    EXPECT_EQ(plain, 0) << Describe(got);
    EXPECT_EQ(downs, kDeliveries);
    EXPECT_EQ(ups, kDeliveries) << "a Ctrl release that was not sent";
}

// A program that stalls for 8 s as it is restored or shown again, as one that reloads its content
// there does: past the system's 5 s that is a thread that stopped responding, and the run stops
// so, with no key sent, rather than wait on it. Our window answers other programs throughout.
TEST_F(SenderOnDesktop, TargetStallingAsItIsShownAgainStoppedResponding) {
    target_.reset();
    target_ = std::make_unique<Recorder>(L"Zedtap e2e stalls", /*withEdit=*/true, 40, 660, L"stall-on-show=8000");
    ASSERT_NE(target_->window(), nullptr);
    RefreshWindowList();
    TListItem* row = RowOf(target_->window());
    ASSERT_NE(row, nullptr);
    row->SetSelected(true);
    const HWND form = Form1->Handle();
    for (const int command : {SW_MINIMIZE, SW_HIDE}) {
        SCOPED_TRACE(command == SW_MINIMIZE ? "minimized" : "hidden");
        const int stallsBefore = target_->Lines("stalled");
        ShowWindow(target_->window(), command);
        recorder::BringForward(form);
        // Asked from another thread every 200 ms while the run goes on: each must be answered
        // within 2 s.
        std::atomic<bool> done{false}, finished{false};
        std::atomic<int> asked{0}, unanswered{0};
        std::thread asker([&] {
            while (!done) {
                DWORD_PTR result = 0;
                ++asked;
                if (!SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result)) ++unanswered;
                Sleep(200);
            }
            finished = true;
        });
        const size_t boxesBefore = boxes_.Count();
        Click(2);
        done = true;
        // An ask still on its way is answered here, not left to wait on the join.
        recorder::PumpUntil([&] { return finished.load(); });
        asker.join();
        EXPECT_GT(asked.load(), 5);
        EXPECT_EQ(unanswered.load(), 0) << "of " << asked.load() << " asks during the run";
        EXPECT_EQ(target_->Lines("stall"), stallsBefore + 1) << "the run ended before the target's thread stalled";
        EXPECT_EQ(target_->Lines("stalled"), stallsBefore) << "the run waited for the stall to end";
        ASSERT_TRUE(recorder::WaitFor([&] { return boxes_.Count() > boxesBefore; }, 5000));
        EXPECT_EQ(boxes_.Boxes().back().text, L"0 of 2 Ctrl+Z reached the window \"Zedtap e2e stalls\".\n\n"
                                              L"The window stopped responding.");
        // Once the stall is over nothing arrives either: no key was sent.
        ASSERT_TRUE(recorder::WaitFor([&] { return target_->Lines("stalled") > stallsBefore; }, 15000));
        auto got = Settled(*target_, 0);
        EXPECT_TRUE(got.empty()) << Describe(got);
        recorder::WaitFor([&] { return IsWindowVisible(target_->window()) && !IsIconic(target_->window()); }, 5000);
    }
    EXPECT_EQ(OwnKeyMessages(), 0) << "keys reached the sending program itself";
}

TEST_F(SenderOnDesktop, TargetClosedBeforeTheClickGivesNoKeysToAnyone) {
    ASSERT_TRUE(target_->Close());
    ASSERT_FALSE(IsWindow(target_->window()));
    // Wine may hand the foreground to the desktop window when the target closes, as a user's
    // click on the form would not.
    ASSERT_TRUE(recorder::BringForward(Form1->Handle())) << "the form never stayed the foreground window";
    const std::vector<InFront> trail = ForegroundTrail([&] { Click(3); });
    EXPECT_EQ(OwnKeyMessages(), 0) << "keys reached the sending program itself";
    auto decoy = Settled(*decoy_, 0);
    EXPECT_TRUE(decoy.empty()) << Describe(decoy);
    auto target = target_->Messages();
    EXPECT_TRUE(target.empty()) << Describe(target);
    // The sender moved the foreground nowhere: only our own form and its report were in front.
    // When the report closes, Wine's X11 driver may give the foreground to the desktop window
    // (the X focus fell back to the root before the form took it), which no sender call does.
    for (const InFront& seen : trail)
        EXPECT_TRUE(!seen.window || seen.pid == GetCurrentProcessId() || seen.window == GetDesktopWindow())
            << "window " << reinterpret_cast<std::uintptr_t>(seen.window) << " of process " << seen.pid
            << " was in front";
    // The click's one report: nothing of 3 reached it, and why.
    ASSERT_TRUE(recorder::WaitFor([&] { return boxes_.Count() > 0; }, 2000));
    auto boxes = boxes_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"0 of 3 Ctrl+Z reached the window \"Zedtap e2e target\".\n\n"
                             L"The window was closed, or its handle now names another program's window.");
    EXPECT_EQ(boxes[0].caption, Application->Title);
}

} // namespace
