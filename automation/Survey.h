#pragma once
// The window survey: one row of Form1->ListView1 per unowned, titled top-level window whose
// process's image path can be read, sorted by that path.

void RefreshWindowList();
