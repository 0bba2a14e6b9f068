// Outside text made safe for a terminal.
#include "text/outside_text.h"

#include "text/utf8.h"

namespace {

constexpr char32_t Replacement = 0xFFFD;
constexpr char Unshown = '?', LineStandIn = '+';

// C0, DEL and C1: code points that a terminal may act on.
bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

// Controls are tested first so that Utf8, whose branch passes code points through unchanged, can't
// let one out.
void AppendCodePoint(std::string& out, char32_t code, Charset set) {
    if (IsControl(code)) {
        // ESC (1B) becomes the arrow U+2190 in Utf8 and "<" in Ascii.
        if (code < 0x80) AppendGlyph(out, static_cast<std::uint8_t>(code), set);
        else out += Unshown;
    } else if (set == Charset::Utf8) {
        AppendUtf8(out, code);
    } else if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (int byte = UnicodeToCp437(code); byte < 0) {
        out += Unshown;
    } else if (GlyphIsLineDrawing(static_cast<std::uint8_t>(byte), set)) {
        // AppendGlyph would give the DEC letter here, and U+2500 would show as a plain q.
        out += LineStandIn;
    } else {
        AppendGlyph(out, static_cast<std::uint8_t>(byte), set);
    }
}

}  // namespace

std::string TextForTerminal(std::string_view text, Charset set) {
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        Utf8Character character = ReadUtf8Character(text, i);
        AppendCodePoint(shown, character.Length == 0 ? Replacement : character.Code, set);
        // Length 0 marks a malformed sequence; stepping one byte keeps the loop moving and rereads
        // what follows, so E2 41 gives a replacement, then A.
        i += character.Length == 0 ? 1 : character.Length;
    }
    return shown;
}
