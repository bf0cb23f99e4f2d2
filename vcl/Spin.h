#pragma once
// The spin box: an edit field with an up and a down arrow at its right end.
#include "Controls.h"

namespace vcl {

// The value lives in the text. Value reads it without clamping; everything that writes a value
// (SetValue, the arrows, the Up and Down keys, losing the focus to another control of the window)
// keeps it in MinValue..MaxValue, unless the two are equal.
class TSpinEdit : public TWinControl {
public:
    TSpinEdit(TComponent* owner, TWinControl* parent);

    int MinValue() const { return minValue_; }
    void SetMinValue(int value) { minValue_ = value; }
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int value) { maxValue_ = value; }
    int MaxLength() const;
    void SetMaxLength(int length);

    // The text as an integer, blanks around it allowed; text that holds no integer reads as
    // MinValue.
    int Value() const;
    void SetValue(int value);
    // What typing lets through: digits, '+', '-', the decimal separator and control characters
    // other than Enter. Anything else is refused with a beep.
    bool IsValidChar(wchar_t ch) const;

    // The arrows, for whoever needs to press them.
    HWND ButtonHandle() const { return button_; }

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int CheckValue(long long value) const;
    void Step(int direction);
    void PlaceButton();

    HWND button_ = nullptr;
    int minValue_ = 0;
    int maxValue_ = 0;
    wchar_t decimalSeparator_ = L'.';
};

} // namespace vcl
