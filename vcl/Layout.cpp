#include "Layout.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

// The errors go through the C++ library's own raisers, which throw the standard types: the
// shipped program replaces them (ui/ZedtapRuntime.cpp), as a std::invalid_argument built here
// would bring both std::string instantiations into it.

namespace vcl::layout {

namespace {

// Places one child in `space` and takes its outer box off that space.
TRect Place(const TAlignedChild& child, TRect& space) {
    const TMargins m = child.AlignWithMargins ? child.Margins : TMargins{0, 0, 0, 0};
    const int across = m.Left + m.Right;
    const int down = m.Top + m.Bottom;
    const int innerWidth = std::max(0, space.Width - across);
    const int innerHeight = std::max(0, space.Height - down);
    const int keptWidth = std::max(0, child.Bounds.Width);
    const int keptHeight = std::max(0, child.Bounds.Height);

    switch (child.Align) {
    case TAlign::alTop: {
        const TRect r{space.Left + m.Left, space.Top + m.Top, innerWidth, keptHeight};
        const int taken = std::clamp(keptHeight + down, 0, space.Height);
        space.Top += taken;
        space.Height -= taken;
        return r;
    }
    case TAlign::alBottom: {
        const TRect r{space.Left + m.Left, space.Bottom() - m.Bottom - keptHeight, innerWidth, keptHeight};
        space.Height -= std::clamp(keptHeight + down, 0, space.Height);
        return r;
    }
    case TAlign::alLeft: {
        const TRect r{space.Left + m.Left, space.Top + m.Top, keptWidth, innerHeight};
        const int taken = std::clamp(keptWidth + across, 0, space.Width);
        space.Left += taken;
        space.Width -= taken;
        return r;
    }
    case TAlign::alRight: {
        const TRect r{space.Right() - m.Right - keptWidth, space.Top + m.Top, keptWidth, innerHeight};
        space.Width -= std::clamp(keptWidth + across, 0, space.Width);
        return r;
    }
    case TAlign::alClient:
        // Takes nothing off: a second alClient child lies over the first.
        return TRect{space.Left + m.Left, space.Top + m.Top, innerWidth, innerHeight};
    case TAlign::alNone:
        break;
    }
    return child.Bounds;
}

}  // namespace

std::vector<TRect> AlignChildren(const TRect& client, const std::vector<TAlignedChild>& children) {
    std::vector<TRect> result(children.size());
    TRect space{client.Left, client.Top, std::max(0, client.Width), std::max(0, client.Height)};
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i].Align == TAlign::alNone) result[i] = children[i].Bounds;
    for (const TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient})
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i].Align == pass) result[i] = Place(children[i], space);
    return result;
}

TRect PanelClientRect(int width, int height, int bevelWidth) {
    if (bevelWidth < 0) std::__throw_invalid_argument("PanelClientRect: negative bevel width");
    return TRect{bevelWidth, bevelWidth, std::max(0, width - 2 * bevelWidth), std::max(0, height - 2 * bevelWidth)};
}

int Scale(int value, int newDpi, int oldDpi) {
    if (newDpi <= 0 || oldDpi <= 0) std::__throw_invalid_argument("Scale: dpi must be positive");
    const long long product = static_cast<long long>(value) * newDpi;
    // Both dpi are positive, so rounding away from zero depends on the sign of value alone.
    const long long half = oldDpi / 2;
    const long long q = product >= 0 ? (product + half) / oldDpi : (product - half) / oldDpi;
    if (q > INT_MAX || q < INT_MIN) std::__throw_overflow_error("Scale: result does not fit an int");
    return static_cast<int>(q);
}

}  // namespace vcl::layout
