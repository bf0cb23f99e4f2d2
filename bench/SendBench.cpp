// What one delivery costs on the real desktop, and whether every one is accounted for: 500
// deliveries of Ctrl+Z from the program's own form to a KeyRecorder in another process while other
// processes, one for each processor, keep them all busy and a decoy recorder stands beside the
// target.
// The pauses alone take 75 ms a delivery; the rest is the show, the foreground change both ways
// and the wait for the target's thread to take it. Two baselines of the same run stand beside it:
// the pauses alone, and the same delivery with nothing checked.
#include "Deliveries.h"
#include "SendDesktop.h"
#include "BuildWidth.h"
#include "Survey.h"
#include "uMain.h"
#include <algorithm>
#include <cstdio>

using namespace vcl;
using namespace sendbench;

namespace {

constexpr int kDeliveries = 500;
constexpr int kBarePauses = 100;  // the baseline: the two pauses alone, under the same load
constexpr int kUnchecked = 100;   // and a delivery with nothing checked

// Where each delivery's time goes, from the moments the sender makes its desktop calls: the
// benchmark links a desktop of its own (SendDesktop.cpp), so the sender runs as it is.
struct Part {
    const char* name;
    Moment from, to;
};
// The parts in the order the sender goes through them.
const Part kParts[] = {
    {"50 ms pause", kSettle, kSettled},
    {"sent msgs, hung check, WM_NULL", kSettled, kAnswered},
    {"other checks and show", kAnswered, kShown},
    {"foreground call", kShown, kFrontCalled},
    {"wake (WM_NULL)", kFrontCalled, kWoken},
    {"polls for front and focus", kWoken, kFocused},
    {"paint check before keys", kFocused, kKeysStart},
    {"keys in, each read first", kKeysStart, kKeysEnd},
    {"wait for the last one read", kKeysEnd, kTaken},
    {"rest of the 25 ms pause", kTaken, kPaused},
    {"own window shown", kPaused, kHandBack},
    {"hand-back", kHandBack, kHandedBack},
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(p * double(v.size() - 1) + 0.5)];
}

void PrintParts() {
    std::printf("  the parts of a delivery, ms (median, 90th percentile, worst, over the deliveries made whole):\n");
    double medianSum = 0;
    for (const Part& part : kParts) {
        std::vector<double> ms;
        for (const Moments& m : g_moments)
            if (m.seen[part.from] && m.seen[part.to] && m.seen[kHandedBack]) ms.push_back(m.at[part.to] - m.at[part.from]);
        const double median = Percentile(ms, 0.5);
        medianSum += median;
        std::printf("    %-26s %7.2f %7.2f %7.2f\n", part.name, median, Percentile(ms, 0.9),
                    ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
    }
    std::printf("    %-26s %7.2f  (beyond the 75 ms of pauses %.2f)\n", "sum of the medians", medianSum,
                medianSum - 75.0);
    // Inside those parts: the checks made all along a delivery, each delivery's total.
    std::vector<double> state, sent, stateCalls, sentCalls;
    for (const Moments& m : g_moments)
        if (m.seen[kHandedBack]) {
            state.push_back(m.threadStateMs);
            sent.push_back(m.sentMs);
            stateCalls.push_back(m.threadStateCalls);
            sentCalls.push_back(m.sentCalls);
        }
    std::printf("  inside them, each delivery's total, ms (median, 90th percentile, worst; median calls):\n");
    std::printf("    %-26s %7.2f %7.2f %7.2f  (%.0f)\n", "thread state: focus, loops", Percentile(state, 0.5),
                Percentile(state, 0.9), state.empty() ? 0.0 : *std::max_element(state.begin(), state.end()),
                Percentile(stateCalls, 0.5));
    std::printf("    %-26s %7.2f %7.2f %7.2f  (%.0f)\n", "looks at the queue", Percentile(sent, 0.5),
                Percentile(sent, 0.9), sent.empty() ? 0.0 : *std::max_element(sent.begin(), sent.end()),
                Percentile(sentCalls, 0.5));
    // Each delivery against its own two pauses as long as they really took: under load a 25 ms pause
    // can take twice that, which no sender can help. The second pause counts from the keys, the
    // wait for them to be read within it.
    std::vector<double> beyond, ratio;
    for (const Moments& m : g_moments) {
        if (!std::all_of(std::begin(m.seen), std::end(m.seen), [](bool seen) { return seen; })) continue;
        const double pauses = (m.at[kSettled] - m.at[kSettle]) + 25.0 + m.pauseOver;
        const double whole = m.at[kHandedBack] - m.at[kSettle];
        beyond.push_back(whole - pauses);
        ratio.push_back(whole / pauses);
    }
    if (!beyond.empty())
        std::printf("  beyond each delivery's own two pauses, ms: median %.2f, 90th percentile %.2f, worst %.2f; "
                    "a delivery over its own pauses: median %.2f x, worst %.2f x\n",
                    Percentile(beyond, 0.5), Percentile(beyond, 0.9), *std::max_element(beyond.begin(), beyond.end()),
                    Percentile(ratio, 0.5), *std::max_element(ratio.begin(), ratio.end()));
    // Where the worst went: a tail is one slow part or many a little slow.
    const Moments* slowest = nullptr;
    auto whole = [](const Moments& m) { return m.at[kHandedBack] - m.at[kSettle]; };
    for (const Moments& m : g_moments)
        if (std::all_of(std::begin(m.seen), std::end(m.seen), [](bool seen) { return seen; }) &&
            (!slowest || whole(m) > whole(*slowest)))
            slowest = &m;
    if (!slowest) return;
    std::printf("  the slowest of them, %.1f ms from the first pause to the hand-back:", whole(*slowest));
    for (const Part& part : kParts)
        std::printf("%s %s %.1f", &part == kParts ? "" : ",", part.name, slowest->at[part.to] - slowest->at[part.from]);
    std::printf("\n");
}

// The floor of a delivery on this desktop: the two pauses, the show, the foreground both ways and
// the four records, each call made once with nothing looked at, as a sender with no checks at all
// would make them. Where the keys land is not counted: nothing waits for them.
std::vector<double> UncheckedDeliveries(HWND target, HWND own, int count) {
    INPUT batch[4] = {};
    for (INPUT& record : batch) record.type = INPUT_KEYBOARD;
    const WORD z = WORD(VkKeyScanW(L'Z') & 0xFF);
    batch[0].ki.wVk = VK_LCONTROL;
    batch[1].ki.wVk = z;
    batch[2].ki.wVk = z;
    batch[2].ki.dwFlags = KEYEVENTF_KEYUP;
    batch[3].ki.wVk = VK_LCONTROL;
    batch[3].ki.dwFlags = KEYEVENTF_KEYUP;
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const double start = Now();
        Sleep(50);
        ShowWindow(target, SW_SHOW);
        SetForegroundWindow(target);
        SendInput(4, batch, sizeof(INPUT));
        Sleep(25);
        if (ShowWindow(own, SW_SHOW)) SetForegroundWindow(own);
        ms.push_back(Now() - start);
    }
    return ms;
}

} // namespace

