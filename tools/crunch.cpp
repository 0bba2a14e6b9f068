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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr int Columns = 80;
constexpr int MaxRows = 23;  // rows 2 to 24
constexpr std::uint8_t LineBreak = 24, BlankRun = 25, CharRun = 26, FirstChar = 27;
constexpr std::uint8_t FullBlock = 219;

struct Cell {
    std::uint8_t Glyph = ' ';
    std::uint8_t Fg = 7;
    std::uint8_t Bg = 0;
};

struct Source {
    std::string Name;
    std::vector<std::vector<Cell>> Rows;  // each as long as its glyph line
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
    std::cerr << file << ":" << line << ": " << what << "\n";
    std::exit(1);
}

// Decodes one UTF-8 line into code points; a broken sequence is an error.
std::vector<char32_t> DecodeUtf8(const std::string& text, const std::string& file, int line) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) Fail(file, line, "broken UTF-8");
        char32_t code = extra == 0 ? c : (c & (0x3F >> extra));
        for (int k = 1; k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) Fail(file, line, "broken UTF-8");
            code = (code << 6) | (d & 0x3F);
        }
        out.push_back(code);
        i += extra + 1;
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

Source ReadSource(const std::string& file) {
    std::ifstream in(file);
    if (!in) Fail(file, 0, "cannot open");
    Source src;
    std::vector<std::string> glyphs, fg, bg;
    std::vector<std::string>* block = nullptr;
    std::vector<int> glyphLineNumbers;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (block) {
            if (line == "end") { block = nullptr; continue; }
            block->push_back(line);
            if (block == &glyphs) glyphLineNumbers.push_back(number);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("screen ", 0) == 0) src.Name = line.substr(7);
        else if (line == "glyphs") block = &glyphs;
        else if (line == "fg") block = &fg;
        else if (line == "bg") block = &bg;
        else Fail(file, number, "expected screen, glyphs, fg or bg");
    }
    if (block) Fail(file, number, "block without end");
    if (src.Name.empty()) Fail(file, 0, "no screen name");
    if (glyphs.size() > MaxRows) Fail(file, 0, "more than 23 rows (rows 2 to 24)");
    if (fg.size() > glyphs.size() || bg.size() > glyphs.size()) Fail(file, 0, "colour rows without glyph rows");
    for (std::size_t r = 0; r < glyphs.size(); ++r) {
        int at = glyphLineNumbers[r];
        std::vector<char32_t> codes = DecodeUtf8(glyphs[r], file, at);
        if (codes.size() > Columns) Fail(file, at, "more than 80 glyphs");
        std::vector<Cell> row(codes.size());
        for (std::size_t c = 0; c < codes.size(); ++c) {
            int byte = UnicodeToCp437(codes[c]);
            if (codes[c] < 0x20 || codes[c] == 0x7F) byte = -1;
            if (byte < 0) {
                // The control bytes' pictures stand for themselves.
                for (int b = 1; b < 32 && byte < 0; ++b)
                    if (Cp437ToUnicode(static_cast<std::uint8_t>(b)) == codes[c]) byte = b;
                if (codes[c] == 0x2302) byte = 127;
            }
            if (byte < 0) Fail(file, at, "glyph " + std::to_string(c + 1) + " is not in code page 437");
            row[c].Glyph = static_cast<std::uint8_t>(byte);
            if (r < fg.size() && c < fg[r].size()) {
                int v = HexValue(fg[r][c]);
                if (v < 0) Fail(file, at, "fg row " + std::to_string(r + 1) + ": bad digit");
                row[c].Fg = static_cast<std::uint8_t>(v);
            }
            if (r < bg.size() && c < bg[r].size()) {
                int v = HexValue(bg[r][c]);
                if (v < 0 || v > 7) Fail(file, at, "bg row " + std::to_string(r + 1) + ": bad digit");
                row[c].Bg = static_cast<std::uint8_t>(v);
            }
        }
        src.Rows.push_back(row);
    }
    return src;
}

bool ShowsOnlyBackground(std::uint8_t glyph) { return glyph == ' ' || glyph == 0 || glyph == 255; }
bool ShowsOnlyForeground(std::uint8_t glyph) { return glyph == FullBlock; }

