// The handle text of both builds, and reading it back, tested for both widths in one run.
#include "BuildWidth.h"
#include <gtest/gtest.h>

using buildwidth::HandleText;
using buildwidth::ParseHandleText;

// The type of `value` picks the HandleText overload under test, so one run covers both widths
// whichever build it is compiled for.
struct TextCase64 {
    std::int64_t value;
    const wchar_t* text;
};

class HandleText64 : public ::testing::TestWithParam<TextCase64> {};

TEST_P(HandleText64, WritesSignedDecimalAndReadsItBack) {
    const auto& c = GetParam();
    EXPECT_EQ(HandleText(c.value), c.text);
    auto back = ParseHandleText<std::int64_t>(c.text);
    // An assertion, not an expectation: it leaves the test before an empty optional is
    // dereferenced below.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.value);
}

// -4294770642 is 196654 - 2^32: the same low half as 0x3002E, with the upper 32 bits all set.
// INT64_MIN has no positive counterpart, so reading its digits first and negating afterwards would
// overflow.
INSTANTIATE_TEST_SUITE_P(Values, HandleText64,
                         ::testing::Values(TextCase64{0, L"0"}, TextCase64{7, L"7"},
                                           TextCase64{0x3002E, L"196654"},
                                           TextCase64{-1, L"-1"},
                                           TextCase64{-4294770642LL, L"-4294770642"},
                                           TextCase64{INT64_MAX, L"9223372036854775807"},
                                           TextCase64{INT64_MIN, L"-9223372036854775808"}));

struct TextCase32 {
    std::uint32_t value;
    const wchar_t* text;
};

class HandleText32 : public ::testing::TestWithParam<TextCase32> {};

TEST_P(HandleText32, WritesUnsignedDecimalAndReadsItBack) {
    const auto& c = GetParam();
    EXPECT_EQ(HandleText(c.value), c.text);
    auto back = ParseHandleText<std::uint32_t>(c.text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.value);
}

// From 0x80000000 up the top bit is set; written as signed 32-bit numbers, these would come out
// negative, 0xFFFFFFFF as -1.
INSTANTIATE_TEST_SUITE_P(Values, HandleText32,
                         ::testing::Values(TextCase32{0, L"0"}, TextCase32{65568, L"65568"},
                                           TextCase32{0x80000000u, L"2147483648"},
                                           TextCase32{0xFFFFFFFEu, L"4294967294"},
                                           TextCase32{0xFFFFFFFFu, L"4294967295"}));

TEST(HandleTextParse, RefusesWhatTheSurveyNeverWrites) {
    // The whole text must be the number: "0x10" and "12a" begin with digits, and a reader stopping
    // at the first bad character would return 0 and 12.
    for (const wchar_t* text : {L"", L"-", L"+5", L" 5", L"5 ", L"0x10", L"1,000", L"12a"}) {
        EXPECT_FALSE(ParseHandleText<std::int64_t>(text).has_value()) << text;
        EXPECT_FALSE(ParseHandleText<std::uint32_t>(text).has_value()) << text;
    }
    // The unsigned width takes no minus sign, and each number below lies one past a limit:
    // 4294967296 is 2^32, which would wrap to 0.
    EXPECT_FALSE(ParseHandleText<std::uint32_t>(L"-1").has_value());
    EXPECT_FALSE(ParseHandleText<std::uint32_t>(L"4294967296").has_value());
    EXPECT_FALSE(ParseHandleText<std::int64_t>(L"9223372036854775808").has_value());
    EXPECT_FALSE(ParseHandleText<std::int64_t>(L"-9223372036854775809").has_value());
}

TEST(HandleTextParse, NegativeTextGivesHandleWithUpperBitsSet) {
    auto value = ParseHandleText<std::int64_t>(L"-2");
    ASSERT_TRUE(value.has_value());
    // Made unsigned before the shift, so that zeros come in from the left; shifting the signed -2
    // would give -1, not 0xFFFFFFFF.
    auto bits = static_cast<std::uint64_t>(*value);
    EXPECT_EQ(bits >> 32, 0xFFFFFFFFu);
    EXPECT_EQ(bits & 0xFFFFFFFFu, 0xFFFFFFFEu);
}
