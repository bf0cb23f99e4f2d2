#pragma once
// The real desktop's pause (desktop::WaitTakingSentMessages) with the timer it ends by given:
// null when none could be made, as when the system refuses one. Either way it is a wait on the
// queue that takes what other threads send to our windows as it comes, and lasts as asked.
#include "Win32.h"

namespace desktop {

void WaitTakingSentMessagesWith(HANDLE timer, DWORD milliseconds);

} // namespace desktop
