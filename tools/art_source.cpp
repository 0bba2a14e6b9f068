// The editable screen sources: reading and checking one, and what a cell shows.
#include "tools/art_source.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "text/cp437.h"
#include "text/utf8.h"

namespace art {

void Fail(const std::string& file, int line, const std::string& what) {
    std::cerr << file << ":" << line << ": " << what << "\n";
    std::exit(1);
}

// A code below 0x80 that none of the first three tests takes gives -1, so UnicodeToCp437 is asked
// only about codes from 0x80 up.
int GlyphByte(char32_t code) {
    if (code >= 0x20 && code < 0x7F) return static_cast<int>(code);
    if (code == Cp437ToUnicode(HouseGlyph)) return HouseGlyph;
    for (int b = 1; b < 0x20; ++b)
        if (Cp437ToUnicode(static_cast<std::uint8_t>(b)) == code) return b;
    return code >= 0x80 ? UnicodeToCp437(code) : -1;
}

std::vector<char32_t> DecodeUtf8(const std::string& text, const std::string& file, int line) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        Utf8Character character = ReadUtf8Character(text, i);
        // A length of 0 has to end here: i would not move and the loop would never finish.
        if (character.Length == 0) Fail(file, line, "broken UTF-8");
        out.push_back(character.Code);
        i += character.Length;
    }
    return out;
}

bool Invisible(const Cell& cell) {
    // A colour that does not show is left out of the test: a blank of foreground 7 on 0 is
    // invisible, the same blank on 1 is not.
    return (ShowsOnlyBackground(cell.Glyph) && cell.Bg == 0) || (ShowsOnlyForeground(cell.Glyph, cell.Fg) && cell.Fg == 0);
}

namespace {

bool IsPlainCharacter(std::uint8_t glyph) { return glyph >= 0x20 && glyph < 0x7F; }

// The pieces of one row: each run of plain characters cut at every gap of
// WordGap blanks, its own blanks at both ends dropped.
void AddRowPieces(const Row& row, int screenRow, std::vector<TextPiece>& pieces) {
    // Blanks are only counted until another character follows, so those at either end never enter
    // the text. "AB", two blanks, "CD", three blanks, "EF" gives "AB  CD" at column 1 and "EF" at
    // column 10.
    std::string text;
    int start = 0, blanks = 0;
    auto finish = [&] {
        if (!text.empty()) pieces.push_back({screenRow, start, text});
        text.clear();
        blanks = 0;
    };
    // The extra step past the last cell counts as not plain, which finishes a piece that reaches
    // the row's end.
    for (std::size_t c = 0; c <= row.size(); ++c) {
        bool plain = c < row.size() && IsPlainCharacter(row[c].Glyph);
        if (!plain || row[c].Glyph == Blank) {
            ++blanks;
            if (!plain || blanks >= WordGap) finish();
            continue;
        }
        if (text.empty()) start = static_cast<int>(c) + 1;
        else text.append(static_cast<std::size_t>(blanks), ' ');
        blanks = 0;
        text += static_cast<char>(row[c].Glyph);
    }
}

}  // namespace

std::vector<TextPiece> TextPieces(const Source& source) {
    std::vector<TextPiece> pieces;
    for (std::size_t r = 0; r < source.Rows.size(); ++r) AddRowPieces(source.Rows[r], static_cast<int>(r) + 2, pieces);
    return pieces;
}

namespace {

// One block of a source: its lines and where each stood in the file.
struct Block {
    // Both vectors grow together, so one index serves for a line and its number.
    std::vector<std::string> Lines;
    std::vector<int> LineNumbers;
};

struct Blocks {
    std::string Name;
    Block Glyphs, Fg, Bg;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The name becomes part of variable names in the C++ that crunch writes, hence letters, digits and
// underscores only, with no digit first.
bool IsIdentifier(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// While open points to a block, each line up to "end" is stored as it stands, even an empty one or
// one starting with '#'. A block given twice goes on where its first part stopped.
Blocks ReadBlocks(const std::string& file) {
    std::ifstream in(file);
    if (!in) Fail(file, 0, "cannot open");
    Blocks blocks;
    Block* open = nullptr;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Drops the CR of a CR LF ending, which would otherwise keep "end" from matching and count
        // as a glyph.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (open) {
            if (line == "end") {
                open = nullptr;
            } else {
                open->Lines.push_back(line);
                open->LineNumbers.push_back(number);
            }
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("screen ", 0) == 0) blocks.Name = line.substr(7);
        else if (line == "glyphs") open = &blocks.Glyphs;
        else if (line == "fg") open = &blocks.Fg;
        else if (line == "bg") open = &blocks.Bg;
        else Fail(file, number, "expected screen, glyphs, fg or bg");
    }
    if (open) Fail(file, number, "block without end");
    if (!IsIdentifier(blocks.Name)) Fail(file, 0, "no screen name, or not a name of the program");
    if (blocks.Glyphs.Lines.size() > MaxRows) Fail(file, 0, "more than 23 rows (rows 2 to 24)");
    // Fewer colour rows than glyph rows are allowed: ColourAt fills in the default for the missing
    // ones.
    if (blocks.Fg.Lines.size() > blocks.Glyphs.Lines.size() || blocks.Bg.Lines.size() > blocks.Glyphs.Lines.size())
        Fail(file, 0, "colour rows without glyph rows");
    return blocks;
}

// The colour digit of cell c in row r of a colour block, or the default when
// the block's line stops short of it.
std::uint8_t ColourAt(const Block& block, std::size_t r, std::size_t c, int highest, std::uint8_t fallback,
                      const std::string& file) {
    if (r >= block.Lines.size() || c >= block.Lines[r].size()) return fallback;
    int value = HexValue(block.Lines[r][c]);
    if (value < 0 || value > highest)
        Fail(file, block.LineNumbers[r], "colour of cell " + std::to_string(c + 1) + " is not a digit 0-" +
                                             (highest == 15 ? std::string("F") : std::to_string(highest)));
    return static_cast<std::uint8_t>(value);
}

}  // namespace

Source ReadSource(const std::string& file) {
    Blocks blocks = ReadBlocks(file);
    Source src{file, blocks.Name, {}};
    for (std::size_t r = 0; r < blocks.Glyphs.Lines.size(); ++r) {
        int at = blocks.Glyphs.LineNumbers[r];
        std::vector<char32_t> codes = DecodeUtf8(blocks.Glyphs.Lines[r], file, at);
        // Counts characters, not bytes: 80 line-drawing glyphs take 240 bytes of UTF-8 and still
        // fit.
        if (codes.size() > Columns) Fail(file, at, "more than 80 glyphs");
        Row row(codes.size());
        for (std::size_t c = 0; c < codes.size(); ++c) {
            int byte = GlyphByte(codes[c]);
            // Must come before the cast below, which would turn -1 into glyph 255.
            if (byte < 0) Fail(file, at, "glyph " + std::to_string(c + 1) + " is not in code page 437");
            row[c].Glyph = static_cast<std::uint8_t>(byte);
            row[c].Fg = ColourAt(blocks.Fg, r, c, 15, DefaultFg, file);
            row[c].Bg = ColourAt(blocks.Bg, r, c, 7, DefaultBg, file);
        }
        // An empty glyph line still adds an empty row, so the rows after it keep their place on
        // the screen.
        src.Rows.push_back(row);
    }
    return src;
}

}  // namespace art
