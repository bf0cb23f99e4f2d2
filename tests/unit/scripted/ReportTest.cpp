// The short run's report: how it names the window, whatever the title, and that the box shows
// the selected row's title so named.
#include "Report.h"
#include "Repeated.h"
#include "ScriptedForm.h"
#include "Survey.h"
#include <gtest/gtest.h>

using namespace vcl;

namespace {

// One character but two wchar_t units, so a limit counted in units can fall in the middle of it.
const std::wstring kTea = L"\U0001F375";  // the pair D83C DF75

// How a delivery ended: why, and whether it may have arrived.
SendResult Ended(SendStop why, bool uncertain = false) {
    // The other fields keep their defaults, so the report has no stray window to name. An
    // uncertain result adds ", and perhaps one more" to the first sentence.
    SendResult last;
    last.stop = why;
    last.uncertain = uncertain;
    return last;
}

// Ended with a window of the target's program in front, which may have the last press too.
SendResult ProgramWindowTook(const std::wstring& window) {
    // The strayed flag brings in the sentence about where the next Ctrl+Z may have gone. That
    // sentence and the closing reason each name a window, so both titles are set, here to the same
    // one.
    SendResult last = Ended(SendStop::ProgramWindowInFront);
    last.strayed = true;
    last.strayTitle = last.frontTitle = window;
    return last;
}

// The name also becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct ReportCase {
    const char* name;
    int delivered, asked;
    std::wstring title;
    SendResult last;
    std::wstring expected;
    friend void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }
};

class ReportTexts : public ::testing::TestWithParam<ReportCase> {};

// The limit is 60 units, counted after line breaks and tabs have become spaces; the ellipsis comes
// on top of it and appears only when something was cut. A title of 60 units stays whole, and one
// of 61 loses its last.
TEST_P(ReportTexts, NameTheWindowByAShortOneLineBeginningOfItsTitle) {
    const ReportCase& c = GetParam();
    EXPECT_EQ(ShortRunText(c.delivered, c.asked, c.title, c.last), c.expected);
}

