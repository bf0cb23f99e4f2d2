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
        if (!IsCrLfOrTab(title[i]))
            line += title[i];
        else if (i == 0 || !IsCrLfOrTab(title[i - 1]))
            line += L' ';
    }
    return line;
}

} // namespace

std::wstring TitleForReport(const std::wstring& title) {
    constexpr size_t kQuotedUnits = 60;
    const std::wstring line = OnOneLine(title);
    const std::wstring quoted = CutBetweenCharacters(line, kQuotedUnits);
    return quoted.size() < line.size() ? quoted + L"\u2026" : quoted;
}

std::wstring ShortRunText(int delivered, int asked, const std::wstring& title, SendStop why, bool uncertain) {
    const wchar_t* reason = L"";
    switch (why) {
    case SendStop::None: break;
    case SendStop::WindowGone: reason = L"The window was closed, or its handle now names another program's window."; break;
    case SendStop::NotResponding: reason = L"The window stopped responding."; break;
    case SendStop::Minimized: reason = L"The window is minimized and could not be restored."; break;
    case SendStop::Blocked: reason = L"A dialog of its own blocks the window."; break;
    case SendStop::NotInFront: reason = L"The window did not come to the front."; break;
    case SendStop::NoFocus: reason = L"The window came to the front, but no control in it has the keyboard focus."; break;
    case SendStop::FocusOutside: reason = L"The window came to the front, but the keyboard focus is outside it."; break;
    case SendStop::MenuOpen: reason = L"A menu of the window is open."; break;
    case SendStop::MovingOrSizing: reason = L"The window is being moved or resized."; break;
    case SendStop::MouseDrag: reason = L"The window's program is in the middle of a drag with the mouse."; break;
    case SendStop::Unread: reason = L"The window did not get to its messages in time."; break;
    case SendStop::ForegroundLost: reason = L"Another window came to the front during the delivery."; break;
    case SendStop::KeyHeld: reason = L"A key was held down (Shift, Ctrl, Alt or Windows)."; break;
    case SendStop::Disabled: reason = L"The window is disabled and takes no input."; break;
    case SendStop::OwnProcess: reason = L"Zedtap does not send keys to its own windows."; break;
    case SendStop::InputRefused: reason = L"Windows refused the keys."; break;
    }
    return IntToStr(delivered) + L" of " + IntToStr(asked) + L" Ctrl+Z reached the window \"" +
           TitleForReport(title) + (uncertain ? L"\", and perhaps one more.\n\n" : L"\".\n\n") + reason;
}

void ReportShortRun(int delivered, int asked, SendStop why, bool uncertain) {
    TListItem* row = Form1 ? Form1->ListView1->Selected() : nullptr;
    const std::wstring title = row ? (*row->SubItems)[0] : std::wstring();
    desktop::MessageBoxW(Form1 ? Form1->Handle() : nullptr, ShortRunText(delivered, asked, title, why, uncertain).c_str(),
                         Application->Title.c_str(), MB_ICONWARNING | MB_OK);
}
