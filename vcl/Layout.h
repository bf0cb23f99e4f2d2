#pragma once
// Layout arithmetic of the component layer: alignment, bevels and dpi scaling. Plain functions of
// sizes, with no windows involved; the controls apply their results.
#include <vector>

namespace vcl::layout {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Relative to the parent's client area.
struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TMargins {
    int Left = 3, Top = 3, Right = 3, Bottom = 3;
    friend bool operator==(const TMargins&, const TMargins&) = default;
};

// What alignment needs to know of a child. Of Bounds, alTop/alBottom keep the height,
// alLeft/alRight the width, alNone all of it and alClient nothing. Margins count only with
// AlignWithMargins.
struct TAlignedChild {
    TAlign Align = TAlign::alNone;
    bool AlignWithMargins = false;
    TMargins Margins;
    TRect Bounds;
};

// One rectangle per child, in the order given (creation order). alTop children stack downward,
// then alBottom upward, alLeft rightward, alRight leftward, and every alClient child gets what is
// left. A child's outer box is its rectangle grown by its margins. When the space runs out a
// child keeps its own height or width (the parent clips it), but nothing gets a negative size and
// the space left never reaches past the parent's edges.
std::vector<TRect> AlignChildren(const TRect& client, const std::vector<TAlignedChild>& children);

// Client rectangle of a width x height panel with a raised outer bevel bevelWidth wide.
// Throws std::invalid_argument for a negative bevel (see Scale).
TRect PanelClientRect(int width, int height, int bevelWidth);

// value * newDpi / oldDpi rounded half away from zero, with a 64-bit intermediate, as MulDiv.
// Where MulDiv would answer -1 (a real result too) this throws: std::invalid_argument for a dpi
// that is not positive, std::overflow_error when the result does not fit an int. (In the shipped
// program both are its lighter library error with the same message.)
int Scale(int value, int newDpi, int oldDpi);

inline constexpr int DesignDpi = 96;

}  // namespace vcl::layout
