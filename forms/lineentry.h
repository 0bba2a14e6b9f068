// A field answered by one typed line instead of key by key: the line
// checked through the picture by the editing rules of the form (each
// character as Type_Char would take it at its place).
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
    std::size_t Places = 0;     // the picture's mask positions
    std::size_t Filled = 0;     // the characters of the line that go into them
    bool TooLong = false;       // refused: every character fits, but more than Places of them
    std::size_t RefusedAt = 0;  // refused, not too long: the character's index in the line
    char PictureChar = '\0';    // the mask character that refuses it
};

// The picture's mask characters alone, in order: "##########" for
// "###-###-####".
std::string MaskCharacters(const std::string& picture);
bool HasLiterals(const std::string& picture);

// The line as the field would take it. A line written as the field's
// display shows it, the picture's literals where the picture has them (the
// dashes of 555-123-4567 for "###-###-####", or of 555-123 as far as it
// goes), has them as the display's and not as content: its mask positions
// alone are stored. Any other line goes into the mask positions as typed.
// The first character that its place refuses is named; a character past
// the last place is tried under the last place's rule, so that a wrong
// character is named before a length.
LineEntry EnterLine(const std::string& picture, const TypedLine& line);
