#pragma once
// The push button and the label, over the system's BUTTON and STATIC controls.
#include "Controls.h"

namespace vcl {

// A push button: never a default button, clicked by the mouse or by Space while it has the
// focus. A mouse press takes the focus before the click is reported, as BUTTON does itself.
class TButton : public TWinControl {
public:
    TButton(TComponent* owner, TWinControl* parent);

    TNotifyEvent OnClick;
    // Raises OnClick as a click of the user would.
    void Click();

protected:
    bool CommandNotify(WORD code, LRESULT& result) override;
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// A one-line text on its parent's clBtnFace, in clWindowText.
class TLabel : public TWinControl {
public:
    TLabel(TComponent* owner, TWinControl* parent);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);

protected:
    bool CtlColor(HDC dc, LRESULT& result) override;

private:
    TAlignment alignment_ = TAlignment::taLeftJustify;
};

} // namespace vcl
