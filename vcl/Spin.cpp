#include "Spin.h"
#include <algorithm>
#include <climits>
#include <commctrl.h>

namespace vcl {

namespace {

// The arrows' width at 96 dpi.
constexpr int kButtonWidth = 15;

wchar_t LocaleDecimalSeparator() {
    wchar_t text[8]{};
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 8) > 1 ? text[0] : L'.';
}

} // namespace

TSpinEdit::TSpinEdit(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent), decimalSeparator_(LocaleDecimalSeparator()) {
    CreateSystemControl(L"EDIT", L"0", WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | ES_AUTOHSCROLL,
                        WS_EX_CLIENTEDGE);
    button_ = MakeWindow(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Handle());
    // The up-down only reports presses: it stays in the middle of a range of three, so neither
    // arrow ever reaches an end, and every change it proposes is refused.
    SendMessageW(button_, UDM_SETRANGE32, 0, 2);
    SendMessageW(button_, UDM_SETPOS32, 0, 1);
    PlaceButton();
}

int TSpinEdit::MaxLength() const { return int(SendMessageW(Handle(), EM_GETLIMITTEXT, 0, 0)); }

void TSpinEdit::SetMaxLength(int length) { SendMessageW(Handle(), EM_SETLIMITTEXT, length, 0); }

int TSpinEdit::CheckValue(long long value) const {
    if (minValue_ != maxValue_) {
        if (value < minValue_) return minValue_;
        if (value > maxValue_) return maxValue_;
    }
    if (value < INT_MIN) return INT_MIN;
    if (value > INT_MAX) return INT_MAX;
    return int(value);
}

namespace {
// Blanks around the number are no part of it: " 7" and "7 " read as 7.
bool ReadInteger(const std::wstring& text, int& value) {
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return false;
    const size_t last = text.find_last_not_of(L" \t");
    return TryStrToInt(text.substr(first, last - first + 1), value);
}
} // namespace

int TSpinEdit::Value() const {
    int value;
    return ReadInteger(Text(), value) ? value : minValue_;
}

void TSpinEdit::SetValue(int value) { SetText(IntToStr(CheckValue(value))); }

bool TSpinEdit::IsValidChar(wchar_t ch) const {
    return (ch >= L'0' && ch <= L'9') || ch == L'+' || ch == L'-' || ch == decimalSeparator_ ||
           (ch < L' ' && ch != L'\r');
}

void TSpinEdit::Step(int direction) {
    const int value = CheckValue(static_cast<long long>(Value()) + direction);
    SetText(IntToStr(value));
}

void TSpinEdit::PlaceButton() {
    if (!button_) return;
    RECT client = ClientRect();
    const int width = std::min<int>(ScaleValue(kButtonWidth), client.right);
    SetWindowPos(button_, nullptr, client.right - width, 0, width, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    // The text stops short of the arrows.
    SendMessageW(Handle(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, width));
}

LRESULT TSpinEdit::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR:
        if (!IsValidChar(static_cast<wchar_t>(wParam))) {
            MessageBeep(0);
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            Step(wParam == VK_UP ? 1 : -1);
            return 0;
        }
        break;
    case WM_KILLFOCUS: {
        LRESULT result = DefaultHandler(message, wParam, lParam);
        // Leaving for another control of the window (the arrows are no leaving) puts the value
        // the text reads as back in it: an integer out of range is clamped, text that holds no
        // integer becomes MinValue, so the box shows what Value gives. Switching to another
        // program leaves the text as the user is typing it.
        const HWND next = reinterpret_cast<HWND>(wParam);
        if (next && next != button_ && GetAncestor(next, GA_ROOT) == GetAncestor(Handle(), GA_ROOT)) {
            int value;
            if (!ReadInteger(Text(), value)) SetValue(minValue_);
            else if (CheckValue(value) != value) SetValue(value);
        }
        return result;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->hwndFrom != button_) break;
        if (header->code == UDN_DELTAPOS) {
            const int delta = reinterpret_cast<NMUPDOWN*>(lParam)->iDelta;
            if (GetFocus() != Handle()) SetFocus();
            if (delta) Step(delta > 0 ? 1 : -1);
        }
        return TRUE;
    }
    case WM_VSCROLL:
        if (reinterpret_cast<HWND>(lParam) == button_) return 0;
        break;
    case WM_NCPAINT: {
        // A themed edit may paint its theme background over the whole window from here (Wine's
        // does, through a window DC that children do not clip), arrows included: repaint them.
        LRESULT result = DefaultHandler(message, wParam, lParam);
        if (button_) RedrawWindow(button_, nullptr, nullptr, RDW_INVALIDATE);
        return result;
    }
    case WM_SIZE:
    case WM_SETFONT: {
        // A new font resets the edit's margins.
        LRESULT result = DefaultHandler(message, wParam, lParam);
        PlaceButton();
        return result;
    }
    }
    return TWinControl::WndProc(message, wParam, lParam);
}

} // namespace vcl
