#pragma once
#include <string>
// The Ctrl-Z sender: one delivery of Ctrl+Z to the window of the selected row of Form1->ListView1.
// A run of them is a SendRun (Run.h), repeated by TForm1::Button1Click; the report of a run that
// falls short is in Report.h.

// Why a run stopped before it had delivered the asked-for count.
enum class SendStop {
    None,            // nothing stops the run
    WindowGone,      // closed, or its handle now names another program's window
    NotResponding,   // the window's thread has not looked at its messages for 5 s, as the system counts a hung one
    Minimized,       // minimized and could not be restored
    Blocked,         // disabled, and a dialog of its own is open
    Disabled,        // disabled, with no dialog of its own open
    OwnProcess,      // a window of Zedtap's own process
    NotInFront,      // never the foreground window with its thread's active window, within the wait
    NoFocus,         // in front, but no control of it has the keyboard focus
    FocusOutside,    // in front, but the keyboard focus is in a window outside it
    MenuOpen,        // its thread is in a menu loop, which reads the keys itself
    MovingOrSizing,  // its thread is in a move or size loop, which reads the keys itself
    MouseDrag,       // a window of its thread outside it holds the mouse: a drag loop, which eats the keys
    Unread,          // its thread answered but did not get to its queued messages in time
    ForegroundLost,  // another window came to the front during the delivery
    ProgramWindowInFront,  // another window of the target's program is in front
    KeyHeld,         // a modifier was still down 0.5 s on
    InputRefused,    // SendInput inserted fewer records than it was given
};

struct SendResult {
    // The target's thread read the Z press with the target in front and its focus inside it.
    bool delivered = false;
    SendStop stop = SendStop::None;
    // Not counted, but perhaps arrived: Z went down while the target was in front, and the run
    // stopped before the target's thread was seen to have read it.
    bool uncertain = false;
    // A press of this delivery went in and another window of the target's thread took the focus
    // before it was seen read there: that window may have it. Its title, for the report.
    bool strayed = false;
    std::wstring strayTitle;
    // With ProgramWindowInFront, the title of that window.
    std::wstring frontTitle;
};

// This thread has just taken a message from its queue: a run starts from the click handed to
// TForm1::Button1Click (SendRun). The deliveries' looks at the queue count from here.
void NoteQueueLook();

// One delivery. A delivery that cannot be made safely injects nothing, or only the releases of
// the keys it had pressed, and says why the run must stop.
SendResult SendCtrlZ();
