// The editable screen sources (art/*.scr): reading one into its cells, and
// what a cell shows. Shared by the cruncher and the renderer.
//
// A source holds a name and three blocks of rows, row 2 of the screen first:
//
//   screen TitleScreen
//   glyphs            the characters, as UTF-8 of their code page 437 glyphs
//   ...
//   end
//   fg                one hex digit 0-F per cell: the foreground
//   ...
//   end
//   bg                one digit 0-7 per cell: the background
//   ...
//   end
//
// Lines starting with '#' outside the blocks are comments. A glyph line
// shorter than 80 leaves the rest of its row undrawn; a colour line shorter
// than its glyph line takes foreground 7 and background 0 for the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "text/cell.h"  // what a cell shows: the sources' cells never blink

namespace art {

constexpr int Columns = ScreenColumns;
constexpr int MaxRows = 23;  // rows 2 to 24
constexpr std::uint8_t Blank = BlankGlyph, HouseGlyph = 127;
constexpr std::uint8_t DefaultFg = 7, DefaultBg = 0;

struct Cell {
    std::uint8_t Glyph = Blank;
    std::uint8_t Fg = DefaultFg;
    std::uint8_t Bg = DefaultBg;
};

using Row = std::vector<Cell>;

struct Source {
    std::string File;
    std::string Name;
    std::vector<Row> Rows;  // each as long as its glyph line
};

// Reports file:line: what on standard error and ends the tool with status 1.
[[noreturn]] void Fail(const std::string& file, int line, const std::string& what);

// Reads and checks a whole source; any fault of it is reported through Fail.
Source ReadSource(const std::string& file);

// Decodes one UTF-8 line into code points; a broken sequence is reported
// through Fail as a fault of file at line.
std::vector<char32_t> DecodeUtf8(const std::string& text, const std::string& file, int line);

// The code page 437 byte whose glyph is the code point, or -1. The pictures
// of the control bytes (1-31, and the house of 127) stand for those bytes.
int GlyphByte(char32_t code);

// A cell that looks like the cleared screen: a blank on black, or a black full block.
bool Invisible(const Cell& cell);

// A run of words on one row: what a reader of the screen takes for text.
struct TextPiece {
    int Row;     // on the screen, from 2
    int Column;  // of its first character, from 1
    std::string Text;
};

// The screen's words in reading order, row by row and left to right: the
// runs of plain characters (32-126) between the art's glyphs, trimmed, a
// gap of WordGap blanks or more parting two runs on one row (the form
// screens' two columns of labels).
constexpr int WordGap = 3;
std::vector<TextPiece> TextPieces(const Source& source);

}  // namespace art
