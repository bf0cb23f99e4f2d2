// Layout arithmetic of the component layer: no windows, only numbers.
#include "Layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace vcl::layout {
// Readable failures instead of byte dumps.
void PrintTo(const TRect& r, std::ostream* os) {
    *os << "{" << r.Left << ", " << r.Top << ", " << r.Width << ", " << r.Height << "}";
}
}  // namespace vcl::layout

namespace {

using namespace vcl::layout;

struct NamedRect {
    const char* name;
    TRect TMainWindowLayout::*rect;
};

constexpr NamedRect kAllRects[] = {
    {"Panel1", &TMainWindowLayout::Panel1},   {"Panel2", &TMainWindowLayout::Panel2},
    {"Button1", &TMainWindowLayout::Button1}, {"Panel4", &TMainWindowLayout::Panel4},
    {"Label1", &TMainWindowLayout::Label1},   {"SpinEdit1", &TMainWindowLayout::SpinEdit1},
    {"Label2", &TMainWindowLayout::Label2},   {"Panel3", &TMainWindowLayout::Panel3},
    {"ListView1", &TMainWindowLayout::ListView1},
};

// The size along the direction that the alignment stretches is passed as 0 in the tests, because
// layout replaces it: a left child given as 30 x 0 comes back as 30 x 55 below. Only the thickness
// (width for left and right, height for top and bottom) feeds into the result.
TAlignedChild Child(TAlign align, int width, int height) {
    return TAlignedChild{align, false, TMargins{0, 0, 0, 0}, TRect{0, 0, width, height}};
}

// Also switches AlignWithMargins on; with the flag off the margins would have no effect, however
// large they are.
TAlignedChild ChildWithMargins(TAlign align, TMargins margins, int width, int height) {
    return TAlignedChild{align, true, margins, TRect{0, 0, width, height}};
}

// ---- Scale -----------------------------------------------------------------------------------

struct ScaleCase {
    // The first three fields follow the argument order of Scale: the new DPI comes before the old
    // one, and the expected value is value * newDpi / oldDpi, rounded.
    int value, newDpi, oldDpi, expected;
};

// The fixture holds no state. It exists so that the TEST_P body runs once for each row of the
// table instantiated below it.
class ScaleTest : public ::testing::TestWithParam<ScaleCase> {};

// Negative halves are the telling cases: -3 * 144 / 96 is -4.5 and must give -5, where adding a
// half and rounding down would give -4.
TEST_P(ScaleTest, RoundsHalfAwayFromZero) {
    const ScaleCase c = GetParam();
    EXPECT_EQ(Scale(c.value, c.newDpi, c.oldDpi), c.expected)
        << c.value << " * " << c.newDpi << " / " << c.oldDpi;
}

// The rows with divisor 3 pin down what counts as a half: 4 / 3 must stay 1, but would become 2 if
// the half of 3 were itself rounded up to 2 before being added.
INSTANTIATE_TEST_SUITE_P(
    Table, ScaleTest,
    ::testing::Values(ScaleCase{3, 144, 96, 5},      // 4.5
                      ScaleCase{13, 144, 96, 20},    // 19.5
                      ScaleCase{115, 144, 96, 173},  // 172.5
                      ScaleCase{66, 144, 96, 99}, ScaleCase{1394, 144, 96, 2091},
                      ScaleCase{-3, 144, 96, -5},    // -4.5
                      ScaleCase{-13, 144, 96, -20},  // -19.5
                      ScaleCase{7, 1, 2, 4}, ScaleCase{-7, 1, 2, -4},
                      ScaleCase{5, 1, 3, 2},    // 1.67, odd divisor
                      ScaleCase{4, 1, 3, 1},    // 1.33
                      ScaleCase{-5, 1, 3, -2},  // -1.67
                      ScaleCase{1, 120, 96, 1},  // 1.25
                      ScaleCase{3, 120, 96, 4},  // 3.75
                      ScaleCase{5, 72, 96, 4},   // 3.75, shrinking
                      ScaleCase{0, 144, 96, 0}, ScaleCase{3, 96, 96, 3},
                      // Intermediates past 32 bits.
                      ScaleCase{2'000'000'000, 2, 4, 1'000'000'000},
                      ScaleCase{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, ScaleCase{INT_MIN, 1, 1, INT_MIN}));

TEST(ScaleErrors, BadDpiAndOverflowThrow) {
    EXPECT_THROW(Scale(1, 0, 96), std::invalid_argument);
    EXPECT_THROW(Scale(1, 96, 0), std::invalid_argument);
    EXPECT_THROW(Scale(1, -96, 96), std::invalid_argument);
    // Only the final result has to fit an int: 2'000'000'000 * 3 / 2 is 3'000'000'000, above
    // INT_MAX, so it throws, while the table's 2'000'000'000 * 2 / 4 passes although its product
    // is too large as well.
    EXPECT_THROW(Scale(2'000'000'000, 3, 2), std::overflow_error);
    EXPECT_THROW(Scale(INT_MIN, 2, 1), std::overflow_error);
}

// ---- AlignChildren ---------------------------------------------------------------------------

TEST(AlignChildren, AlignDecidesOrderAndCreationOrderDecidesStacking) {
    // Created in the reverse of the order they are laid out in.
    const std::vector<TAlignedChild> children = {
        Child(TAlign::alClient, 0, 0),   Child(TAlign::alRight, 20, 0), Child(TAlign::alLeft, 30, 0),
        Child(TAlign::alBottom, 0, 10),  Child(TAlign::alTop, 0, 15),   Child(TAlign::alRight, 25, 0),
        Child(TAlign::alLeft, 5, 0),     Child(TAlign::alBottom, 0, 12), Child(TAlign::alTop, 0, 8),
    };
    // Results come back in creation order, not in layout order. Tops take 15 + 8 rows and bottoms
    // 10 + 12 of the 100, which leaves y 43 to 98, hence the height 55 of the side children. Lefts
    // take 30 + 5 columns and rights 20 + 25 of the 200, which leaves 120 for the client.
    const std::vector<TRect> expected = {
        {45, 43, 120, 55},  // client: what is left
        {190, 43, 20, 55},  // first right is outermost
        {10, 43, 30, 55},   // first left is outermost
        {10, 110, 200, 10}, // first bottom is lowest
        {10, 20, 200, 15},  // first top is highest
        {165, 43, 25, 55}, {40, 43, 5, 55}, {10, 98, 200, 12}, {10, 35, 200, 8},
    };
    EXPECT_EQ(AlignChildren(TRect{10, 20, 200, 100}, children), expected);
}

TEST(AlignChildren, MarginsPerSideOnlyWithAlignWithMargins) {
    // Left, top, right, bottom. The four values differ so that a mixed-up side changes the
    // expected numbers.
    const TMargins m{1, 2, 4, 8};
    TAlignedChild marginsIgnored = ChildWithMargins(TAlign::alLeft, m, 7, 0);
    marginsIgnored.AlignWithMargins = false;
    const std::vector<TAlignedChild> children = {
        ChildWithMargins(TAlign::alTop, m, 0, 10), marginsIgnored, ChildWithMargins(TAlign::alRight, m, 6, 0),
        ChildWithMargins(TAlign::alBottom, m, 0, 4), ChildWithMargins(TAlign::alClient, m, 0, 0),
    };
    // Top takes 2+10+8 off the top, bottom 2+4+8 off the bottom, the left child 7 and the right
    // child 1+6+4; the client child keeps its own margins inside the rest (7..89 x 20..66).
    const std::vector<TRect> expected = {
        {1, 2, 95, 10}, {0, 20, 7, 46}, {90, 22, 6, 36}, {1, 68, 95, 4}, {8, 22, 77, 36},
    };
    EXPECT_EQ(AlignChildren(TRect{0, 0, 100, 80}, children), expected);
}

// The alNone child takes nothing from the parent's area, and neither does a client child, so both
// clients get the same full 50 x 40 and overlap.
TEST(AlignChildren, NoneKeepsItsBoundsAndEveryClientGetsTheRest) {
    TAlignedChild free = ChildWithMargins(TAlign::alNone, TMargins{}, 0, 0);
    free.Bounds = TRect{5, 6, 7, 8};
    const std::vector<TAlignedChild> children = {free, Child(TAlign::alClient, 0, 0), Child(TAlign::alClient, 0, 0)};
    const std::vector<TRect> expected = {{5, 6, 7, 8}, {0, 0, 50, 40}, {0, 0, 50, 40}};
    EXPECT_EQ(AlignChildren(TRect{0, 0, 50, 40}, children), expected);
}

// The left child uses up all 40 columns, so the client starts at 40 + 3 = 43 with width 0. The
// right child still ends at the parent's right edge, 30 + 10 = 40, and does not pull that start
// back.
TEST(AlignChildren, TooLittleSpaceGivesNoNegativeSizes) {
    const TMargins m{3, 3, 3, 3};
    const std::vector<TAlignedChild> children = {
        ChildWithMargins(TAlign::alTop, m, 0, 50), Child(TAlign::alBottom, 0, 10),
        ChildWithMargins(TAlign::alLeft, m, 60, 0), Child(TAlign::alRight, 10, 0),
        ChildWithMargins(TAlign::alClient, m, 0, 0),
    };
    // The oversized top child keeps its height but uses up only the 30 rows there are, so the
    // bottom child still ends at the parent's bottom edge; likewise left and right.
    const std::vector<TRect> expected = {
        {3, 3, 34, 50}, {0, 20, 40, 10}, {3, 33, 60, 0}, {30, 30, 10, 0}, {43, 33, 0, 0},
    };
    EXPECT_EQ(AlignChildren(TRect{0, 0, 40, 30}, children), expected);

    // A parent of negative size behaves the same way: the margins still move the origin to 3, 3,
    // and the size of -5 - 3 - 3 is raised to 0.
    EXPECT_EQ(AlignChildren(TRect{0, 0, -5, -5}, {ChildWithMargins(TAlign::alClient, m, 0, 0)}),
              std::vector<TRect>({TRect{3, 3, 0, 0}}));
}

// ---- PanelClientRect -------------------------------------------------------------------------

struct BevelCase {
    int width, height, bevel;
    TRect expected;
};

class PanelClientRectTest : public ::testing::TestWithParam<BevelCase> {};

TEST_P(PanelClientRectTest, InsetByTheBevelOnEverySide) {
    const BevelCase c = GetParam();
    EXPECT_EQ(PanelClientRect(c.width, c.height, c.bevel), c.expected)
        << c.width << "x" << c.height << " bevel " << c.bevel;
}

// Each dimension loses the bevel twice, so 1388 x 66 with bevel 1 leaves 1386 x 64. When nothing
// is left, the size stops at 0 but the origin stays at the bevel, even outside a 0 x 0 panel.
INSTANTIATE_TEST_SUITE_P(Table, PanelClientRectTest,
                         ::testing::Values(BevelCase{100, 50, 0, {0, 0, 100, 50}},
                                           BevelCase{1388, 66, 1, {1, 1, 1386, 64}},
                                           BevelCase{10, 12, 3, {3, 3, 4, 6}},
                                           BevelCase{1, 1, 1, {1, 1, 0, 0}},
                                           BevelCase{0, 0, 2, {2, 2, 0, 0}}));

TEST(PanelClientRectErrors, NegativeBevelThrows) {
    EXPECT_THROW(PanelClientRect(10, 10, -1), std::invalid_argument);
}

// ---- The main window -------------------------------------------------------------------------

TEST(MainWindowLayout, DesignSizeAt96Dpi) {
    const TMainWindowLayout l = MainWindowLayout(1394, 624, 96);
    const TRect expected[] = {
        {0, 0, 1394, 624},   // Panel1
        {3, 555, 1388, 66},  // Panel2
        {4, 4, 1265, 58},    // Button1
        {1272, 1, 115, 64},  // Panel4
        {3, 3, 109, 13},     // Label1
        {3, 22, 109, 22},    // SpinEdit1
        {3, 48, 109, 13},    // Label2
        {0, 0, 1394, 552},   // Panel3
        {3, 3, 1388, 546},   // ListView1
    };
    for (std::size_t i = 0; i < std::size(kAllRects); ++i)
        EXPECT_EQ(l.*kAllRects[i].rect, expected[i]) << kAllRects[i].name;
}

TEST(MainWindowLayout, At144DpiEveryEdgeStaysNearOneAndAHalfTimesTheDesign) {
    const TMainWindowLayout base = MainWindowLayout(1394, 624, 96);
    const TMainWindowLayout l = MainWindowLayout(2091, 936, 144);

    // Each scaled value (5 for 3, 20 for 13, 173 for 115) is off by up to half a pixel, and along
    // one edge several of them add up: one pixel is enough for most rectangles, but Button1's right
    // edge and ListView1's bottom edge carry three such errors and SpinEdit1's top and bottom four
    // (three margins and Label1's height). Tolerances are in half pixels.
    const struct {
        TRect TMainWindowLayout::*rect;
        int halfPixels;
    } tolerance[] = {
        {&TMainWindowLayout::Panel1, 2}, {&TMainWindowLayout::Panel2, 2}, {&TMainWindowLayout::Button1, 3},
        {&TMainWindowLayout::Panel4, 2}, {&TMainWindowLayout::Label1, 2}, {&TMainWindowLayout::SpinEdit1, 4},
        {&TMainWindowLayout::Label2, 2}, {&TMainWindowLayout::Panel3, 2}, {&TMainWindowLayout::ListView1, 3},
    };
    for (std::size_t i = 0; i < std::size(kAllRects); ++i) {
        ASSERT_EQ(tolerance[i].rect, kAllRects[i].rect);
        const TRect a = l.*kAllRects[i].rect;
        const TRect b = base.*kAllRects[i].rect;
        const int edges[][2] = {{a.Left, b.Left}, {a.Top, b.Top}, {a.Right(), b.Right()}, {a.Bottom(), b.Bottom()}};
        for (const auto& e : edges)  // twice the edge against three times the design edge
            EXPECT_LE(std::abs(2 * e[0] - 3 * e[1]), tolerance[i].halfPixels)
                << kAllRects[i].name << " at 144 dpi is " << ::testing::PrintToString(a) << ", at 96 dpi "
                << ::testing::PrintToString(b);
    }

    // By hand, margin 5, heights 99 / 20 / 33, Panel4 173 wide, bevel 1:
    // Panel2: outer box 5+99+5 = 109 off the bottom: top 936-109+5 = 832, width 2091-10 = 2081.
    EXPECT_EQ(l.Panel2, (TRect{5, 832, 2081, 99}));
    // Panel4: Panel2's client is 1,1,2079,97, so left 1+2079-173 = 1907.
    EXPECT_EQ(l.Panel4, (TRect{1907, 1, 173, 97}));
    // Button1: 1..1907 x 1..98 less the margins: 6, 6, 1906-10 = 1896, 97-10 = 87.
    EXPECT_EQ(l.Button1, (TRect{6, 6, 1896, 87}));
    // SpinEdit1: top 5 + 20 + 5 + 5 = 35, width 173-10 = 163.
    EXPECT_EQ(l.SpinEdit1, (TRect{5, 35, 163, 33}));
    // ListView1: Panel3 is 936-109 = 827 high.
    EXPECT_EQ(l.ListView1, (TRect{5, 5, 2081, 817}));
}

class MainWindowTiling : public ::testing::TestWithParam<int> {};

TEST_P(MainWindowTiling, RectanglesTileAtEveryDpi) {
    const int dpi = GetParam();
    const int w = Scale(design::ClientWidth, dpi, 96);
    const int h = Scale(design::ClientHeight, dpi, 96);
    const int m = Scale(design::Margin, dpi, 96);
    const int bevel = 1;
    const TMainWindowLayout l = MainWindowLayout(w, h, dpi);

    EXPECT_EQ(l.Panel1, (TRect{0, 0, w, h}));
    // Panel1: Panel2 at the bottom inside its margins, Panel3 above it.
    EXPECT_EQ(l.Panel2.Height, Scale(design::Panel2Height, dpi, 96));
    EXPECT_EQ(l.Panel2.Left, m);
    EXPECT_EQ(l.Panel2.Right() + m, l.Panel1.Width);
    EXPECT_EQ(l.Panel2.Bottom() + m, l.Panel1.Height);
    EXPECT_EQ(l.Panel3, (TRect{0, 0, w, l.Panel2.Top - m}));
    // Panel3: the list inside its margins.
    EXPECT_EQ(l.ListView1, (TRect{m, m, l.Panel3.Width - 2 * m, l.Panel3.Height - 2 * m}));
    // Panel2: Panel4 against the right bevel, Button1 fills the rest within its margins.
    EXPECT_EQ(l.Panel4, (TRect{l.Panel2.Width - bevel - Scale(design::Panel4Width, dpi, 96), bevel,
                               Scale(design::Panel4Width, dpi, 96), l.Panel2.Height - 2 * bevel}));
    EXPECT_EQ(l.Button1.Left, bevel + m);
    EXPECT_EQ(l.Button1.Top, bevel + m);
    EXPECT_EQ(l.Button1.Right() + m, l.Panel4.Left);
    EXPECT_EQ(l.Button1.Bottom() + m + bevel, l.Panel2.Height);
    // Panel4: two labels and the spin edit, each inside its margins.
    const int inner = l.Panel4.Width - 2 * m;
    EXPECT_EQ(l.Label1, (TRect{m, m, inner, Scale(design::LabelHeight, dpi, 96)}));
    EXPECT_EQ(l.SpinEdit1, (TRect{m, l.Label1.Bottom() + 2 * m, inner, Scale(design::SpinEditHeight, dpi, 96)}));
    EXPECT_EQ(l.Label2, (TRect{m, l.Panel4.Height - m - l.Label1.Height, inner, l.Label1.Height}));
}

INSTANTIATE_TEST_SUITE_P(Dpi, MainWindowTiling, ::testing::Values(96, 120, 144, 168, 192));

struct ClientSize {
    int width, height;
};

class MainWindowResize : public ::testing::TestWithParam<ClientSize> {};

TEST_P(MainWindowResize, OnlyTheListAndTheButtonFollowTheClientSize) {
    const auto [w, h] = GetParam();
    const TMainWindowLayout l = MainWindowLayout(w, h, 96);
    const TMainWindowLayout atDesign = MainWindowLayout(1394, 624, 96);

    EXPECT_EQ(l.Panel2, (TRect{3, h - 3 - 66, w - 6, 66}));
    EXPECT_EQ(l.Panel4, (TRect{w - 6 - 1 - 115, 1, 115, 64}));
    EXPECT_EQ(l.Button1, (TRect{4, 4, w - 6 - 2 - 115 - 6, 58}));
    EXPECT_EQ(l.ListView1, (TRect{3, 3, w - 6, h - 72 - 6}));
    EXPECT_EQ(l.Label1, atDesign.Label1);
    EXPECT_EQ(l.SpinEdit1, atDesign.SpinEdit1);
    EXPECT_EQ(l.Label2, atDesign.Label2);
}

// The last case is the smallest that leaves the button and the list a pixel each.
INSTANTIATE_TEST_SUITE_P(Sizes, MainWindowResize,
                         ::testing::Values(ClientSize{1394, 624}, ClientSize{800, 600}, ClientSize{1920, 1080},
                                           ClientSize{1395, 625}, ClientSize{130, 79}));

TEST(MainWindowLayout, TooSmallAClientShrinksTheButtonAndTheListToNothing) {
    for (const ClientSize size : {ClientSize{50, 40}, ClientSize{0, 0}}) {
        const TMainWindowLayout l = MainWindowLayout(size.width, size.height, 96);
        for (const NamedRect& n : kAllRects) {
            EXPECT_GE((l.*n.rect).Width, 0) << n.name << " at " << size.width << "x" << size.height;
            EXPECT_GE((l.*n.rect).Height, 0) << n.name << " at " << size.width << "x" << size.height;
        }
        EXPECT_EQ(l.Panel2.Height, 66);
        EXPECT_EQ(l.Panel4.Width, 115);
        EXPECT_EQ(l.Button1.Width, 0);
        EXPECT_EQ(l.ListView1.Height, 0);
    }
}

TEST(MainWindowLayout, BadArgumentsThrow) {
    EXPECT_THROW(MainWindowLayout(1394, 624, 0), std::invalid_argument);
    EXPECT_THROW(MainWindowLayout(-1, 624, 96), std::invalid_argument);
    EXPECT_THROW(MainWindowLayout(1394, -1, 96), std::invalid_argument);
}

// ---- List columns ----------------------------------------------------------------------------

struct ColumnCase {
    int clientWidth, executable, title;
};

class ColumnWidthsTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnWidthsTest, FixedColumnsAndTwoSharedOnes) {
    const ColumnCase c = GetParam();
    const std::array<int, 4> widths = ColumnWidths(c.clientWidth);
    const std::array<int, 4> expected = {c.executable, c.title, 75, 50};
    EXPECT_EQ(widths, expected) << "client width " << c.clientWidth;
    if (c.clientWidth >= 125) {
        EXPECT_EQ(widths[0] + widths[1] + widths[2] + widths[3], c.clientWidth) << "client width " << c.clientWidth;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ColumnWidthsTest,
                         ::testing::Values(ColumnCase{1384, 630, 629}, ColumnCase{1385, 630, 630},
                                           ColumnCase{1386, 631, 630}, ColumnCase{127, 1, 1},
                                           ColumnCase{126, 1, 0}, ColumnCase{125, 0, 0}, ColumnCase{124, 0, 0},
                                           ColumnCase{0, 0, 0}, ColumnCase{-10, 0, 0}));

struct ClampCase {
    int index, requested, clientWidth, expected;
};

class ClampColumnWidthTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampColumnWidthTest, SnapsBackWhateverWasDragged) {
    const ClampCase c = GetParam();
    EXPECT_EQ(ClampColumnWidth(c.index, c.requested, c.clientWidth), c.expected)
        << "column " << c.index << " dragged to " << c.requested << " in " << c.clientWidth;
}

INSTANTIATE_TEST_SUITE_P(Table, ClampColumnWidthTest,
                         ::testing::Values(ClampCase{HandleColumn, 10, 1384, 75}, ClampCase{HandleColumn, 500, 1384, 75},
                                           ClampCase{PidColumn, 0, 1384, 50}, ClampCase{PidColumn, -20, 100, 50},
                                           ClampCase{ExecutableColumn, 10, 1384, 630},
                                           ClampCase{TitleColumn, 2000, 1384, 629},
                                           ClampCase{TitleColumn, 100, 1385, 630},
                                           ClampCase{ExecutableColumn, 300, 124, 0}));

TEST(ClampColumnWidthErrors, UnknownColumnThrows) {
    EXPECT_THROW(ClampColumnWidth(-1, 10, 1384), std::out_of_range);
    EXPECT_THROW(ClampColumnWidth(4, 10, 1384), std::out_of_range);
}

}  // namespace
