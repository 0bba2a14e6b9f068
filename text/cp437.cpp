// The glyph table of code page 437, its inverse, and the stand-ins for the
// glyphs that a terminal's character set lacks.
#include "text/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Byte 0 and byte 255 are blanks on the PC screen; 0 is shown as a space.
constexpr char32_t Glyphs[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// What a terminal without the code page gets for each glyph above 127 and
// for the pictures of the control bytes (which it would take for controls).
// In rows B3-DA the lines: the letter of the line's shape in the DEC special
// graphics set, double lines drawn as single. Elsewhere a plain ASCII
// character of like shape: a letter without its accent, '#' for the full
// block, '.', ':' and '%' for the three shades, '_' and '"' for the lower
// and upper halves.
//
// Latin-1 has, and gets as themselves, the glyphs whose code point is below
// 256: 14 pilcrow, 15 section sign, 80-9D the accented letters, cent, pound
// and yen, A0-A8 and AA-AF (a i o u with acute, n N with tilde, the ordinal
// indicators, the inverted question mark, not, one half, one quarter, the
// inverted exclamation mark and the guillemets), E1 sharp s, E6 micro,
// F1 plus-minus, F6 division, F8 degree, FA middle dot, FD superscript two.
constexpr char ControlStandIns[33] = " oov***o#o#mfdd*><|!PS_|^v><L-^v";  // 00-1F
constexpr char DeleteStandIn = '^';                                      // 7F, the house
constexpr char HighStandIns[129] =
    "CueaaaaceeeiiiAA"    // 80
    "EaAooouuyOUcLYPf"    // 90
    "aiounNao?--%%!<>"    // A0
    ".:%xuuukkuxkjjjk"    // B0
    "mvwtqnttmlvwtqnv"    // C0
    "vwwmmllnnjl#_||\""  // D0
    "aBGpSsutFTOd8fen"    // E0
    "=+><()/~o..vn2o ";   // F0
constexpr std::uint8_t FirstLine = 0xB3, LastLine = 0xDA;

char StandIn(std::uint8_t byte) {
    if (byte < 0x20) return ControlStandIns[byte];
    if (byte == 0x7F) return DeleteStandIn;
    if (byte >= 0x80) return HighStandIns[byte - 0x80];
    return static_cast<char>(byte);
}

bool IsControlPicture(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// Latin-1 is the first 256 code points.
bool InLatin1(char32_t code) { return code >= 0xA0 && code <= 0xFF; }

struct Reverse {
    std::array<std::pair<char32_t, std::uint8_t>, 256> Pairs{};
    Reverse() {
        for (std::size_t b = 0; b < Pairs.size(); ++b) Pairs[b] = {Glyphs[b], static_cast<std::uint8_t>(b)};
        std::sort(Pairs.begin(), Pairs.end());
    }
};

const Reverse& ReverseTable() {
    static const Reverse table;
    return table;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
    return byte == 0 ? U' ' : Glyphs[byte];
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool Cp437IsLetter(std::uint8_t byte) {
    if (byte < 0x80) return false;
    char32_t code = Glyphs[byte];
    constexpr char32_t Times = 0xD7, Division = 0xF7;
    if (code == 0xAA || code == 0xB5 || code == 0xBA || code == 0x192 || code == 0x207F) return true;
    if (code >= 0xC0 && code <= 0xFF) return code != Times && code != Division;
    return code >= 0x391 && code <= 0x3C9;  // Greek
}

void AppendCp437AsUtf8(std::string& out, std::uint8_t byte) {
    AppendUtf8(out, Cp437ToUnicode(byte));
}

int UnicodeToCp437(char32_t code) {
    if (code < 0x80) return static_cast<int>(code);
    const auto& pairs = ReverseTable().Pairs;
    auto it = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(code, std::uint8_t{0}));
    if (it != pairs.end() && it->first == code && it->second >= 0x80) return it->second;
    return -1;
}

bool GlyphIsLineDrawing(std::uint8_t byte, Charset set) {
    return (set == Charset::Latin1 || set == Charset::Ascii) && byte >= FirstLine && byte <= LastLine;
}

void AppendGlyph(std::string& out, std::uint8_t byte, Charset set) {
    switch (set) {
    case Charset::Utf8: AppendCp437AsUtf8(out, byte); return;
    case Charset::Cp437: out += IsControlPicture(byte) ? StandIn(byte) : static_cast<char>(byte); return;
    case Charset::Latin1:
        if (char32_t code = Cp437ToUnicode(byte); InLatin1(code)) {
            out += static_cast<char>(code);
            return;
        }
        break;
    case Charset::Ascii: break;
    }
    out += StandIn(byte);
}

int TypedByteToCp437(std::uint8_t byte, Charset set) {
    if (byte < 0x80) return byte;
    switch (set) {
    case Charset::Cp437: return byte;
    case Charset::Latin1: return InLatin1(byte) ? UnicodeToCp437(byte) : -1;
    default: return -1;
    }
}
