#pragma once
// The report of a run that fell short of the asked-for count: its wording, and the box that shows it.
#include "Sender.h"
#include <string>

// The text of the report of a run that delivered `delivered` of `asked` to the window `title`,
// ended by the delivery `last`.
std::wstring ShortRunText(int delivered, int asked, const std::wstring& title, const SendResult& last);

// Tells the user, in a warning box owned by the main window, how far a run that fell short got.
void ReportShortRun(int delivered, int asked, const SendResult& last);
