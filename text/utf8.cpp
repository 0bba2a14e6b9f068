// The one rule of UTF-8, as the standard's table of well-formed byte
// sequences gives it: the lead byte says how many continuation bytes
// follow and, for a few leads, narrows the range of the first of them.
#include "text/utf8.h"

namespace {

constexpr std::uint8_t ContinuationLow = 0x80, ContinuationHigh = 0xBF;

bool IsContinuation(std::uint8_t byte, std::uint8_t low = ContinuationLow, std::uint8_t high = ContinuationHigh) {
    return byte >= low && byte <= high;
}

// Starts a character at its lead byte; false when the byte leads none.
bool StartCharacter(Utf8Reader& reader, std::uint8_t lead) {
    reader.Lowest = ContinuationLow;
    reader.Highest = ContinuationHigh;
    if (lead >= 0xC2 && lead <= 0xDF) {
        reader.Left = 1;
        reader.Code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        reader.Left = 2;
        reader.Code = lead & 0x0Fu;
        if (lead == 0xE0) reader.Lowest = 0xA0;   // below: an overlong form
        if (lead == 0xED) reader.Highest = 0x9F;  // above: the surrogate halves
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        reader.Left = 3;
        reader.Code = lead & 0x07u;
        if (lead == 0xF0) reader.Lowest = 0x90;   // below: an overlong form
        if (lead == 0xF4) reader.Highest = 0x8F;  // above: past U+10FFFF
    } else {
        return false;  // a continuation byte, C0, C1 or F5 to FF
    }
    return true;
}

}  // namespace

Utf8Step ReadUtf8Byte(Utf8Reader& reader, std::uint8_t byte, char32_t& code) {
    if (reader.Left == 0) {
        if (byte < 0x80) {
            code = byte;
            return Utf8Step::Character;
        }
        return StartCharacter(reader, byte) ? Utf8Step::More : Utf8Step::Broken;
    }
    if (!IsContinuation(byte, reader.Lowest, reader.Highest)) {
        reader.Left = 0;
        return Utf8Step::BrokenBefore;
    }
    reader.Code = (reader.Code << 6) | (byte & 0x3Fu);
    reader.Lowest = ContinuationLow;
    reader.Highest = ContinuationHigh;
    if (--reader.Left > 0) return Utf8Step::More;
    code = reader.Code;
    return Utf8Step::Character;
}

Utf8Character ReadUtf8Character(std::string_view text, std::size_t at) {
    Utf8Reader reader;
    for (std::size_t i = at; i < text.size(); ++i) {
        char32_t code = 0;
        switch (ReadUtf8Byte(reader, static_cast<std::uint8_t>(text[i]), code)) {
        case Utf8Step::More: continue;
        case Utf8Step::Character: return {code, i - at + 1};
        case Utf8Step::Broken:
        case Utf8Step::BrokenBefore: return {};
        }
    }
    return {};  // cut short by the end of the text
}
