// A field answered by one line: the line through the picture as typing it
// into the form would go, and the picture said in words.
#include <gtest/gtest.h>

#include <string>

#include "forms/lineentry.h"

namespace {

// Runs EnterLine on a picture and a line of character codes and checks what it stores or where it
// refuses, then checks the words PictureWords gives for a picture. Typed turns a row's string into
// those codes, reading each byte as unsigned so that one above 127 would not turn negative.
// NotInCodePage is put into its line directly, without going through Typed.
TypedLine Typed(const std::string& text) {
    TypedLine line;
    for (unsigned char c : text) line.push_back(c);
    return line;
}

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
    // This check ends the case on a mismatch, because the fields compared below are chosen by the
    // expected outcome and say nothing about the other one.
    ASSERT_EQ(entry.Taken, c.Taken);
    if (c.Taken) {
        EXPECT_EQ(entry.Stored, c.Stored);
        return;
    }
    EXPECT_EQ(entry.TooLong, c.TooLong);
    if (!c.TooLong) {
        EXPECT_EQ(entry.RefusedAt, c.RefusedAt);
    }
}

const std::string Phone = "###-###-####";

// Phone has ten places. "555-123-4567" has its dashes where the picture has them, so ten digits
// are stored, while "555 123 4567" counts as twelve characters and is too long. RefusedAt counts
// from 0: in "4x" the 4 fits and the x at 1 does not.
INSTANTIATE_TEST_SUITE_P(
    Lines, EnterLineCase,
    ::testing::Values(
        LineCase{"Digits", "##", "42", true, "42", false, 0},
        LineCase{"WhatHashTakesBesidesDigits", "##", "e-", true, "e-", false, 0},
        LineCase{"ALetterUnderHash", "##", "4x", false, "", false, 1},
        LineCase{"MoreThanThePlaces", "##", "123", false, "", true, 0},
        LineCase{"BangUpperCases", "!", "y", true, "Y", false, 0},
        LineCase{"BangKeepsWhatHasNoCase", "!", "?", true, "?", false, 0},
        LineCase{"LettersAndTheirPunctuation", "@@@@", "Q q;", true, "Q q;", false, 0},
        LineCase{"ADigitUnderAt", "@@", "a1", false, "", false, 1},
        LineCase{"PhoneAsShown", Phone, "555-123-4567", true, "5551234567", false, 0},
        LineCase{"PhoneDigitsAlone", Phone, "5551234567", true, "5551234567", false, 0},
        // Typed into the form, the dash goes into the fourth place: "#" takes it.
        LineCase{"PhoneHalfWithItsDash", Phone, "555-123", true, "555-123", false, 0},
        LineCase{"PhoneWithOtherLiterals", Phone, "555 123 4567", false, "", true, 0},
        LineCase{"AControlCharacter", "***", "a\x01", false, "", false, 1},
        LineCase{"NothingToTypeInto", "--", "x", false, "", true, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EnterLine, ACharacterTheCodePageLacksIsRefusedWhereItStands) {
    // Even "*" refuses the marker, and PictureChar reports the picture's character at the refused
    // place.
    LineEntry entry = EnterLine("****", {'a', NotInCodePage, 'b'});
    EXPECT_FALSE(entry.Taken);
    EXPECT_FALSE(entry.TooLong);
    EXPECT_EQ(entry.RefusedAt, 1u);
    EXPECT_EQ(entry.PictureChar, '*');
}

// The number is of places to type into, not the picture's length: Phone is 12 characters long but
// has 3 + 3 + 4 = 10 places.
TEST(PictureWords, SayWhatEachPictureTakes) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string(30, '*'), "any characters, up to 30"},
        {"##", "digits, up to 2"},
        {"@@@", "letters, up to 3"},
        {"!", "one character, upper-cased"},
        {"#", "one digit"},
        {Phone, "10 digits, shown as 555-123-4567"},
        {"#@", "up to 2 characters"},
        {"--", "nothing to type"},
    };
    for (const auto& [picture, words] : cases) EXPECT_EQ(PictureWords(picture), words) << picture;
}

}  // namespace
