// A field answered by one typed line: the line through the picture's rules.
#include "forms/lineentry.h"

#include <algorithm>

#include "forms/editing.h"

namespace {

// Whether the line is written as the display shows it: it reaches at least
// one literal, and has each literal that it reaches at its place.
bool WrittenAsDisplayed(const std::string& picture, const TypedLine& line) {
    bool reachesLiteral = false;
    for (std::size_t i = 0; i < picture.size() && i < line.size(); ++i) {
        if (IsMaskChar(picture[i])) continue;
        if (line[i] != static_cast<unsigned char>(picture[i])) return false;
        reachesLiteral = true;
    }
    return reachesLiteral;
}

// The indexes in the line of the characters that go into mask positions
// (and of those past the picture, which have no place).
std::vector<std::size_t> ContentIndexes(const std::string& picture, const TypedLine& line) {
    bool displayed = WrittenAsDisplayed(picture, line);
    std::vector<std::size_t> content;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (!displayed || i >= picture.size() || IsMaskChar(picture[i])) content.push_back(i);
    return content;
}

}  // namespace

std::string MaskCharacters(const std::string& picture) {
    std::string masks;
    std::copy_if(picture.begin(), picture.end(), std::back_inserter(masks), IsMaskChar);
    return masks;
}

bool HasLiterals(const std::string& picture) { return MaskCharacters(picture).size() < picture.size(); }

LineEntry EnterLine(const std::string& picture, const TypedLine& line) {
    LineEntry entry;
    std::string masks = MaskCharacters(picture);
    std::vector<std::size_t> content = ContentIndexes(picture, line);
    entry.Places = masks.size();
    entry.Filled = content.size();
    for (std::size_t k = 0; k < content.size(); ++k) {
        int ch = line[content[k]];
        char rule = masks.empty() ? '\0' : masks[std::min(k, masks.size() - 1)];
        int stored = ch == NotInCodePage ? -1 : StoredUnder(rule, static_cast<KeyCode>(ch));
        if (stored < 0 && rule != '\0') {
            entry.RefusedAt = content[k];
            entry.PictureChar = rule;
            return entry;
        }
        if (k < masks.size()) entry.Stored += static_cast<char>(stored);
    }
    if (content.size() > masks.size()) {
        entry.TooLong = true;
        entry.Stored.clear();
        return entry;
    }
    entry.Taken = true;
    return entry;
}
