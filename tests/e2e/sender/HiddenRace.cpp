// Deliveries through the real sender to a recorder that is hidden or minimized before each one,
// so that every delivery shows it again, with every processor kept busy: prints how many Z the
// recorder read with Ctrl up, and its Ctrl presses and releases. A reproducer, not a test.
//   hidden_race <deliveries> [hide|minimize|both|none]   (none: the target stays shown)
#include "Deliveries.h"
#include "BuildWidth.h"
#include "Survey.h"
#include "uMain.h"
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <random>

using namespace vcl;


// Each round puts the target out of sight, sends one Ctrl+Z through the form's selected row, waits
// for the recorder to read it, then scans what is new in its log. Exit code 1 means the recorder
// has no window, 2 that the survey did not list it; plain Zs leave the code at 0.
int wmain(int argc, wchar_t** argv) {
    const int count = argc > 1 ? _wtoi(argv[1]) : 200;
    const std::wstring mode = argc > 2 ? argv[2] : L"both";
    Application->Initialize();
    Application->CreateForm(Form1);
    recorder::Recorder target(L"Zedtap race target", /*withEdit=*/true, 40, 660);
    if (!target.window()) return 1;
    ShowWindow(Form1->Handle(), SW_SHOW);
    recorder::BringForward(Form1->Handle());
    RefreshWindowList();
    TListItem* row = recorder::RowOf(target.window());
    if (!row) return 2;
    row->SetSelected(true);
    recorder::PumpUntil([] { return true; });
    // The fixed seed repeats the same choices and pauses on each run of a mode. "both" draws twice
    // a round, other modes once, so their pauses differ.
    std::mt19937 random(12345);
    int delivered = 0, reported = 0, plain = 0, hidden = 0, minimized = 0;
    // Kept across rounds, so each message is examined once.
    size_t seen = 0;
    recorder::Load load;
    for (int i = 0; i < count; ++i) {
        const bool hide = mode == L"hide" || (mode == L"both" && random() % 2);
        if (mode != L"none") {
            ShowWindow(target.window(), hide ? SW_HIDE : SW_MINIMIZE);
            ++(hide ? hidden : minimized);
            // The result is not checked: after 2 s the round goes on regardless.
            recorder::WaitFor([&] { return hide ? !IsWindowVisible(target.window()) : IsIconic(target.window()) != 0; },
                              2000);
        }
        // A pause of 0 to 39 ms varies the moment at which the send meets the window's change.
        Sleep(random() % 40);
        const SendResult result = SendCtrlZ();
        if (result.delivered) ++delivered;
        else ++reported;
        // Both counts run over all rounds: after a third successful delivery this waits for three
        // Zs in total.
        recorder::WaitFor([&] { return recorder::CtrlZReceived(target) >= delivered; }, 2000);
        WaitForInputIdle(target.process(), 2000);
        auto messages = target.Messages();
        for (; seen < messages.size(); ++seen) {
            const auto& m = messages[seen];
            if (m.message == "WM_KEYDOWN" && m.code == 'Z' && !m.ctrl) {
                ++plain;
                std::printf("delivery %d (%s): a Z read with Ctrl up\n", i, hide ? "hidden" : "minimized");
                // Up to four messages either side: index 10 prints 6 to 14. Below 4 it starts at
                // 0, as the unsigned subtraction would wrap.
                for (size_t j = seen >= 4 ? seen - 4 : 0; j < messages.size() && j < seen + 5; ++j)
                    std::printf("    %s %02X %08X %s%s\n", messages[j].message.c_str(), messages[j].code,
                                messages[j].lParam, messages[j].window.c_str(), messages[j].ctrl ? " ctrl" : "");
                std::fflush(stdout);
            }
        }
        if ((i + 1) % 100 == 0) {
            std::printf("progress: %d deliveries asked, %d made, %d reported, %d plain Z\n", i + 1, delivered, reported,
                        plain);
            std::fflush(stdout);
        }
    }
    // More ups than downs means the target saw a Ctrl release without its own press.
    int ups = 0, downs = 0;
    for (const auto& m : target.Messages())
        if (m.code == VK_CONTROL) (m.message == "WM_KEYDOWN" ? downs : ups) += 1;
    std::printf("hidden race: %d asked (%d hidden, %d minimized before), %d made, %d reported, %d Z read with Ctrl up, "
                "Ctrl %d down %d up\n",
                count, hidden, minimized, delivered, reported, plain, downs, ups);
    return 0;
}
