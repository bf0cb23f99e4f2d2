#pragma once
// The one include that climbs the layers. The survey writes the main window's list and images and
// the sender reads its selected row, all through the one shared form, Form1: this folder, and no
// other part of ui/, is on automation's include path.
#include "../uMain.h"
