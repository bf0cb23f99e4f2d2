#include "Run.h"
#include "Forms.h"
#include "Report.h"

using namespace vcl;

namespace {
bool g_running = false;
}

SendRun::SendRun(TForm& form) : form_(form), started_(!g_running) {
    if (!started_) return;
    g_running = true;
    form_.HoldClose(true);
    NoteQueueLook();
}

SendRun::~SendRun() {
    if (!started_) return;
    g_running = false;
    form_.HoldClose(false);
}

bool SendRun::Deliver() {
    last_ = SendCtrlZ();
    delivered_ += last_.delivered ? 1 : 0;
    return last_.stop == SendStop::None;
}

void SendRun::Report(int asked) {
    // Clicks made while the loop ran would each start another run, or close the report. Under Wine
    // some of them may still be X events that no message stands for yet: DiscardInput waits for
    // them to become messages before it takes them away.
    Application->DiscardInput();
    if (delivered_ < asked) ReportShortRun(delivered_, asked, last_);
}