// The cut moves back one unit only where it would split a pair. "Tea" and 28 pairs make 59 units,
// and the 29th pair would end at 61, so 59 are kept; 30 pairs make exactly 60 and all stay. A high
// half with no low half after it is no pair, so as the 60th unit it is kept. In the last case
// "Find " is 5 units, which leaves room for 55 digits.
INSTANTIATE_TEST_SUITE_P(
    Titles, ReportTexts,
    ::testing::Values(
        ReportCase{"OneCharacter", 1, 2, L"x", Ended(SendStop::WindowGone),
                   L"1 of 2 Ctrl+Z reached the window \"x\".\n\n"
                   L"The window was closed, or its handle now names another program's window."},
        ReportCase{"Unbroken255", 0, 3, Repeated(L"0123456789", 25) + L"01234", Ended(SendStop::NotInFront),
                   L"0 of 3 Ctrl+Z reached the window "
                   L"\"012345678901234567890123456789012345678901234567890123456789\u2026\".\n\n"
                   L"The window did not come to the front."},
        ReportCase{"Exactly60", 4, 99, Repeated(L"0123456789", 6), Ended(SendStop::ForegroundLost, true),
                   L"4 of 99 Ctrl+Z reached the window "
                   L"\"012345678901234567890123456789012345678901234567890123456789\", and perhaps one more.\n\n"
                   L"Another window came to the front during the delivery."},
        ReportCase{"Just61", 4, 99, Repeated(L"0123456789", 6) + L"X", Ended(SendStop::ForegroundLost, true),
                   L"4 of 99 Ctrl+Z reached the window "
                   L"\"012345678901234567890123456789012345678901234567890123456789\u2026\", and perhaps one more.\n\n"
                   L"Another window came to the front during the delivery."},
        // "Tea" and 40 pairs: units 59 and 60 are one pair, which goes whole.
        ReportCase{"EmojiCutMidPair", 2, 5, L"Tea" + Repeated(kTea, 40), Ended(SendStop::MenuOpen),
                   L"2 of 5 Ctrl+Z reached the window \"Tea" + Repeated(kTea, 28) + L"\u2026\".\n\n"
                   L"A menu of the window is open."},
        ReportCase{"EmojiCutBetweenPairs", 2, 5, Repeated(kTea, 31), Ended(SendStop::MenuOpen),
                   L"2 of 5 Ctrl+Z reached the window \"" + Repeated(kTea, 30) + L"\u2026\".\n\n"
                   L"A menu of the window is open."},
        ReportCase{"LoneHighAtTheCut", 0, 1, std::wstring(59, L'a') + L"\xD83D" L"bc", Ended(SendStop::Disabled),
                   L"0 of 1 Ctrl+Z reached the window \"" + std::wstring(59, L'a') + L"\xD83D\u2026\".\n\n"
                   L"The window is disabled and takes no input."},
        ReportCase{"CrLfAndTabs", 2, 5, L"Draft\r\nsecond line\ttab\rCR\nLF\t", Ended(SendStop::Blocked),
                   L"2 of 5 Ctrl+Z reached the window \"Draft second line tab CR LF \".\n\n"
                   L"A dialog of its own blocks the window."},
        // 119 units, 60 once each run of line breaks is one space: nothing is cut.
        ReportCase{"LineBreaksCountOnceBeforeTheCut", 3, 4, L"a" + Repeated(L"\r\n", 30) + std::wstring(58, L'b'),
                   Ended(SendStop::Unread),
                   L"3 of 4 Ctrl+Z reached the window "
                   L"\"a bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\".\n\n"
                   L"The window did not get to its messages in time."},
        // Another window of its program is named as the target is, in both places.
        ReportCase{"ProgramWindowNamedShortOnOneLine", 1, 3, L"Editor",
                   ProgramWindowTook(L"Find\r\n" + Repeated(L"0123456789", 7)),
                   L"1 of 3 Ctrl+Z reached the window \"Editor\".\n"
                   L"The Ctrl+Z after them may have gone, whole or in part, to another window of its program, "
                   L"\"Find 0123456789012345678901234567890123456789012345678901234\u2026\".\n\n"
                   L"Another window of its program, "
                   L"\"Find 0123456789012345678901234567890123456789012345678901234\u2026\", is in front."}),
    [](const auto& info) { return std::string(info.param.name); });

class ReportBox : public ScriptedFormTest {};

// The box must shorten the title just as ShortRunText does: the row stands for a window whose
// title is 2500 pairs, 5000 units long, and 30 pairs of it may appear.
TEST_F(ReportBox, NamesTheSelectedRowsWindowByTheBeginningOfItsTitle) {
    Desk().processes.push_back({7, L"C:\\t.exe"});
    // The 7 is the process id of the entry pushed just before, which ties the window to that
    // program.
    Desk().windows.push_back({reinterpret_cast<HWND>(std::intptr_t(0x200)), 7, Repeated(kTea, 2500)});
    RefreshWindowList();
    // Stops the test here if the window was not listed, since the next line needs a first row to
    // select.
    ASSERT_EQ(Form1->ListView1->Items->Count(), 1);
    // ReportShortRun is given no title and takes it from the selected row, so the selection has to
    // come before the call.
    Form1->ListView1->Items->Item(0)->SetSelected(true);

    ReportShortRun(1, 2, Ended(SendStop::WindowGone));

    // A fatal check, because the next one reads the first box and there would be none if no report
    // was shown.
    ASSERT_EQ(Desk().boxes.size(), 1u);
    EXPECT_EQ(Desk().boxes[0].text, L"1 of 2 Ctrl+Z reached the window \"" + Repeated(kTea, 30) + L"\u2026\".\n\n"
                                    L"The window was closed, or its handle now names another program's window.");
}

} // namespace
