// The reader's outputs of one application file: the text view as the
// position's form labels it, a JSON line, a CSV row, and a finding's line.
// Everything is appended to a caller's buffer; the record's code page 437
// text goes out glyph by glyph, so no byte of a file reaches the output as
// a control character.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "text/cp437.h"
#include "reader/examine.h"

// What a terminal gets for each byte's glyph, and whether it takes UTF-8
// (file names, which are not code page 437, go out as they are where it
// does).
struct TerminalGlyphs {
    std::array<std::string, 256> Of;
    bool Utf8 = true;
    Charset Set = Charset::Utf8;
};


// A file's name as the terminal may show it: control characters as the
// code page's pictures of them, what the terminal cannot show as "?".
std::string NameForTerminal(std::string_view path, const TerminalGlyphs& glyphs);

void AppendTextView(std::string& out, std::string_view path, const FileContents& file, const TerminalGlyphs& glyphs);
void AppendJsonLine(std::string& out, std::string_view path, const FileContents& file);
void AppendCsvHeader(std::string& out);
// Guarded: a cell that a spreadsheet would take as a formula (its text
// starts with =, +, -, @, a tab or a carriage return) starts with "'".
// Raw: every cell as typed.
enum class CsvCells { Guarded, Raw };
void AppendCsvRow(std::string& out, std::string_view path, const FileContents& file, CsvCells cells);
// "NAME: byte OFFSET: damage|note: WHAT" and a line break.
void AppendFinding(std::string& out, std::string_view path, const Finding& finding, const TerminalGlyphs& glyphs);

// The glyphs in the terminal's character set, as appgen finds it (the
// locale's set, code page 437 for the bulletin-board terminals): UTF-8, or
// the glyphs the set has and plain stand-ins for the others.
TerminalGlyphs GlyphsForTerminal();
TerminalGlyphs GlyphsFor(Charset set);
