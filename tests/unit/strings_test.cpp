// The string utilities: a text centred in a width, a number written as text.
#include <gtest/gtest.h>

#include <string>

#include "support/strings.h"

namespace {

// The spare width is halved, and an odd cell left over goes to the right. "ABC" in 6 leaves 3
// spare cells, so 1 goes before and 2 after; the 39-character prompt in 80 leaves 41, split 20 and
// 21. An empty text becomes all padding, and width 0 gives an empty result whatever the text.
TEST(CentreText, PadsBothSidesWithTheLargerMarginOnTheRight) {
    struct Case {
        std::string text;
        // Kept as an int so that a failure message prints a number, not a character. The call
        // narrows it to std::uint8_t, so a row must stay within 0 to 255 or the cast wraps it.
        int width;
        char pad;
        std::string result;
    };
    const Case cases[] = {
        {"ABC", 6, '-', "-ABC--"},
        {"ABC", 7, '-', "--ABC--"},
        {"ABCD", 5, '.', "ABCD."},
        {"ABC", 3, '-', "ABC"},
        {"", 5, '*', "*****"},
        {"", 0, '*', ""},
        {"ABC", 0, '*', ""},
        {"X", 1, ' ', "X"},
        {"Erase all entries!  Are you sure? (Y/N)", 80, ' ',
         std::string(20, ' ') + "Erase all entries!  Are you sure? (Y/N)" + std::string(21, ' ')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentreText(c.text, static_cast<std::uint8_t>(c.width), c.pad).Str(), c.result)
            << '"' << c.text << "\" in " << c.width;
}

// Cutting mirrors padding: half of the excess, rounded down, goes from the left and the rest from
// the right. "ABCDEFG" in 2 has 5 characters too many, so 2 go from the left and 3 from the right,
// leaving "CD".
TEST(CentreText, LongerTextKeepsItsMiddleAndLosesTheLargerPartOnTheRight) {
    struct Case {
        std::string text;
        int width;
        std::string result;
    };
    const Case cases[] = {
        {"ABCDEF", 3, "BCD"},  // one cut at the left, two at the right
        {"ABCDEF", 4, "BCDE"},
        {"ABCDEF", 5, "ABCDE"},
        {"ABCDEFG", 2, "CD"},
        {"ABCDE", 1, "C"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentreText(c.text, static_cast<std::uint8_t>(c.width), '-').Str(), c.result)
            << '"' << c.text << "\" in " << c.width;
}

TEST(CentreText, WidestResultHoldsTwoHundredFiftyFiveCharacters) {
    // 255 is the widest value a std::uint8_t can pass. The 249 spare cells split into 124 and 125.
    ShortString line = CentreText("middle", 255, '=');
    EXPECT_EQ(line.Size(), 255u);
    EXPECT_EQ(line.Str(), std::string(124, '=') + "middle" + std::string(125, '='));
}

TEST(FormatNumber, WritesFixedPointWithoutLeadingBlanks) {
    struct Case {
        double value;
        int decimals;
        std::string text;
    };
    const Case cases[] = {
        {40, 0, "40"},
        {-7, 0, "-7"},
        {0, 0, "0"},
        {2.5, 2, "2.50"},
        {3.14159, 3, "3.142"},
        {1, 1, "1.0"},
        {-0.25, 2, "-0.25"},
        {65535, 0, "65535"},
        {123456789, 0, "123456789"},
        {-1234567890123.0, 0, "-1234567890123"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value, static_cast<std::uint8_t>(c.decimals)).Str(), c.text)
            << c.value << " with " << c.decimals << " decimals";
}

// Halves round away from zero, for negative values too: -2.5 gives -3. Values such as 2.5 and
// 0.125 are exact in binary, so they are true ties, which rounding to even would turn into 2 and
// 0.12. A carry may lengthen the number, as 9.96 becomes 10.0.
TEST(FormatNumber, FirstDroppedDigitOfFiveOrMoreRoundsUp) {
    struct Case {
        double value;
        int decimals;
        std::string text;
    };
    const Case cases[] = {
        {2.5, 0, "3"}, {0.5, 0, "1"}, {1.49, 0, "1"}, {0.125, 2, "0.13"}, {9.96, 1, "10.0"},
        {-2.5, 0, "-3"}, {-0.75, 1, "-0.8"}, {99.5, 0, "100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value, static_cast<std::uint8_t>(c.decimals)).Str(), c.text)
            << c.value << " with " << c.decimals << " decimals";
}

// Both results are 21 characters long, one more than the field, so a cut or an overflow mark at 20
// would show.
TEST(FormatNumber, NumberWiderThanTheTwentyCharacterFieldComesOutWhole) {
    EXPECT_EQ(FormatNumber(1e20, 0).Str(), "100000000000000000000");
    EXPECT_EQ(FormatNumber(-1234567890123456.0, 3).Str(), "-1234567890123456.000");
}

// In full this would be "1." and 255 zeros, 257 characters; the last two are dropped.
TEST(FormatNumber, ResultIsCutToTwoHundredFiftyFiveCharacters) {
    ShortString text = FormatNumber(1, 255);
    EXPECT_EQ(text.Size(), 255u);
    EXPECT_EQ(text.Str().substr(0, 4), "1.00");
}

// Rounding must not overflow a value that is itself finite.
TEST(FormatNumber, HugeValueWithDecimalsKeepsItsDigits) {
    // Scaling 1e300 by 10^9 to round it would pass the largest double, about 1.8e308, and give
    // infinity. The number has 301 digits before its point, so the cut at 255 leaves digits alone,
    // and the last check also catches "inf".
    std::string text = FormatNumber(1e300, 9).Str();
    EXPECT_EQ(text.size(), 255u) << text;
    EXPECT_EQ(text.front(), '1') << text;
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
}

}  // namespace
