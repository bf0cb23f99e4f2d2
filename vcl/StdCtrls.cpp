/*
 * Wraps the system's BUTTON and STATIC controls: the constructors create the windows, and the
 * overridden CommandNotify and CtlColor answer clicks and colour requests, returning true once
 * they have filled in result.
 */
#include "StdCtrls.h"

namespace vcl {

// ---- TButton ----

TButton::TButton(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent) {
    CreateSystemControl(L"BUTTON", L"", WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_PUSHBUTTON, 0);
}

void TButton::Click() {
    // An unset OnClick is skipped, since calling an empty std::function throws.
    if (OnClick) OnClick(this);
}

bool TButton::CommandNotify(WORD code, LRESULT& result) {
    if (code != BN_CLICKED) return false;
    Click();
    result = 0;
    return true;
}

// ---- TLabel ----

TLabel::TLabel(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent) {
    // One line: text wider than the label is cut off rather than broken onto a line not shown.
    CreateSystemControl(L"STATIC", L"", WS_VISIBLE | WS_CLIPSIBLINGS | SS_LEFT | SS_CENTERIMAGE, 0);
}

void TLabel::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    DWORD align = SS_LEFT;
    if (alignment == TAlignment::taCenter) align = SS_CENTER;
    if (alignment == TAlignment::taRightJustify) align = SS_RIGHT;
    LONG style = GetWindowLongW(Handle(), GWL_STYLE);
    // The alignment is a value within SS_TYPEMASK, not a separate bit, so the old one is cleared
    // first; SS_CENTERIMAGE lies outside the mask and survives.
    SetWindowLongW(Handle(), GWL_STYLE, (style & ~SS_TYPEMASK) | align);
    InvalidateRect(Handle(), nullptr, TRUE);
}

bool TLabel::CtlColor(HDC dc, LRESULT& result) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    return true;
}

} // namespace vcl
