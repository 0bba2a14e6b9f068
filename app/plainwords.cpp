// The plain mode's words for pictures, characters and refusals.
#include "app/plainwords.h"

#include <string_view>
#include <vector>

#include "forms/editing.h"

namespace {

// Shown in place of the mask positions when a picture has literals, so
// that the words show what the display looks like once it is filled.
constexpr char SampleDigits[] = "5551234567";
// Stands for each mask position other than '#', whatever that mask really takes, so a sample shows
// length and layout, not a valid answer.
constexpr char SampleOther = 'x';

using Ascii::FirstPrintable;
using Ascii::LastPrintable;

// The names of the ASCII symbols, from the space on, as a listener knows
// them; letters and digits are said apart.
constexpr std::string_view SymbolNames[] = {
    "space", "exclamation mark", "quotation mark", "number sign", "dollar sign", "percent sign", "ampersand",
    "apostrophe", "left parenthesis", "right parenthesis", "asterisk", "plus sign", "comma", "minus",
    "full stop", "slash"};
// Runs without a gap from ':' to '@', as the next two tables run from '[' to '`' and from '{' to
// '~'. SymbolName indexes by distance from the first character, so the order of the entries must
// stay that of ASCII.
constexpr std::string_view SymbolNamesFromColon[] = {"colon", "semicolon", "less-than sign", "equals sign",
                                                      "greater-than sign", "question mark", "at sign"};
constexpr std::string_view SymbolNamesFromBracket[] = {"left square bracket", "backslash", "right square bracket",
                                                        "caret", "underscore", "grave accent"};
constexpr std::string_view SymbolNamesFromBrace[] = {"left brace", "vertical bar", "right brace", "tilde"};

bool IsDigit(int ch) { return ch >= '0' && ch <= '9'; }
bool IsAsciiLetter(int ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// Takes only printable ASCII that is neither letter nor digit: whatever fails the three tests is
// looked up from '{', and a digit or letter would index outside the table. For example ')' is 41 -
// 32 = 9, "right parenthesis".
std::string SymbolName(int ch) {
    if (ch >= ' ' && ch <= '/') return std::string(SymbolNames[ch - ' ']);
    if (ch >= ':' && ch <= '@') return std::string(SymbolNamesFromColon[ch - ':']);
    if (ch >= '[' && ch <= '`') return std::string(SymbolNamesFromBracket[ch - '[']);
    return std::string(SymbolNamesFromBrace[ch - '{']);
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

// Both ends are included, and one refused character is enough for false.
bool TakesAll(char pictureChar, int first, int last) {
    for (int ch = first; ch <= last; ++ch)
        if (!MaskAccepts(pictureChar, static_cast<KeyCode>(ch))) return false;
    return true;
}

bool TakesAllLetters(char pictureChar) { return TakesAll(pictureChar, 'A', 'Z') && TakesAll(pictureChar, 'a', 'z'); }

// The display of the picture filled with sample characters; with
// literals false, the sample characters alone.
std::string FilledDisplay(const std::string& picture, bool literals = true) {
    std::string shown;
    // Counts only the '#' positions, so literals and other masks between them use up no sample
    // digit. The remainder leaves out the array's closing null: ten digits, and an eleventh '#'
    // starts again at 5.
    std::size_t digit = 0;
    for (char ch : picture) {
        if (!IsMaskChar(ch)) {
            if (literals) shown += ch;
        } else if (ch == '#') shown += SampleDigits[digit++ % (sizeof SampleDigits - 1)];
        else shown += SampleOther;
    }
    return shown;
}

// PictureWords recognises this wording by its start and cuts it off by its length, so MaskWords
// must keep it in front of anything it adds.
constexpr char AnyCharacters[] = "any characters";

}  // namespace

// Finds the words by trying the printable characters on MaskAccepts, so they follow the engine's
// rule without a second list of masks here.
std::string MaskWords(char pictureChar) {
    if (TakesAll(pictureChar, FirstPrintable, LastPrintable))
        return std::string(AnyCharacters) + (pictureChar == '!' ? ", upper-cased" : "");
    std::vector<std::string> kinds;
    bool digits = TakesAll(pictureChar, '0', '9');
    // Letters count as a group only when both cases are taken in full; a mask with capitals alone
    // has them named one by one.
    bool letters = TakesAllLetters(pictureChar);
    if (digits) kinds.push_back("digits");
    if (letters) kinds.push_back("letters");
    for (int ch = FirstPrintable; ch <= LastPrintable; ++ch) {
        if (!MaskAccepts(pictureChar, static_cast<KeyCode>(ch))) continue;
        // Skips what a group word already covers. With digits taken as a group, '-', '.', 'E' and
        // 'e' are still named, in ASCII order.
        if ((digits && IsDigit(ch)) || (letters && IsAsciiLetter(ch))) continue;
        kinds.push_back(CharacterWords(ch));
    }
    return kinds.empty() ? "nothing" : Listed(kinds);
}

std::string PictureWords(const std::string& picture) {
    std::string masks = MaskCharacters(picture);
    if (masks.empty()) return "nothing to type";
    bool same = masks.find_first_not_of(masks[0]) == std::string::npos;
    // Stays empty when the picture mixes masks, since no single description fits; the phrases
    // below then give the count alone.
    std::string kind = same ? MaskWords(masks[0]) : "";
    std::string count = std::to_string(masks.size());
    if (HasLiterals(picture))
        return count + " characters" + (kind.empty() ? "" : ": " + kind) + "; shown as " + FilledDisplay(picture);
    bool any = kind.starts_with(AnyCharacters);
    // "any characters, upper-cased" of one place: "one character, upper-cased".
    if (masks.size() == 1) return any ? "one character" + kind.substr(sizeof AnyCharacters - 1) : "one character: " + kind;
    // Only a picture of two or more places gets here with no kind, because a single mask is always
    // the same as itself.
    if (kind.empty()) return "up to " + count + " characters";
    if (any) return kind + ", up to " + count;
    return "up to " + count + " characters: " + kind;
}

// The order of the tests matters: controls, digits, letters and everything above Del are gone
// before SymbolName is called, which has no entry for them.
std::string CharacterWords(int ch) {
    if (ch == NotInCodePage) return "a character that the code page lacks";
    if (ch < FirstPrintable || ch == Ascii::Del) return "a control character";
    if (IsDigit(ch)) return std::string("the digit ") + static_cast<char>(ch);
    if (ch >= 'A' && ch <= 'Z') return std::string("capital ") + static_cast<char>(ch);
    if (ch >= 'a' && ch <= 'z') return std::string("small ") + static_cast<char>(ch);
    if (ch > Ascii::Del) return std::string(1, static_cast<char>(ch));
    return SymbolName(ch);
}

// Meant for an entry that was refused: unless the line is too long, RefusedAt must be a valid
// index into it.
std::string RefusalWords(const std::string& picture, const TypedLine& line, const LineEntry& entry) {
    if (entry.TooLong) {
        std::string has = "; the line has " + std::to_string(line.size());
        std::string places = std::to_string(entry.Places);
        if (HasLiterals(picture)) {
            return "takes " + places + " characters, written as " + FilledDisplay(picture, false) + " or as " +
                   FilledDisplay(picture) + has;
        }
        return "takes up to " + places + " characters" + has;
    }
    // RefusedAt counts from 0 and the listener from 1, so index 3 is spoken as character 4.
    return "takes " + MaskWords(entry.PictureChar) + "; character " + std::to_string(entry.RefusedAt + 1) + ", " +
           CharacterWords(line[entry.RefusedAt]) + ", is not one of them";
}

std::string PartFilledWords(const std::string& picture, const LineEntry& entry) {
    // An untouched field and a full one both give no words, and neither does a refused line, whose
    // count would mean nothing.
    if (!entry.Taken || !HasLiterals(picture) || entry.Filled == 0 || entry.Filled == entry.Places) return "";
    return std::to_string(entry.Filled) + " of " + std::to_string(entry.Places) + " characters";
}
