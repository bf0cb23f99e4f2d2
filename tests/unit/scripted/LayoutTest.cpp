// Layout arithmetic of the component layer and the main window's column rule: no windows, only
// numbers.
#include "Layout.h"
#include "ListColumns.h"

#include <gtest/gtest.h>

#include <climits>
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

// The rectangle carries the size asked for; the layout replaces its 0, 0 corner for every aligned
// child. The width counts only for alLeft and alRight, the height only for alTop and alBottom, and
// neither for alClient, so callers pass 0 for the side that does not matter.
TAlignedChild Child(TAlign align, int width, int height) {
    return TAlignedChild{align, false, TMargins{0, 0, 0, 0}, TRect{0, 0, width, height}};
}

// TMargins takes its sides in the order left, top, right, bottom, and the true flag is what makes
// them count.
TAlignedChild ChildWithMargins(TAlign align, TMargins margins, int width, int height) {
    return TAlignedChild{align, true, margins, TRect{0, 0, width, height}};
}

// ---- Scale -----------------------------------------------------------------------------------

struct ScaleCase {
    // The result checked is value * newDpi / oldDpi, with the new resolution before the old one.
    // All four are plain ints, so a swapped pair compiles and scales the wrong way.
    int value, newDpi, oldDpi, expected;
};

class ScaleTest : public ::testing::TestWithParam<ScaleCase> {};

// Rounding must mirror around zero: 3 * 144 / 96 is 4.5 and gives 5, so -3 must give -5. Adding a
// half and truncating would be right for the first but give -4 for the second.
TEST_P(ScaleTest, RoundsHalfAwayFromZero) {
    const ScaleCase c = GetParam();
    EXPECT_EQ(Scale(c.value, c.newDpi, c.oldDpi), c.expected)
        << c.value << " * " << c.newDpi << " / " << c.oldDpi;
}

// 2'000'000'000 * 2 is 4'000'000'000, too big for an int although the quotient fits, so the
// product needs a wider type. INT_MIN at equal resolutions must come back as it is, which rules
// out negating it as an int, since its positive counterpart does not fit.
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
    // A new resolution of 0 is an error too, not a scale down to 0.
    EXPECT_THROW(Scale(1, 0, 96), std::invalid_argument);
    EXPECT_THROW(Scale(1, 96, 0), std::invalid_argument);
    EXPECT_THROW(Scale(1, -96, 96), std::invalid_argument);
    // The product is fine in 64 bits, but the quotient, 3'000'000'000, is above INT_MAX: it must
    // throw, not wrap.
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
    // Results stand in creation order, one for each child, whatever the layout order. The tops
    // take 15 + 8 rows (20 to 43) and the bottoms 10 + 12 (120 up to 98), leaving 55 rows for the
    // sides. The lefts then take 30 + 5 columns (10 to 45) and the rights 20 + 25 (210 down to
    // 165), leaving the client 120.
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
    const TMargins m{1, 2, 4, 8};
    // This child has the same margins but the flag off, so it sits flush at x 0 and fills all 46
    // rows from 20 to 66, where the right child beside it gets only 36.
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

// An alNone child takes no space, and a client child uses none up: both clients get the same full
// rectangle and overlap.
TEST(AlignChildren, NoneKeepsItsBoundsAndEveryClientGetsTheRest) {
    TAlignedChild free = ChildWithMargins(TAlign::alNone, TMargins{}, 0, 0);
    free.Bounds = TRect{5, 6, 7, 8};
    const std::vector<TAlignedChild> children = {free, Child(TAlign::alClient, 0, 0), Child(TAlign::alClient, 0, 0)};
    const std::vector<TRect> expected = {{5, 6, 7, 8}, {0, 0, 50, 40}, {0, 0, 50, 40}};
    EXPECT_EQ(AlignChildren(TRect{0, 0, 50, 40}, children), expected);
}

// Sizes along the free direction are clamped at 0, while the size a child asked for is kept even
// when it does not fit. The top child needs 3 + 50 + 3 rows of 30, so the rest starts and ends at
// row 30; the left child's 33 is that row plus its top margin, with height 0.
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

    // A parent of negative size counts as empty: the client still starts at its margins, 3, 3, and
    // its size is 0 rather than -11.
    EXPECT_EQ(AlignChildren(TRect{0, 0, -5, -5}, {ChildWithMargins(TAlign::alClient, m, 0, 0)}),
              std::vector<TRect>({TRect{3, 3, 0, 0}}));
}

// ---- PanelClientRect -------------------------------------------------------------------------

struct BevelCase {
    int width, height, bevel;
    TRect expected;
};

class PanelClientRectTest : public ::testing::TestWithParam<BevelCase> {};

// Both sizes lose the bevel twice, once for each edge: 1388 by 66 with bevel 1 gives 1386 by 64.
// When the bevels meet, as in 1 by 1 with bevel 1, the size stops at 0 but the corner still moves
// in by the bevel.
TEST_P(PanelClientRectTest, InsetByTheBevelOnEverySide) {
    const BevelCase c = GetParam();
    EXPECT_EQ(PanelClientRect(c.width, c.height, c.bevel), c.expected)
        << c.width << "x" << c.height << " bevel " << c.bevel;
}

INSTANTIATE_TEST_SUITE_P(Table, PanelClientRectTest,
                         ::testing::Values(BevelCase{100, 50, 0, {0, 0, 100, 50}},
                                           BevelCase{1388, 66, 1, {1, 1, 1386, 64}},
                                           BevelCase{10, 12, 3, {3, 3, 4, 6}},
                                           BevelCase{1, 1, 1, {1, 1, 0, 0}},
                                           BevelCase{0, 0, 2, {2, 2, 0, 0}}));

TEST(PanelClientRectErrors, NegativeBevelThrows) {
    EXPECT_THROW(PanelClientRect(10, 10, -1), std::invalid_argument);
}

// ---- List columns ----------------------------------------------------------------------------

struct ColumnCase {
    int clientWidth, executable, title;
};

class ColumnWidthsTest : public ::testing::TestWithParam<ColumnCase> {};

// What is left after the fixed 75 + 50 is split between the first two columns, and an odd pixel
// goes to the first: 1384 - 125 is 1259, so 630 and 629.
TEST_P(ColumnWidthsTest, FixedColumnsAndTwoSharedOnes) {
    const ColumnCase c = GetParam();
    const std::vector<int> widths = ListColumnWidths(c.clientWidth);
    const std::vector<int> expected = {c.executable, c.title, 75, 50};
    EXPECT_EQ(widths, expected) << "client width " << c.clientWidth;
    // Below 125 the fixed columns keep their widths and the shared ones stop at 0, so the sum is
    // larger than the client width and cannot be compared with it.
    if (c.clientWidth >= 125) {
        EXPECT_EQ(widths[0] + widths[1] + widths[2] + widths[3], c.clientWidth) << "client width " << c.clientWidth;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ColumnWidthsTest,
                         ::testing::Values(ColumnCase{1384, 630, 629}, ColumnCase{1385, 630, 630},
                                           ColumnCase{1386, 631, 630}, ColumnCase{127, 1, 1},
                                           ColumnCase{126, 1, 0}, ColumnCase{125, 0, 0}, ColumnCase{124, 0, 0},
                                           ColumnCase{0, 0, 0}, ColumnCase{-10, 0, 0}));

}  // namespace
