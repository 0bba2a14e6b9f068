// crunch: turns the editable screen sources (art/*.scr) into the stored
// crunched bytes that the program expands, and reports each screen's length.
//
//   crunch -o screens_data.cpp [-l lengths.txt] art/*.scr
//   crunch --ansi art/title.scr        shows a source in this terminal
//
// The sources are read by tools/art_source.h, which tells their form.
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
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "text/cp437.h"
#include "text/palette.h"
#include "terminal/termkind.h"
#include "screen/expand.h"
#include "tools/art_source.h"

namespace {

using namespace art;

constexpr int LongestRun = 256;
using namespace Crunch;  // the codes of the format, as the expander reads them

// ---- What shows ------------------------------------------------------------

// Two cells look the same when their glyphs and every colour that shows match.
bool SameLook(const Cell& a, const Cell& b) {
    if (a.Glyph != b.Glyph) return false;
    if (!ShowsOnlyBackground(a.Glyph) && a.Fg != b.Fg) return false;
    if (!ShowsOnlyForeground(a.Glyph, a.Fg) && a.Bg != b.Bg) return false;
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
        if (!ShowsOnlyForeground(cell.Glyph, cell.Fg) && cell.Bg != Bg) {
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
        Rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
            Cell{glyph, static_cast<std::uint8_t>(attribute & 0x0F), static_cast<std::uint8_t>((attribute >> 4) & 0x07)};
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
        } else if (code <= LastBackground) {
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
    TerminalKind kind = ReadTerminalKind(TerminalOverrides{});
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

// A piece's characters (32-126) as a C++ string literal.
std::string Literal(const std::string& text) {
    std::string literal = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') literal += '\\';
        literal += c;
    }
    return literal + "\"";
}

// The screen's words, for the plain mode, which says them instead.
void AppendTextCode(std::ostringstream& code, const std::string& name, const std::vector<TextPiece>& pieces) {
    code << "static const ScreenTextPiece " << name << "Pieces[] = {\n";
    for (const TextPiece& piece : pieces)
        code << "    {" << piece.Row << ", " << piece.Column << ", " << Literal(piece.Text) << "},\n";
    code << "};\n\n";
}

// Every screen's words found by the screen itself.
void AppendTextLookup(std::ostringstream& code, const std::vector<std::string>& names) {
    code << "std::span<const ScreenTextPiece> TextOfScreen(const CrunchedScreen& screen) {\n";
    for (const std::string& name : names)
        code << "    if (&screen == &" << name << ") return " << name << "Pieces;\n";
    code << "    return {};\n}\n";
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
    std::vector<std::string> withText;
    for (const auto& f : files) {
        Source src = ReadSource(f);
        if (!names.insert(src.Name).second) Fail(f, 0, "a second screen named " + src.Name);
        std::vector<std::uint8_t> bytes = CrunchSource(src);
        if (bytes.empty()) Fail(f, 0, "the screen draws nothing");
        if (bytes.size() > 65535) Fail(f, 0, "crunched screen longer than 65535 bytes");
        CheckRoundTrip(src, bytes);
        AppendScreenCode(code, src.Name, bytes);
        std::vector<TextPiece> pieces = TextPieces(src);
        if (!pieces.empty()) {
            AppendTextCode(code, src.Name, pieces);
            withText.push_back(src.Name);
        }
        report << src.Name << " " << bytes.size() << "\n";
    }
    AppendTextLookup(code, withText);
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
