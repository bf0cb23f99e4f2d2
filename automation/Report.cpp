/*
 * Turns the outcome of a run that stopped early into the text of a warning box. The count comes
 * first, then a possible stray key press, then after a blank line the reason for the stop. Window
 * titles pass through the same shortening before they are quoted, since other programs choose
 * them. Nothing is kept between calls: the wording depends on the arguments alone, and only the
 * function that shows the box reads the form.
 */
#include "Report.h"
#include "Desktop.h"
#include "Form1.h"
#include "TitleCut.h"

using namespace vcl;

namespace {

bool IsCrLfOrTab(wchar_t c) { return c == L'\r' || c == L'\n' || c == L'\t'; }

// The title with each run of CR, LF and tabs made one space: the box would start a line, or a
// column, at each.
std::wstring OnOneLine(const std::wstring& title) {
    std::wstring line;
    for (size_t i = 0; i < title.size(); ++i) {
        // The look back is into the title, not the result, so "a\r\nb" becomes "a b": the \r adds
        // the space and the \n adds nothing. Ordinary spaces are kept as they are.
        if (!IsCrLfOrTab(title[i]))
            line += title[i];
        else if (i == 0 || !IsCrLfOrTab(title[i - 1]))
            line += L' ';
    }
    return line;
}

// Null and an empty string mean different things to the caller: null asks for the sentence built
// from frontTitle, an empty string adds no reason.
const wchar_t* ReasonText(SendStop why) {
    switch (why) {
    case SendStop::None: return L"";
    case SendStop::WindowGone: return L"The window was closed, or its handle now names another program's window.";
    case SendStop::NotResponding: return L"The window stopped responding.";
    case SendStop::Minimized: return L"The window is minimized and could not be restored.";
    case SendStop::Blocked: return L"A dialog of its own blocks the window.";
    case SendStop::NotInFront: return L"The window did not come to the front.";
    case SendStop::NoFocus: return L"The window came to the front, but no control in it has the keyboard focus.";
    case SendStop::FocusOutside: return L"The window came to the front, but the keyboard focus is outside it.";
    case SendStop::MenuOpen: return L"A menu of the window is open.";
    case SendStop::MovingOrSizing: return L"The window is being moved or resized.";
    case SendStop::MouseDrag: return L"The window's program is in the middle of a drag with the mouse.";
    case SendStop::Unread: return L"The window did not get to its messages in time.";
    case SendStop::ForegroundLost: return L"Another window came to the front during the delivery.";
    case SendStop::ProgramWindowInFront: return nullptr;  // names the window: see ShortRunText
    case SendStop::KeyHeld: return L"A key was held down (Shift, Ctrl, Alt or Windows).";
    case SendStop::Disabled: return L"The window is disabled and takes no input.";
    case SendStop::OwnProcess: return L"Zedtap does not send keys to its own windows.";
    case SendStop::InputRefused: return L"Windows refused the keys.";
    }
    return L"";
}

std::wstring Quoted(const std::wstring& title) { return L"\"" + TitleForReport(title) + L"\""; }

} // namespace

std::wstring TitleForReport(const std::wstring& title) {
    constexpr size_t kQuotedUnits = 60;
    // Joined before the cut, so a long run of line breaks uses up one of the 60 units, not many.
    const std::wstring line = OnOneLine(title);
    const std::wstring quoted = CutBetweenCharacters(line, kQuotedUnits);
    return quoted.size() < line.size() ? quoted + L"\u2026" : quoted;
}

std::wstring ShortRunText(int delivered, int asked, const std::wstring& title, const SendResult& last) {
    std::wstring text = IntToStr(delivered) + L" of " + IntToStr(asked) + L" Ctrl+Z reached the window " + Quoted(title);
    // With 2 of 5 delivered and a press that may have arrived, the line ends "and perhaps one
    // more."
    text += last.uncertain ? L", and perhaps one more." : L".";
    if (last.strayed)
        text += L"\nThe Ctrl+Z after them may have gone, whole or in part, to another window of its program, " +
                Quoted(last.strayTitle) + L".";
    text += L"\n\n";
    // Tests the pointer, not the length.
    if (const wchar_t* reason = ReasonText(last.stop)) return text + reason;
    return text + L"Another window of its program, " + Quoted(last.frontTitle) + L", is in front.";
}

void ReportShortRun(int delivered, int asked, const SendResult& last) {
    TListItem* row = Form1 ? Form1->ListView1->Selected() : nullptr;
    // SubItems[0] is the title shown in the list; with no row selected the report quotes an empty
    // name.
    const std::wstring title = row ? (*row->SubItems)[0] : std::wstring();
    desktop::MessageBoxW(Form1 ? Form1->Handle() : nullptr, ShortRunText(delivered, asked, title, last).c_str(),
                         Application->Title.c_str(), MB_ICONWARNING | MB_OK);
}