int main() {
    Application->Initialize();
    Application->CreateForm(Form1);
    recorder::Recorder target(L"Zedtap bench target", /*withEdit=*/true, 40, 660);
    recorder::Recorder decoy(L"Zedtap bench decoy", /*withEdit=*/true, 440, 660);
    if (!target.window() || !decoy.window()) {
        std::printf("send benchmark: the recorders could not be started\n");
        return 1;
    }
    ShowWindow(Form1->Handle(), SW_SHOW);
    recorder::BringForward(Form1->Handle());
    RefreshWindowList();
    TListItem* row = recorder::RowOf(target.window());
    if (!row) {
        std::printf("send benchmark: the survey did not list the target\n");
        return 1;
    }
    row->SetSelected(true);
    g_target = target.window();
    recorder::PumpUntil([] { return true; });

    recorder::Tally tally;
    std::vector<double> bare;
    size_t spinners = 0;
    {
        recorder::Load load;
        spinners = load.running();
        // Back to back, as the send loop runs them: no messages are dispatched in between.
        tally = recorder::DeliverMany(kDeliveries);
        for (int i = 0; i < kBarePauses; ++i) {
            const double start = Now();
            Sleep(50);
            Sleep(25);
            bare.push_back(Now() - start);
        }
    }
    recorder::WaitFor([&] { return recorder::CtrlZReceived(target) >= tally.delivered; }, 5000);
    WaitForInputIdle(target.process(), 2000);
    WaitForInputIdle(decoy.process(), 2000);
    const int received = recorder::CtrlZReceived(target);
    const int elsewhere = recorder::KeysBesidesReleases(decoy);
    // After the counts: the unchecked deliveries' keys are not accounted for.
    std::vector<double> unchecked;
    {
        recorder::Load load;
        unchecked = UncheckedDeliveries(target.window(), Form1->Handle(), kUnchecked);
    }

    std::vector<double> sorted = tally.ms;
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted[kDeliveries / 2 - 1] + sorted[kDeliveries / 2]) / 2;
    std::printf("send benchmark: %d deliveries of Ctrl+Z to a recorder in another process, %zu processes "
                "keeping the processors busy\n",
                kDeliveries, spinners);
    std::printf("  delivered %d, reported %d, lost without a report %d, received by the target %d\n", tally.delivered,
                tally.reported, std::max(0, tally.delivered - received), received);
    std::printf("  keys to other windows %d\n", elsewhere);
    std::printf("  one delivery: median %.1f ms (%.2f x the 75 ms of sleeps), worst %.1f ms (%.2f x), best %.1f ms\n",
                median, median / 75.0, sorted.back(), sorted.back() / 75.0, sorted.front());
    std::sort(bare.begin(), bare.end());
    const double bareMedian = Percentile(bare, 0.5);
    std::printf("  the two pauses alone under the same load, %d times: median %.1f ms, worst %.1f ms; a delivery's "
                "median is %.2f x theirs, its worst %.2f x theirs\n",
                kBarePauses, bareMedian, bare.back(), median / bareMedian, sorted.back() / bare.back());
    std::sort(unchecked.begin(), unchecked.end());
    const double uncheckedMedian = Percentile(unchecked, 0.5);
    std::printf("  the same with nothing checked (pauses, show, foreground both ways, the four records) under the "
                "same load, %d times: median %.1f ms (%.2f x the 75 ms), worst %.1f ms; a delivery's median is %.2f "
                "x theirs, %.1f ms more\n",
                kUnchecked, uncheckedMedian, uncheckedMedian / 75.0, unchecked.back(), median / uncheckedMedian,
                median - uncheckedMedian);
    PrintParts();
    return 0;
}
