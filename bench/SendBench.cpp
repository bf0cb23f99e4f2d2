// What one delivery costs on the real desktop: 50 deliveries of Ctrl+Z from the program's own form
// to a KeyRecorder in another process; prints the median and the worst time of one delivery.
// The sleeps alone take 75 ms; the rest is the show, the foreground change both ways and the wait
// for it to land.
#include "RecorderProcess.h"
#include "BuildWidth.h"
#include "Sender.h"
#include "Survey.h"
#include "uMain.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vcl;

namespace {

constexpr int kDeliveries = 50;

TListItem* RowOf(HWND window) {
    auto* items = Form1->ListView1->Items;
    for (int i = 0; i < items->Count(); ++i)
        if ((*items->Item(i)->SubItems)[1] == buildwidth::WindowHandleText(window)) return items->Item(i);
    return nullptr;
}

int CtrlZReceived(const recorder::Recorder& target) {
    int n = 0;
    for (const auto& m : target.Messages())
        if (m.message == "WM_KEYDOWN" && m.code == 'Z') ++n;
    return n;
}

} // namespace

int main() {
    Application->Initialize();
    Application->CreateForm(Form1);
    recorder::Recorder target(L"Zedtap bench target", /*withEdit=*/true, 40, 660);
    if (!target.window()) {
        std::printf("send benchmark: the target could not be started\n");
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

    // Back to back, as the send loop runs them: no messages are dispatched in between.
    std::vector<double> ms;
    for (int i = 0; i < kDeliveries; ++i) {
        auto start = std::chrono::steady_clock::now();
        SendCtrlZ();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    recorder::WaitFor([&] { return CtrlZReceived(target) >= kDeliveries; }, 5000);
    WaitForInputIdle(target.process(), 2000);

    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double median = (sorted[kDeliveries / 2 - 1] + sorted[kDeliveries / 2]) / 2;
    std::printf("send benchmark: %d deliveries of Ctrl+Z to a recorder in another process\n", kDeliveries);
    std::printf("  one delivery: median %.1f ms, worst %.1f ms, best %.1f ms (the sleeps alone: 75 ms)\n", median,
                sorted.back(), sorted.front());
    std::printf("  first delivery %.1f ms; the target recorded %d of %d Ctrl+Z presses\n", ms.front(),
                CtrlZReceived(target), kDeliveries);
    return 0;
}
