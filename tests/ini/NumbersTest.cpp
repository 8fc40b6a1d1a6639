/*
 * Tests ParseInteger's integer rule and the colour text conversions ColorToString and
 * StringToColor, each through tables of inputs and expected results.
 */
#include <gtest/gtest.h>

#include "ini/ColorText.h"
#include "ini/Numbers.h"

using velmora::ini::ColorToString;
using velmora::ini::ParseInteger;
using velmora::ini::StringToColor;

// Hex may start with 0x, 0X, $ or a bare x or X after an optional sign, leading blanks and zeros
// are accepted, and $FFFFFFFF fills 32 bits and reads as −1.
TEST(IntegerRule, AcceptsDecimalAndEveryHexPrefix) {
    const std::pair<const char*, int> cases[] = {
        {"800", 800},     {"  42", 42},    {"-7", -7},           {"+7", 7},
        {"0x400", 1024},  {"0X400", 1024}, {"$400", 1024},       {"x1f", 31},
        {"X1F", 31},      {"-$10", -16},   {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1}, {"007", 7},
    };
    for (auto [text, value] : cases) {
        auto parsed = ParseInteger(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, value) << text;
    }
}

// Trailing blanks, a lone sign or prefix, a sign after the prefix and values beyond 32 bits, such
// as 2147483648 or nine hex digits, must all fail.
TEST(IntegerRule, RejectsEverythingElse) {
    for (const char* text : {"", " ", "abc", "12a", "12 ", "-", "$", "0x", "2147483648", "-2147483649",
                             "$100000000", "1.5", "1e3", "--1", "0x-1"}) {
        EXPECT_FALSE(ParseInteger(text).has_value()) << '"' << text << '"';
    }
}

// Only an exact match gets a name: 0xFEFFFF, one step from white, is written as $ and eight hex
// digits.
TEST(ColorText, WritesTheSixteenNamesOrDollarHex) {
    EXPECT_EQ(ColorToString(0xFFFFFF), "clWhite");
    EXPECT_EQ(ColorToString(0x000000), "clBlack");
    EXPECT_EQ(ColorToString(0x0000FF), "clRed");  // red lives in the low byte
    EXPECT_EQ(ColorToString(0x800000), "clNavy");
    EXPECT_EQ(ColorToString(0x123456), "$00123456");
    EXPECT_EQ(ColorToString(0xFEFFFF), "$00FEFFFF");
}

// System colour names read as values with the top bit set, and a plain number goes through the
// integer rule, so −1 gives 0xFFFFFFFF.
TEST(ColorText, ReadsNamesInAnyCaseSystemColoursAndNumbers) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"clWhite", 0xFFFFFF},    {"CLWHITE", 0xFFFFFF},    {"clred", 0x0000FF},
        {"clScrollBar", 0x80000000}, {"clInfoBk", 0x80000018}, {"clBtnFace", 0x8000000F},
        {"clNone", 0x1FFFFFFF},   {"$00123456", 0x123456},  {"255", 255},
        {"0", 0},                 {"-1", 0xFFFFFFFF},
    };
    for (auto [text, value] : cases) {
        auto parsed = StringToColor(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, value) << text;
    }
    EXPECT_FALSE(StringToColor("").has_value());
    EXPECT_FALSE(StringToColor("clPink").has_value());
}

TEST(ColorText, EveryWrittenColourReadsBack) {
    for (std::uint32_t c : {0x000000u, 0x808080u, 0xC0C0C0u, 0x00FFFFu, 0xABCDEFu, 0xFFFFFEu})
        EXPECT_EQ(StringToColor(ColorToString(c)), c);
}
