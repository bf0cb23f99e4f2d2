// What one delivery costs on the real desktop, and whether every one is accounted for: 500
// deliveries of Ctrl+Z from the program's own form to a KeyRecorder in another process while two
// other processes keep both processors busy and a decoy recorder stands beside the target.
// The sleeps alone take 75 ms a delivery; the rest is the show, the foreground change both ways
// and the wait for the target's thread to take it.
#include "Deliveries.h"
#include "BuildWidth.h"
#include "Survey.h"
#include "uMain.h"
#include <algorithm>
#include <cstdio>

using namespace vcl;

namespace {

constexpr int kDeliveries = 500;

TListItem* RowOf(HWND window) {
    auto* items = Form1->ListView1->Items;
    for (int i = 0; i < items->Count(); ++i)
        if ((*items->Item(i)->SubItems)[1] == buildwidth::WindowHandleText(window)) return items->Item(i);
    return nullptr;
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
    TListItem* row = RowOf(target.window());
    if (!row) {
        std::printf("send benchmark: the survey did not list the target\n");
        return 1;
    }
    row->SetSelected(true);
    recorder::PumpUntil([] { return true; });

    recorder::Tally tally;
    size_t spinners = 0;
    {
        recorder::Load load;
        spinners = load.running();
        // Back to back, as the send loop runs them: no messages are dispatched in between.
        tally = recorder::DeliverMany(kDeliveries);
    }
    recorder::WaitFor([&] { return recorder::CtrlZReceived(target) >= tally.delivered; }, 5000);
    WaitForInputIdle(target.process(), 2000);
    WaitForInputIdle(decoy.process(), 2000);
    const int received = recorder::CtrlZReceived(target);

    std::vector<double> sorted = tally.ms;
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted[kDeliveries / 2 - 1] + sorted[kDeliveries / 2]) / 2;
    std::printf("send benchmark: %d deliveries of Ctrl+Z to a recorder in another process, %zu processes "
                "keeping the processors busy\n",
                kDeliveries, spinners);
    std::printf("  delivered %d, reported %d, lost without a report %d, received by the target %d\n", tally.delivered,
                tally.reported, std::max(0, tally.delivered - received), received);
    std::printf("  keys to other windows %d\n", recorder::KeysBesidesReleases(decoy));
    std::printf("  one delivery: median %.1f ms (%.2f x the 75 ms of sleeps), worst %.1f ms, best %.1f ms\n", median,
                median / 75.0, sorted.back(), sorted.front());
    return 0;
}
