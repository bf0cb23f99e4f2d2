#pragma once
// One click's run of deliveries, as TForm1::Button1Click makes it: the rules of a run are here,
// the count and the loop in the handler.
#include "Sender.h"

namespace vcl {
class TForm;
}

class SendRun {
public:
    // Starts a run from the click just taken from the queue, unless one is running already: the
    // run lets messages sent to our windows through (the system would call the program hung
    // otherwise), so a click sent by another program comes in the middle of it. While the run
    // lasts, a close of `form` waits for its end.
    explicit SendRun(vcl::TForm& form);
    ~SendRun();
    SendRun(const SendRun&) = delete;
    SendRun& operator=(const SendRun&) = delete;

    bool Started() const { return started_; }
    // One delivery; false once the run must stop.
    bool Deliver();
    // The run's end: the input queued meanwhile is dropped, and a run that delivered fewer than
    // `asked` says how far it got.
    void Report(int asked);

private:
    vcl::TForm& form_;
    bool started_;
    int delivered_ = 0;
    SendResult last_;
};
