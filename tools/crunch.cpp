// crunch: turns the editable screen sources (art/*.scr) into the stored
// crunched bytes that the program expands, and reports each screen's length.
//
//   crunch -o screens_data.cpp [-l lengths.txt] art/*.scr
//   crunch --ansi art/title.scr        shows a source in this terminal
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
//
// The crunched bytes draw only what shows: a colour code only where a colour
// that shows changes, runs for repeated characters and blanks, and nothing
// after the last visible cell of a row or below the last visible row (the
// program clears the screen before it expands one). Every screen is expanded
// again here and compared with its source, so a fault of the cruncher stops
// the build instead of reaching the display. --ansi shows that expansion, as
// the program would draw it from row 2, under an empty row 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/palette.h"
#include "platform/termkind.h"

namespace {

constexpr int Columns = 80;
constexpr int MaxRows = 23;  // rows 2 to 24
constexpr int LongestRun = 256;
constexpr std::uint8_t LastForeground = 15, FirstBackground = 16;
constexpr std::uint8_t LineBreak = 24, BlankRun = 25, CharRun = 26, FirstChar = 27;
constexpr std::uint8_t Blank = ' ', FullBlock = 219, HouseGlyph = 127;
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

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
    std::cerr << file << ":" << line << ": " << what << "\n";
    std::exit(1);
}

// ---- Reading a source ------------------------------------------------------

// One block of a source: its lines and where each stood in the file.
struct Block {
    std::vector<std::string> Lines;
    std::vector<int> LineNumbers;
};

struct Blocks {
    std::string Name;
    Block Glyphs, Fg, Bg;
};

// Decodes one UTF-8 line into code points; a broken sequence is an error.
std::vector<char32_t> DecodeUtf8(const std::string& text, const std::string& file, int line) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || text.size() - i <= static_cast<std::size_t>(extra)) Fail(file, line, "broken UTF-8");
        char32_t code = extra == 0 ? lead : (lead & (0x3F >> extra));
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) Fail(file, line, "broken UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        out.push_back(code);
        i += extra + 1;
    }
    return out;
}

