// The plain mode's words: what each picture takes, said without a symbol
// that a speech synthesizer passes over, and why a line is refused, named
// at the place where it fails.
#include <gtest/gtest.h>

#include <string>

#include "app/plainwords.h"

namespace {

// Checks the exact sentences that the plain mode says about a mask, a picture, a character and the
// outcome of a typed line. The first three are asked for directly. For outcomes, OutcomeOf runs
// the real EnterLine and hands its entry to PartFilledWords or RefusalWords, so those tests also
// depend on how EnterLine judges a line. Whole strings are compared, so any change of wording must
// be made here too.
TypedLine Typed(const std::string& text) {
    TypedLine line;
    for (unsigned char c : text) line.push_back(c);
    return line;
}

const std::string Phone = "###-###-####";

TEST(MaskWords, SayEveryCharacterThatTheMaskTakes) {
    EXPECT_EQ(MaskWords('#'), "digits, minus, full stop, capital E and small e");
    EXPECT_EQ(MaskWords('@'), "letters, space, comma, full stop, colon and semicolon");
    EXPECT_EQ(MaskWords('*'), "any characters");
    EXPECT_EQ(MaskWords('!'), "any characters, upper-cased");
}

TEST(PictureWords, SayWhatEachPictureTakes) {
    // "Up to" is said where fewer characters also make a full answer; the phone's picture, with
    // its fixed hyphens, gives a plain count of 10. A single place is "one character". "#@" names
    // no characters, since its two places take different ones, and "--" has no place at all.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(30, '*'), "any characters, up to 30"},
        {"##", "up to 2 characters: digits, minus, full stop, capital E and small e"},
        {"@@@", "up to 3 characters: letters, space, comma, full stop, colon and semicolon"},
        {"!", "one character, upper-cased"},
        {"*", "one character"},
        {"#", "one character: digits, minus, full stop, capital E and small e"},
        {Phone, "10 characters: digits, minus, full stop, capital E and small e; shown as 555-123-4567"},
        {"#@", "up to 2 characters"},
        {"--", "nothing to type"},
    };
    for (const auto& [picture, words] : cases) EXPECT_EQ(PictureWords(picture), words) << picture;
}

TEST(CharacterWords, NameEachCharacterForTheEar) {
    // The key is an int so that NotInCodePage can stand beside the byte values. Letters are said
    // with their case, which the ear cannot tell otherwise; 0x82 comes back as its own byte.
    const std::pair<int, std::string> cases[] = {
        {' ', "space"},          {'(', "left parenthesis"}, {'-', "minus"},          {'.', "full stop"},
        {'/', "slash"},          {':', "colon"},            {'@', "at sign"},        {'[', "left square bracket"},
        {'`', "grave accent"},   {'{', "left brace"},       {'~', "tilde"},          {'E', "capital E"},
        {'e', "small e"},        {'7', "the digit 7"},      {0x01, "a control character"},
        {0x7F, "a control character"}, {0x82, "\x82"},      {NotInCodePage, "a character that the code page lacks"},
    };
    for (const auto& [ch, words] : cases) EXPECT_EQ(CharacterWords(ch), words) << ch;
}

// Each spelling of a phone number: stored, with how far it fills the
// field, or refused with the reason at the place where it fails.
struct Spelling {
    const char* Line;
    const char* Outcome;
};

// Gives one string for either outcome, so a table row needs just one expected text. RefusalWords
// gets the line as well as the entry, because it names the character at the refused place.
std::string OutcomeOf(const std::string& picture, const std::string& text) {
    TypedLine line = Typed(text);
    LineEntry entry = EnterLine(picture, line);
    if (!entry.Taken) return RefusalWords(picture, line, entry);
    // Empty when there is nothing to add, as for a full phone number, and then no comma is
    // written.
    std::string part = PartFilledWords(picture, entry);
    return "stored " + entry.Stored + (part.empty() ? "" : ", " + part);
}

TEST(RefusalWords, APhoneNumberInEachSpelling) {
    // Places are said counting from 1: the space at index 3 is "character 4". In the last row the
    // x is named although the line is also too long.
    const Spelling spellings[] = {
        {"555-123-4567", "stored 5551234567"},
        {"5551234567", "stored 5551234567"},
        {"555-123-456", "stored 555123456, 9 of 10 characters"},
        {"555123456", "stored 555123456, 9 of 10 characters"},
        {"555 123 4567",
         "takes digits, minus, full stop, capital E and small e; character 4, space, is not one of them"},
        {"(555) 123-4567",
         "takes digits, minus, full stop, capital E and small e; character 1, left parenthesis, is not one of them"},
        {"555.123.4567", "takes 10 characters, written as 5551234567 or as 555-123-4567; the line has 12"},
        {"555-123-4567x",
         "takes digits, minus, full stop, capital E and small e; character 13, small x, is not one of them"},
    };
    for (const Spelling& s : spellings) EXPECT_EQ(OutcomeOf(Phone, s.Line), s.Outcome) << s.Line;
}

TEST(RefusalWords, AnAgeInEachSpelling) {
    // "4" fills one of two places but gets no "1 of 2 characters", since this picture takes up to
    // 2.
    const Spelling spellings[] = {
        {"42", "stored 42"},
        {"4", "stored 4"},
        {"abc", "takes digits, minus, full stop, capital E and small e; character 1, small a, is not one of them"},
        {"123", "takes up to 2 characters; the line has 3"},
    };
    for (const Spelling& s : spellings) EXPECT_EQ(OutcomeOf("##", s.Line), s.Outcome) << s.Line;
}

}  // namespace
