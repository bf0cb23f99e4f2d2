#pragma once
// Many deliveries of Ctrl+Z in a row from the program's own form to a recorder, each one a run of
// its own, and what reached the recorders: shared by the stress test and the send benchmark.
#include "RecorderProcess.h"
#include "BuildWidth.h"
#include "Sender.h"
#include "uMain.h"
#include <chrono>
#include <vector>

namespace recorder {

struct Tally {
    int delivered = 0;          // the sender says the keystroke went in
    int reported = 0;           // the sender says it did not, and why: a run would stop and tell
    int uncertain = 0;          // of those, the ones whose report says it may have arrived after all
    std::vector<double> ms;     // each delivery's time
};

inline Tally DeliverMany(int count) {
    Tally tally;
    for (int i = 0; i < count; ++i) {
        auto start = std::chrono::steady_clock::now();
        const SendResult result = SendCtrlZ();
        tally.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (result.delivered) ++tally.delivered;
        if (!result.delivered && result.stop != SendStop::None) ++tally.reported;
        if (!result.delivered && result.uncertain) ++tally.uncertain;
    }
    return tally;
}

// The form's row of a window, or null when the list has none.
inline vcl::TListItem* RowOf(HWND window) {
    auto* items = Form1->ListView1->Items;
    for (int i = 0; i < items->Count(); ++i)
        if ((*items->Item(i)->SubItems)[1] == buildwidth::WindowHandleText(window)) return items->Item(i);
    return nullptr;
}

// Ctrl+Z keystrokes that reached the recorder: Z pressed.
inline int CtrlZReceived(const Recorder& r) {
    int n = 0;
    for (const auto& m : r.Messages())
        if (m.message == "WM_KEYDOWN" && m.code == 'Z') ++n;
    return n;
}

// Key messages at a window that was not the target, but for the releases of Ctrl and Z, which
// follow a keystroke cut short wherever the foreground went.
inline int KeysBesidesReleases(const Recorder& r) {
    int n = 0;
    for (const auto& m : r.Messages())
        if (!(m.message == "WM_KEYUP" && (m.code == VK_CONTROL || m.code == 'Z'))) ++n;
    return n;
}

} // namespace recorder
