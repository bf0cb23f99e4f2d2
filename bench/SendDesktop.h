#pragma once
// The send benchmark's own desktop (SendDesktop.cpp): every call the program makes goes on to the
// real desktop, and the calls whose moments divide a delivery into its parts note them here.
#include "Win32.h"
#include <vector>

namespace sendbench {

// The moments of a delivery, in the order the sender comes to them.
enum Moment { kSettle, kSettled, kAnswered, kShown, kFrontAsked, kFrontCalled, kWoken, kFocused, kKeysStart,
              kKeysEnd, kTaken, kPaused, kHandBack, kHandedBack, kMoments };
struct Moments {
    double at[kMoments] = {};
    bool seen[kMoments] = {};
    double pauseOver = 0;  // how much longer than asked the wait that ends the pause after the keys took
    // Checks spread over the delivery, inside the parts above: all the time each took, and how often.
    double threadStateMs = 0;  // GetGUIThreadInfo: the focus, and the loops that read keys
    int threadStateCalls = 0;
    double sentMs = 0;  // the looks at the queue that a pause across a half second makes
    int sentCalls = 0;
};

// One a delivery, begun by its first pause.
extern std::vector<Moments> g_moments;
// The window the deliveries go to: the same call marks one moment for it and another for ours.
extern HWND g_target;

// The benchmark's clock, in ms.
double Now();

} // namespace sendbench
