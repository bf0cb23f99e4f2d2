#pragma once
// The window survey: one row of Form1->ListView1 per unowned, titled top-level window whose
// process's image path can be read, sorted by that path.
#include "Win32.h"
#include <string>

void RefreshWindowList();

// A window's title as a row shows it: its first 255 units, cut only between characters. The
// sender names the windows of a report by it too.
std::wstring WindowTitle(HWND window);