// The code page 437 byte whose glyph is the code point, or -1. The pictures
// of the control bytes (1-31, and the house of 127) stand for those bytes.
int GlyphByte(char32_t code) {
    if (code >= 0x20 && code < 0x7F) return static_cast<int>(code);
    if (code == Cp437ToUnicode(HouseGlyph)) return HouseGlyph;
    for (int b = 1; b < 0x20; ++b)
        if (Cp437ToUnicode(static_cast<std::uint8_t>(b)) == code) return b;
    return code >= 0x80 ? UnicodeToCp437(code) : -1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsIdentifier(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

Blocks ReadBlocks(const std::string& file) {
    std::ifstream in(file);
    if (!in) Fail(file, 0, "cannot open");
    Blocks blocks;
    Block* open = nullptr;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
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

Source ReadSource(const std::string& file) {
    Blocks blocks = ReadBlocks(file);
    Source src{file, blocks.Name, {}};
    for (std::size_t r = 0; r < blocks.Glyphs.Lines.size(); ++r) {
        int at = blocks.Glyphs.LineNumbers[r];
        std::vector<char32_t> codes = DecodeUtf8(blocks.Glyphs.Lines[r], file, at);
        if (codes.size() > Columns) Fail(file, at, "more than 80 glyphs");
        Row row(codes.size());
        for (std::size_t c = 0; c < codes.size(); ++c) {
            int byte = GlyphByte(codes[c]);
            if (byte < 0) Fail(file, at, "glyph " + std::to_string(c + 1) + " is not in code page 437");
            row[c].Glyph = static_cast<std::uint8_t>(byte);
            row[c].Fg = ColourAt(blocks.Fg, r, c, 15, DefaultFg, file);
            row[c].Bg = ColourAt(blocks.Bg, r, c, 7, DefaultBg, file);
        }
        src.Rows.push_back(row);
    }
    return src;
}

// ---- What shows ------------------------------------------------------------

// A blank shows its background alone, a full block its foreground alone.
bool ShowsOnlyBackground(std::uint8_t glyph) { return glyph == Blank || glyph == 0 || glyph == 255; }
bool ShowsOnlyForeground(std::uint8_t glyph) { return glyph == FullBlock; }

// A cell that looks like the cleared screen: a blank on black, or a black full block.
bool Invisible(const Cell& cell) {
    return (ShowsOnlyBackground(cell.Glyph) && cell.Bg == 0) || (ShowsOnlyForeground(cell.Glyph) && cell.Fg == 0);
}

// Two cells look the same when their glyphs and every colour that shows match.
bool SameLook(const Cell& a, const Cell& b) {
    if (a.Glyph != b.Glyph) return false;
    if (!ShowsOnlyBackground(a.Glyph) && a.Fg != b.Fg) return false;
    if (!ShowsOnlyForeground(a.Glyph) && a.Bg != b.Bg) return false;
    return true;
}

// The cells of a row up to its last visible one.
std::size_t VisibleLength(const Row& row) {
    std::size_t end = row.size();
    while (end > 0 && Invisible(row[end - 1])) --end;
    return end;
}

// ---- Crunching ---------------------------------------------------------------

struct Cruncher {
    std::vector<std::uint8_t> Out;
    std::uint8_t Fg = 0, Bg = 0;  // the expander starts black on black

    // A colour code for each colour of the cell that shows and differs from
    // the current one. Each colour is settled on its own as late as possible,
    // which gives the fewest codes.
    void UseColours(const Cell& cell) {
        if (!ShowsOnlyForeground(cell.Glyph) && cell.Bg != Bg) {
            Bg = cell.Bg;
            Out.push_back(static_cast<std::uint8_t>(FirstBackground + Bg));
        }
        if (!ShowsOnlyBackground(cell.Glyph) && cell.Fg != Fg) {
            Fg = cell.Fg;
            Out.push_back(Fg);
        }
    }

    // count cells (1 to 256) that look like cell, in the fewest bytes: a blank
    // run costs 2, a character run 3, each character drawn as itself 1. The
    // characters 0-26 are codes of the format and can only be drawn by a run.
    void Emit(const Cell& cell, int count) {
        UseColours(cell);
        const auto operand = static_cast<std::uint8_t>(count - 1);
        if (cell.Glyph == Blank && count > 2) {
            Out.insert(Out.end(), {BlankRun, operand});
        } else if (cell.Glyph < FirstChar || count > 3) {
            Out.insert(Out.end(), {CharRun, operand, cell.Glyph});
        } else {
            Out.insert(Out.end(), static_cast<std::size_t>(count), cell.Glyph);
        }
    }

    void CrunchRow(const Row& row) {
        std::size_t end = VisibleLength(row);
        for (std::size_t i = 0; i < end;) {
            std::size_t j = i + 1;
            while (j < end && j - i < LongestRun && SameLook(row[i], row[j])) ++j;
            Emit(row[i], static_cast<int>(j - i));
            i = j;
        }
    }
};

std::vector<std::uint8_t> CrunchSource(const Source& src) {
    std::size_t rows = src.Rows.size();
    while (rows > 0 && VisibleLength(src.Rows[rows - 1]) == 0) --rows;
    Cruncher cruncher;
    for (std::size_t r = 0; r < rows; ++r) {
        if (r > 0) cruncher.Out.push_back(LineBreak);
        cruncher.CrunchRow(src.Rows[r]);
    }
    return cruncher.Out;
}

// ---- Expanding again ---------------------------------------------------------

// What the screen shows from row 2 down after an expansion over a cleared
// screen: a cell nobody wrote is a blank on black.
struct Picture {
    std::vector<Row> Rows = std::vector<Row>(MaxRows, Row(Columns, Cell{Blank, DefaultFg, 0}));
    bool Overflow = false;  // a cell fell beyond row 24 or past column 80

    void Put(int row, int column, std::uint8_t glyph, std::uint8_t attribute) {
        if (row >= MaxRows || column >= Columns) {
            Overflow = true;
            return;
        }
        Rows[row][column] = Cell{glyph, static_cast<std::uint8_t>(attribute & 0x0F),
                                 static_cast<std::uint8_t>((attribute >> 4) & 0x07)};
    }
};

// The expander's rules, kept apart from the program's so that the two check
// each other: colour codes, line breaks to the next row's start, runs of n + 1.
Picture Expand(const std::vector<std::uint8_t>& bytes) {
    Picture picture;
    std::uint8_t attribute = 0;
    int row = 0, column = 0;
    auto draw = [&](std::uint8_t glyph, int count) {
        for (int k = 0; k < count; ++k) picture.Put(row, column++, glyph, attribute);
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t code = bytes[i];
        if (code <= LastForeground) {
            attribute = static_cast<std::uint8_t>((attribute & 0xF0) | code);
        } else if (code < LineBreak) {
            attribute = static_cast<std::uint8_t>((attribute & 0x0F) | ((code - FirstBackground) << 4));
        } else if (code == LineBreak) {
            ++row;
            column = 0;
        } else if (code == BlankRun) {
            draw(Blank, bytes.at(i + 1) + 1);
            i += 1;
        } else if (code == CharRun) {
            draw(bytes.at(i + 2), bytes.at(i + 1) + 1);
            i += 2;
        } else {
            draw(code, 1);
        }
    }
    return picture;
}

// The crunched bytes must draw exactly what the source shows.
void CheckRoundTrip(const Source& src, const std::vector<std::uint8_t>& bytes) {
    Picture picture = Expand(bytes);
    if (picture.Overflow) Fail(src.File, 0, "crunched screen writes past row 24 or column 80");
    for (std::size_t r = 0; r < src.Rows.size(); ++r)
        for (std::size_t c = 0; c < src.Rows[r].size(); ++c) {
            const Cell& want = src.Rows[r][c];
            const Cell& got = picture.Rows[r][c];
            if (!(SameLook(want, got) || (Invisible(want) && Invisible(got))))
                Fail(src.File, 0, "crunched screen differs at row " + std::to_string(r + 2) + ", column " +
                                      std::to_string(c + 1));
        }
}

// ---- Output ------------------------------------------------------------------

// As the program would show it on this terminal: in 24-bit colour where it
// takes it, in its character set, lines in DEC's set where that has none.
void ShowAnsi(const Picture& picture) {
    TerminalKind kind = ReadTerminalKind();
    std::string out = "\x1b[0m\n";  // row 1 stays empty
    for (const Row& row : picture.Rows) {
        for (const Cell& cell : row) {
            std::string codes;
            AppendSgrColour(codes, cell.Fg, false, kind.TrueColour);
            AppendSgrColour(codes, cell.Bg, true, kind.TrueColour);
            out += "\x1b[" + codes + "m";
            bool lines = GlyphIsLineDrawing(cell.Glyph, kind.Characters);
            if (lines) out += "\x1b(0";
            AppendGlyph(out, cell.Glyph, kind.Characters);
            if (lines) out += "\x1b(B";
        }
        out += "\x1b[0m\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) Fail(path, 0, "cannot write");
}

void AppendScreenCode(std::ostringstream& code, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    code << "static const std::uint8_t " << name << "Bytes[" << bytes.size() << "] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i)
        code << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(bytes[i]) << ",";
    code << "\n};\nconst CrunchedScreen " << name << " = {" << name << "Bytes, " << bytes.size() << "};\n\n";
}

int CrunchAll(const std::vector<std::string>& files, const std::string& output, const std::string& lengths) {
    std::ostringstream code, report;
    code << "// Generated by tools/crunch from art/*.scr; edit the sources, not this file.\n"
         << "#include \"app/screens.h\"\n\n#include <cstdint>\n\n";
    std::set<std::string> names;
    for (const auto& f : files) {
        Source src = ReadSource(f);
        if (!names.insert(src.Name).second) Fail(f, 0, "a second screen named " + src.Name);
        std::vector<std::uint8_t> bytes = CrunchSource(src);
        if (bytes.empty()) Fail(f, 0, "the screen draws nothing");
        if (bytes.size() > 65535) Fail(f, 0, "crunched screen longer than 65535 bytes");
        CheckRoundTrip(src, bytes);
        AppendScreenCode(code, src.Name, bytes);
        report << src.Name << " " << bytes.size() << "\n";
    }
    WriteFile(output, code.str());
    if (!lengths.empty()) WriteFile(lengths, report.str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output, lengths;
    std::vector<std::string> files;
    bool ansi = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) output = argv[++i];
        else if (arg == "-l" && i + 1 < argc) lengths = argv[++i];
        else if (arg == "--ansi") ansi = true;
        else files.push_back(arg);
    }
    if (files.empty() || (!ansi && output.empty())) {
        std::cerr << "usage: crunch -o OUT.cpp [-l LENGTHS] FILE.scr...   or   crunch --ansi FILE.scr\n";
        return 2;
    }
    if (!ansi) return CrunchAll(files, output, lengths);
    for (const auto& f : files) {
        Source src = ReadSource(f);
        std::vector<std::uint8_t> bytes = CrunchSource(src);
        CheckRoundTrip(src, bytes);
        ShowAnsi(Expand(bytes));
    }
    return 0;
}
