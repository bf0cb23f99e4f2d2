#pragma once
// The report of a run that fell short of the asked-for count: its wording, and the box that shows it.
#include "Sender.h"
#include <string>

// How the report names the window `title` (without the quote marks): on one line, each run of CR,
// LF and tabs a space, and at most its first 60 units, cut between characters and followed by
// "\u2026" when cut, so that the box fits on a small screen whatever the title.
std::wstring TitleForReport(const std::wstring& title);

// The text of the report of a run that delivered `delivered` of `asked` to the window `title`,
// ended by the delivery `last`; each window it names is named by TitleForReport.
std::wstring ShortRunText(int delivered, int asked, const std::wstring& title, const SendResult& last);

// Tells the user, in a warning box owned by the main window, how far a run that fell short got.
void ReportShortRun(int delivered, int asked, const SendResult& last);
