// The handle text of both builds, and reading it back, tested for both widths in one run.
#include "BuildWidth.h"
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <type_traits>

using buildwidth::HandleText;
using buildwidth::ParseHandleText;

template <class Int>
struct TextCase {
    Int value;
    const wchar_t* text;
};

// The texts of each width's handles, worked out by hand: signed in the 64-bit build, unsigned in
// the 32-bit one.
template <class Int>
struct TextCases;
template <>
struct TextCases<std::int64_t> {
    static constexpr TextCase<std::int64_t> values[] = {
        {0, L"0"},   {7, L"7"}, {0x3002E, L"196654"}, {-1, L"-1"}, {-4294770642LL, L"-4294770642"},
        {INT64_MAX, L"9223372036854775807"}, {INT64_MIN, L"-9223372036854775808"}};
};
template <>
struct TextCases<std::uint32_t> {
    static constexpr TextCase<std::uint32_t> values[] = {{0, L"0"},
                                                         {65568, L"65568"},
                                                         {0x80000000u, L"2147483648"},
                                                         {0xFFFFFFFEu, L"4294967294"},
                                                         {0xFFFFFFFFu, L"4294967295"}};
};

template <class Int>
class HandleTextOfWidth : public ::testing::Test {};

struct WidthName {
    template <class Int>
    static std::string GetName(int) {
        return std::is_signed_v<Int> ? "Signed64" : "Unsigned32";
    }
};
using Widths = ::testing::Types<std::int64_t, std::uint32_t>;
TYPED_TEST_SUITE(HandleTextOfWidth, Widths, WidthName);

TYPED_TEST(HandleTextOfWidth, WritesDecimalAndReadsItBack) {
    for (const auto& c : TextCases<TypeParam>::values) {
        EXPECT_EQ(HandleText(c.value), c.text);
        EXPECT_EQ(ParseHandleText<TypeParam>(c.text), std::optional<TypeParam>(c.value)) << c.text;
    }
}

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
