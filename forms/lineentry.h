// A field answered by one typed line instead of key by key: what its
// picture takes, said in words, and the line checked through the picture by
// the editing rules of the form (each character as Type_Char would take it
// at its place), so that a line stores what typing it into the form would.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One character of a typed line: its code-page byte, or NotInCodePage for
// a character that the code page lacks (or bytes that make no character).
constexpr int NotInCodePage = -1;
using TypedLine = std::vector<int>;

struct LineEntry {
    bool Taken = false;
    std::string Stored;         // taken: the field's new content
    bool TooLong = false;       // refused: more characters than the picture has places
    std::size_t RefusedAt = 0;  // refused, not too long: the character's index in the line
    char PictureChar = '\0';    // the mask character of its place
};

// The line as the field would take it. A line that the display of the
// picture shows (the literals typed too, as in 555-123-4567 for
// "###-###-####") counts as its mask positions alone.
LineEntry EnterLine(const std::string& picture, const TypedLine& line);

// What a picture takes, for the field's prompt: "any characters, up to 30",
// "digits, up to 2", "one character, upper-cased", "10 digits, shown as
// 555-123-4567".
std::string PictureWords(const std::string& picture);

// What one mask character takes, for a refusal: "digits (0 to 9, -, ., E and e)".
std::string MaskWords(char pictureChar);

// Why a line was refused, in code-page text: "the line is too long: it
// takes digits, up to 2", "\"x\" is refused: it takes digits (0 to 9, -, ., E and e)".
std::string RefusalWords(const std::string& picture, const TypedLine& line, const LineEntry& entry);
