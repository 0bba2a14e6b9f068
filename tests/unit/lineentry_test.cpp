// A field answered by one line: the line through the picture as typing it
// into the form would go, a phone written as the screen shows it read so.
#include <gtest/gtest.h>

#include <string>

#include "forms/lineentry.h"

namespace {

// Runs EnterLine on a picture and a typed line and checks the entry that comes back. The rows of
// one table go through a single parameterized test, which makes each text a TypedLine and then
// compares either what was stored or why the line was refused. Two tests after it check what the
// table does not: a code that no byte can give, and Places beside Filled.
TypedLine Typed(const std::string& text) {
    TypedLine line;
    // Going through unsigned char keeps a byte above 127 at 128 to 255, where a signed char would
    // give a negative value.
    for (unsigned char c : text) line.push_back(c);
    return line;
}

// Members that a row's outcome does not use hold "", false or 0 and are not compared.
struct LineCase {
    const char* Name;
    std::string Picture, Line;
    bool Taken;
    std::string Stored;    // when taken
    bool TooLong;          // when refused
    std::size_t RefusedAt; // when refused and not too long
};
// Named by its name, never by its bytes.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.Name; }

class EnterLineCase : public ::testing::TestWithParam<LineCase> {};

TEST_P(EnterLineCase, TakesWhatTypingWouldTake) {
    const LineCase& c = GetParam();
    LineEntry entry = EnterLine(c.Picture, Typed(c.Line));
    ASSERT_EQ(entry.Taken, c.Taken);
    if (c.Taken) {
        EXPECT_EQ(entry.Stored, c.Stored);
        // Filled counts places, not typed characters: "555-123-4567" has 12 characters but fills
        // 10.
        EXPECT_EQ(entry.Filled, c.Stored.size());
        return;
    }
    EXPECT_EQ(entry.TooLong, c.TooLong);
    if (!c.TooLong) {
        EXPECT_EQ(entry.RefusedAt, c.RefusedAt);
    }
}

const std::string Phone = "###-###-####";

// Characters are judged before the length: "abc" under "##" is refused at 0 though it is also too
// long, while "123" has only fitting characters and so is TooLong. A full stop fits under #, so
// "555.123.4567" fails by its 12 characters for 10 places.
INSTANTIATE_TEST_SUITE_P(
    Lines, EnterLineCase,
    ::testing::Values(
        LineCase{"Digits", "##", "42", true, "42", false, 0},
        LineCase{"WhatHashTakesBesidesDigits", "##", "e-", true, "e-", false, 0},
        LineCase{"ALetterUnderHash", "##", "4x", false, "", false, 1},
        LineCase{"AWrongCharacterIsNamedBeforeTheLength", "##", "abc", false, "", false, 0},
        LineCase{"AWrongCharacterPastThePlaces", "##", "42x", false, "", false, 2},
        LineCase{"MoreThanThePlaces", "##", "123", false, "", true, 0},
        LineCase{"BangUpperCases", "!", "y", true, "Y", false, 0},
        LineCase{"BangKeepsWhatHasNoCase", "!", "?", true, "?", false, 0},
        LineCase{"LettersAndTheirPunctuation", "@@@@", "Q q;", true, "Q q;", false, 0},
        LineCase{"ADigitUnderAt", "@@", "a1", false, "", false, 1},
        LineCase{"PhoneAsShown", Phone, "555-123-4567", true, "5551234567", false, 0},
        LineCase{"PhoneDigitsAlone", Phone, "5551234567", true, "5551234567", false, 0},
        LineCase{"PhoneInPartAsShown", Phone, "555-123-456", true, "555123456", false, 0},
        LineCase{"PhoneHalfAsShown", Phone, "555-123", true, "555123", false, 0},
        LineCase{"PhoneDigitsInPart", Phone, "555123456", true, "555123456", false, 0},
        // Not written as shown: every character goes into a place as typed.
        LineCase{"PhoneWithSpaces", Phone, "555 123 4567", false, "", false, 3},
        LineCase{"PhoneInParentheses", Phone, "(555) 123-4567", false, "", false, 0},
        LineCase{"PhoneWithFullStops", Phone, "555.123.4567", false, "", true, 0},
        LineCase{"PhoneAsShownAndMore", Phone, "555-123-45678", false, "", true, 0},
        LineCase{"AControlCharacter", "***", "a\x01", false, "", false, 1},
        LineCase{"NothingToTypeInto", "--", "x", false, "", true, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EnterLine, ACharacterTheCodePageLacksIsRefusedWhereItStands) {
    // Built by hand, since Typed yields only byte values. Even under *, this code is refused.
    LineEntry entry = EnterLine("****", {'a', NotInCodePage, 'b'});
    EXPECT_FALSE(entry.Taken);
    EXPECT_FALSE(entry.TooLong);
    EXPECT_EQ(entry.RefusedAt, 1u);
    EXPECT_EQ(entry.PictureChar, '*');
}

TEST(EnterLine, APhoneInPartIsTakenAndSaysHowFarItGoes) {
    LineEntry entry = EnterLine(Phone, Typed("555-123-456"));
    ASSERT_TRUE(entry.Taken);
    EXPECT_EQ(entry.Filled, 9u);
    EXPECT_EQ(entry.Places, 10u);
}

}  // namespace
