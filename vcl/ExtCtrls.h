#pragma once
// The panel: a plain container of our own class, optionally framed by a raised or lowered bevel.
#include "Controls.h"

namespace vcl {

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
public:
    TPanel(TComponent* owner, TWinControl* parent);

    // A 1-pixel line at every density; raised by default.
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut bevel);
    int BevelWidth() const { return bevelOuter_ == TBevelCut::bvNone ? 0 : 1; }

protected:
    layout::TRect AlignArea() const override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(HDC dc);
    TBevelCut bevelOuter_ = TBevelCut::bvRaised;
};

} // namespace vcl