// Two cells look the same when every colour that shows matches.
bool SameLook(const Cell& a, const Cell& b) {
    if (a.Glyph != b.Glyph) return false;
    if (!ShowsOnlyBackground(a.Glyph) && a.Fg != b.Fg) return false;
    if (!ShowsOnlyForeground(a.Glyph) && a.Bg != b.Bg) return false;
    return true;
}

struct Cruncher {
    std::vector<std::uint8_t> Out;
    int Fg = 0, Bg = 0;  // the expander starts black on black

    void UseColours(const Cell& cell) {
        if (!ShowsOnlyForeground(cell.Glyph) && cell.Bg != Bg) {
            Out.push_back(static_cast<std::uint8_t>(16 + cell.Bg));
            Bg = cell.Bg;
        }
        if (!ShowsOnlyBackground(cell.Glyph) && cell.Fg != Fg) {
            Out.push_back(cell.Fg);
            Fg = cell.Fg;
        }
    }

    // A run of count cells that look like cell, count 1 to 256.
    void Emit(const Cell& cell, int count) {
        UseColours(cell);
        bool blank = cell.Glyph == ' ';
        bool drawable = cell.Glyph >= FirstChar;
        if (blank && count >= 3) {
            Out.push_back(BlankRun);
            Out.push_back(static_cast<std::uint8_t>(count - 1));
        } else if (!drawable || count >= 4) {
            Out.push_back(CharRun);
            Out.push_back(static_cast<std::uint8_t>(count - 1));
            Out.push_back(cell.Glyph);
        } else {
            for (int i = 0; i < count; ++i) Out.push_back(cell.Glyph);
        }
    }

    void Row(const std::vector<Cell>& row) {
        std::size_t end = row.size();
        while (end > 0 && ShowsOnlyBackground(row[end - 1].Glyph) && row[end - 1].Bg == 0) --end;
        for (std::size_t i = 0; i < end;) {
            std::size_t j = i + 1;
            while (j < end && j - i < 256 && SameLook(row[i], row[j])) ++j;
            Emit(row[i], static_cast<int>(j - i));
            i = j;
        }
    }
};

std::vector<std::uint8_t> CrunchSource(const Source& src) {
    Cruncher c;
    std::size_t last = src.Rows.size();
    auto empty = [](const std::vector<Cell>& row) {
        for (const Cell& cell : row)
            if (!(ShowsOnlyBackground(cell.Glyph) && cell.Bg == 0)) return false;
        return true;
    };
    while (last > 0 && empty(src.Rows[last - 1])) --last;
    for (std::size_t r = 0; r < last; ++r) {
        if (r > 0) c.Out.push_back(LineBreak);
        c.Row(src.Rows[r]);
    }
    return c.Out;
}

void ShowAnsi(const Source& src) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::string out;
    for (const auto& row : src.Rows) {
        for (const Cell& cell : row) {
            int fg = cell.Fg < 8 ? 30 + ansi[cell.Fg] : 90 + ansi[cell.Fg - 8];
            out += "\x1b[" + std::to_string(fg) + ";" + std::to_string(40 + ansi[cell.Bg]) + "m";
            AppendCp437AsUtf8(out, cell.Glyph);
        }
        out += "\x1b[0m\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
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
    if (ansi) {
        for (const auto& f : files) ShowAnsi(ReadSource(f));
        return 0;
    }
    std::ostringstream code, report;
    code << "// Generated by tools/crunch from art/*.scr; edit the sources, not this file.\n"
         << "#include \"app/screens.h\"\n\n#include <cstdint>\n\n";
    for (const auto& f : files) {
        Source src = ReadSource(f);
        std::vector<std::uint8_t> bytes = CrunchSource(src);
        if (bytes.empty() || bytes.size() > 65535) Fail(f, 0, "crunched length out of range");
        code << "static const std::uint8_t " << src.Name << "Bytes[" << bytes.size() << "] = {";
        for (std::size_t i = 0; i < bytes.size(); ++i)
            code << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(bytes[i]) << ",";
        code << "\n};\nconst CrunchedScreen " << src.Name << " = {" << src.Name << "Bytes, "
             << bytes.size() << "};\n\n";
        report << src.Name << " " << bytes.size() << "\n";
    }
    std::ofstream(output) << code.str();
    if (!lengths.empty()) std::ofstream(lengths) << report.str();
    return 0;
}
