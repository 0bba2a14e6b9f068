// A field answered by one typed line: the line through the picture's rules,
// and the picture in words.
#include "forms/lineentry.h"

#include <algorithm>

#include "forms/editing.h"

namespace {

// Shown in place of the mask positions when a picture has literals, so
// that the words show what the display looks like once it is filled.
constexpr char SampleDigits[] = "5551234567";
constexpr char SampleOther = 'x';

std::size_t MaskCount(const std::string& picture) {
    return static_cast<std::size_t>(std::count_if(picture.begin(), picture.end(), IsMaskChar));
}

bool HasLiterals(const std::string& picture) { return MaskCount(picture) < picture.size(); }

// The line typed as the display shows it: as long as the picture, with its
// literals where the picture has them.
bool TypedAsDisplayed(const std::string& picture, const TypedLine& line) {
    if (!HasLiterals(picture) || line.size() != picture.size()) return false;
    for (std::size_t i = 0; i < picture.size(); ++i)
        if (!IsMaskChar(picture[i]) && line[i] != static_cast<unsigned char>(picture[i])) return false;
    return true;
}

// The characters of the line that go into mask positions, in order.
TypedLine MaskPositionsOf(const std::string& picture, const TypedLine& line) {
    if (!TypedAsDisplayed(picture, line)) return line;
    TypedLine content;
    for (std::size_t i = 0; i < picture.size(); ++i)
        if (IsMaskChar(picture[i])) content.push_back(line[i]);
    return content;
}

std::string MaskCharacters(const std::string& picture) {
    std::string masks;
    std::copy_if(picture.begin(), picture.end(), std::back_inserter(masks), IsMaskChar);
    return masks;
}

// The word for what every position of a picture takes, when they all take
// the same: "digits", "letters", "any characters"; empty when they differ.
std::string KindWord(const std::string& masks) {
    if (masks.empty() || masks.find_first_not_of(masks[0]) != std::string::npos) return "";
    switch (masks[0]) {
    case '#': return "digits";
    case '@': return "letters";
    case '*': return "any characters";
    default: return "any characters, upper-cased";
    }
}

// The display of the picture filled with sample characters.
std::string FilledDisplay(const std::string& picture) {
    std::string shown;
    std::size_t digit = 0;
    for (char ch : picture) {
        if (!IsMaskChar(ch)) shown += ch;
        else if (ch == '#') shown += SampleDigits[digit++ % (sizeof SampleDigits - 1)];
        else shown += SampleOther;
    }
    return shown;
}

std::string OnePlaceWords(char pictureChar) {
    switch (pictureChar) {
    case '#': return "one digit";
    case '@': return "one letter";
    case '!': return "one character, upper-cased";
    default: return "one character";
    }
}

std::string Quoted(int ch) {
    if (ch == NotInCodePage) return "a character that the code page lacks";
    if (ch == ' ') return "a space";
    if (ch < 0x20 || ch == 0x7F) return "a control character";
    return std::string("\"") + static_cast<char>(ch) + "\"";
}

}  // namespace

LineEntry EnterLine(const std::string& picture, const TypedLine& line) {
    LineEntry entry;
    std::string masks = MaskCharacters(picture);
    TypedLine content = MaskPositionsOf(picture, line);
    if (content.size() > masks.size()) {
        entry.TooLong = true;
        return entry;
    }
    for (std::size_t k = 0; k < content.size(); ++k) {
        int stored = content[k] == NotInCodePage ? -1 : StoredUnder(masks[k], static_cast<KeyCode>(content[k]));
        if (stored < 0) {
            entry.RefusedAt = k;
            entry.PictureChar = masks[k];
            return entry;
        }
        entry.Stored += static_cast<char>(stored);
    }
    entry.Taken = true;
    return entry;
}

std::string PictureWords(const std::string& picture) {
    std::string masks = MaskCharacters(picture);
    std::string kind = KindWord(masks);
    std::string count = std::to_string(masks.size());
    if (masks.empty()) return "nothing to type";
    if (HasLiterals(picture))
        return count + " " + (kind.empty() ? "characters" : kind) + ", shown as " + FilledDisplay(picture);
    if (masks.size() == 1) return OnePlaceWords(masks[0]);
    if (kind.empty()) return "up to " + count + " characters";
    return kind + ", up to " + count;
}

std::string MaskWords(char pictureChar) {
    switch (pictureChar) {
    case '#': return "digits (0 to 9, -, ., E and e)";
    case '@': return "letters (and space , . : ;)";
    default: return "printable characters";
    }
}

std::string RefusalWords(const std::string& picture, const TypedLine& line, const LineEntry& entry) {
    if (entry.TooLong) return "the line is too long: it takes " + PictureWords(picture);
    return Quoted(line[entry.RefusedAt]) + " is refused: it takes " + MaskWords(entry.PictureChar);
}
