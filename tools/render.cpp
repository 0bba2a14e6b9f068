// render: a screen as the PC showed it, as a picture, and as an ANSI file of
// the kind the art scene's viewers read.
//
//   render --png OUT.png SCREEN     720 x 400 pixels, 9 x 16 cells, the VGA's sixteen colours
//   render --ans OUT.ans SCREEN     rows 2 to 24 as code page 437 and ANSI colours, then SAUCE
//   render --font FILE.psf.gz ...   another 8 x 16 font (PSF1, code page order)
//   render --cursor COLUMN,ROW,underline|block ...   the text cursor, drawn steady in the picture
//   render --glyphs OUT.js          the font's 9 x 16 glyphs, the characters they show and the
//                                   sixteen colours, as the script the page draws its screen with
//
// SCREEN is an art source (NAME.scr), drawn from row 2 as the program draws
// it over a cleared screen, or a dump of the 80 x 25 text memory (4000 bytes,
// character and attribute per cell). Both outputs may be asked for at once.
// SOURCE_DATE_EPOCH, when set, gives the date of the ANSI file's record.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "text/cp437.h"
#include "text/palette.h"
#include "tools/art_source.h"

namespace {

constexpr int Rows = PcScreenRows;
constexpr int Columns = ScreenColumns;
constexpr std::size_t DumpSize = Rows * RowBytes;
constexpr int FirstArtRow = 1, ArtRows = art::MaxRows;  // rows 2 to 24, from 0
constexpr int GlyphWidth = 8, CellWidth = 9, CellHeight = 16;
constexpr int PictureWidth = Columns * CellWidth, PictureHeight = Rows * CellHeight;
constexpr std::uint8_t ClearedAttribute = 0x07;
constexpr const char* DefaultFont = "/usr/share/consolefonts/default8x16.psf.gz";

// The 80 x 25 text memory: a character and an attribute per cell.
struct TextScreen {
    std::string Name;  // the screen's name, or the dump file's
    std::uint8_t Cells[Rows][Columns][CellBytes];
};

// The text cursor of a picture: a cell from 1 (column 0: none) and its shape.
struct TextCursor {
    int Column = 0, Row = 0;
    bool Block = false;
};

struct Font {
    std::uint8_t Glyphs[256][CellHeight];  // one byte a scan line, leftmost pixel in bit 7
};

// ---- Reading -------------------------------------------------------------------

// A cleared screen, then the source drawn from row 2: undrawn cells stay blank.
TextScreen ScreenOfSource(const std::string& file) {
    art::Source source = art::ReadSource(file);
    TextScreen screen{source.Name, {}};
    for (auto& row : screen.Cells)
        for (auto& cell : row) cell[0] = art::Blank, cell[1] = ClearedAttribute;
    for (std::size_t r = 0; r < source.Rows.size(); ++r)
        for (std::size_t c = 0; c < source.Rows[r].size(); ++c) {
            const art::Cell& from = source.Rows[r][c];
            std::uint8_t* cell = screen.Cells[FirstArtRow + r][c];
            cell[0] = from.Glyph;
            cell[1] = static_cast<std::uint8_t>(from.Fg | from.Bg << 4);
        }
    return screen;
}

// A screen comes from a regular file: a folder, a device or a pipe could
// never end (/dev/zero) or not be read at all.
void RefuseIfNotARegularFile(const std::string& file) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status)) art::Fail(file, 0, "cannot open");
    if (!std::filesystem::is_regular_file(status)) art::Fail(file, 0, "not a regular file");
}

// At most a dump's bytes and one more, which is enough to tell that a file
// is too long, however long it is.
std::vector<std::uint8_t> DumpBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) art::Fail(file, 0, "cannot open");
    std::vector<std::uint8_t> bytes(DumpSize + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) art::Fail(file, 0, "cannot read");
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

TextScreen ScreenOfDump(const std::string& file) {
    std::vector<std::uint8_t> bytes = DumpBytes(file);
    if (bytes.size() != DumpSize)
        art::Fail(file, 0,
                  "a dump of the text memory holds 4000 bytes, this one " +
                      (bytes.size() > DumpSize ? std::string("more") : std::to_string(bytes.size())));
    TextScreen screen{std::filesystem::path(file).stem().string(), {}};
    std::copy(bytes.begin(), bytes.end(), &screen.Cells[0][0][0]);
    return screen;
}

TextScreen ReadScreen(const std::string& file) {
    RefuseIfNotARegularFile(file);
    return std::filesystem::path(file).extension() == ".scr" ? ScreenOfSource(file) : ScreenOfDump(file);
}

// A PSF1 font, gzipped or not: magic 36h 04h, a mode byte, the height, then
// the glyphs (256, or 512 when mode bit 0 is set; the first 256 are used).
Font ReadFont(const std::string& file) {
    gzFile in = gzopen(file.c_str(), "rb");
    if (!in) art::Fail(file, 0, "cannot open the font");
    std::vector<std::uint8_t> bytes(4 + sizeof(Font::Glyphs));
    int got = gzread(in, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(in);
    if (got < 4 || bytes[0] != 0x36 || bytes[1] != 0x04) art::Fail(file, 0, "not a PSF1 font");
    if (bytes[3] != CellHeight) art::Fail(file, 0, "the font's glyphs are not 16 scan lines high");
    if (static_cast<std::size_t>(got) < bytes.size()) art::Fail(file, 0, "the font holds fewer than 256 glyphs");
    Font font;
    std::copy(bytes.begin() + 4, bytes.end(), &font.Glyphs[0][0]);
    return font;
}

// ---- The picture ---------------------------------------------------------------

// The VGA repeats a glyph's eighth column in the ninth for the line-drawing
// characters, so that their lines join; every other ninth column is background.
bool RepeatsEighthColumn(std::uint8_t glyph) { return glyph >= 0xC0 && glyph <= 0xDF; }

// A glyph's scan line as the VGA shows it, nine pixels wide: the leftmost
// pixel in bit 8, the ninth column in bit 0.
unsigned NinePixelLine(const Font& font, std::uint8_t glyph, int line) {
    std::uint8_t bits = font.Glyphs[glyph][line];
    return static_cast<unsigned>(bits) << 1 | (RepeatsEighthColumn(glyph) ? bits & 1u : 0u);
}

// Colour numbers, one a pixel. Blink shows steady: the foreground, and the
// background from its three bits.
std::vector<std::uint8_t> DrawScreen(const TextScreen& screen, const Font& font) {
    std::vector<std::uint8_t> pixels(PictureWidth * PictureHeight);
    for (int row = 0; row < Rows; ++row)
        for (int column = 0; column < Columns; ++column) {
            std::uint8_t glyph = screen.Cells[row][column][0], attribute = screen.Cells[row][column][1];
            auto fg = static_cast<std::uint8_t>(attribute & 0x0F), bg = static_cast<std::uint8_t>((attribute >> 4) & 7);
            for (int line = 0; line < CellHeight; ++line) {
                unsigned bits = NinePixelLine(font, glyph, line);
                std::uint8_t* out = &pixels[static_cast<std::size_t>((row * CellHeight + line) * PictureWidth + column * CellWidth)];
                for (int x = 0; x < CellWidth; ++x) out[x] = (bits & (0x100u >> x)) ? fg : bg;
            }
        }
    return pixels;
}

// The VGA's cursor in a 16-line cell: scan lines 13 and 14 (the BIOS's
// underline), or all of them, in the cell's foreground across all nine columns.
void DrawCursor(std::vector<std::uint8_t>& pixels, const TextScreen& screen, const TextCursor& cursor) {
    if (cursor.Column == 0) return;
    auto fg = static_cast<std::uint8_t>(screen.Cells[cursor.Row - 1][cursor.Column - 1][1] & 0x0F);
    for (int line = cursor.Block ? 0 : 13; line <= (cursor.Block ? 15 : 14); ++line) {
        std::uint8_t* out =
            &pixels[static_cast<std::size_t>(((cursor.Row - 1) * CellHeight + line) * PictureWidth + (cursor.Column - 1) * CellWidth)];
        std::fill(out, out + CellWidth, fg);
    }
}

TextCursor ParseCursor(const std::string& text) {
    TextCursor cursor;
    char shape[16] = {};
    char end = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%15[a-z]%c", &cursor.Column, &cursor.Row, shape, &end) != 3 ||
        cursor.Column < 1 || cursor.Column > Columns || cursor.Row < 1 || cursor.Row > Rows ||
        (std::string(shape) != "underline" && std::string(shape) != "block"))
        art::Fail("--cursor", 0, "not COLUMN,ROW,underline or COLUMN,ROW,block: " + text);
    cursor.Block = std::string(shape) == "block";
    return cursor;
}

// An indexed picture whose palette is the sixteen colours and nothing else.
void WritePng(const std::string& file, const std::vector<std::uint8_t>& pixels) {
    std::uint8_t colourMap[16 * 3];
    for (int i = 0; i < 16; ++i) {
        colourMap[i * 3] = VgaPalette[i].Red;
        colourMap[i * 3 + 1] = VgaPalette[i].Green;
        colourMap[i * 3 + 2] = VgaPalette[i].Blue;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = PictureWidth;
    image.height = PictureHeight;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 16;
    if (!png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, colourMap))
        art::Fail(file, 0, std::string("cannot write the picture: ") + image.message);
}

// ---- The ANSI file -------------------------------------------------------------

// Bytes that ANSI viewers act on instead of showing their glyphs.
bool IsViewerControl(std::uint8_t glyph) {
    return glyph == 7 || glyph == 8 || glyph == 9 || glyph == 10 || glyph == 13 || glyph == 26 || glyph == 27;
}

// The attribute to show a glyph in, keeping of the current one whatever the
// glyph does not show (a blank's foreground and blink, a full block's background).
int AttributeToShow(std::uint8_t glyph, int wanted, int current) {
    if (current < 0) return wanted;
    if (ShowsOnlyBackground(glyph)) return (wanted & BackgroundBits) | (current & (ForegroundBits | BlinkBit));
    if (ShowsOnlyForeground(glyph, wanted)) return (wanted & (ForegroundBits | BlinkBit)) | (current & BackgroundBits);
    return wanted;
}

// The colour sequence from the current attribute (-1: unknown) to the wanted
// one. Bright and blink can only be turned off by a reset to 7 on 0.
std::string ColourChange(int current, int wanted) {
    if (current == wanted) return "";
    std::string params;
    auto add = [&](int code) { params += (params.empty() ? "" : ";") + std::to_string(code); };
    if (current < 0 || (current & 0x08 & ~wanted) || (current & BlinkBit & ~wanted)) {
        add(0);
        current = ClearedAttribute;
    }
    if ((wanted & 0x08) && !(current & 0x08)) add(1);
    if ((wanted & BlinkBit) && !(current & BlinkBit)) add(5);
    if ((wanted & 7) != (current & 7)) add(30 + AnsiColourOf(wanted & 7));
    if (((wanted >> 4) & 7) != ((current >> 4) & 7)) add(40 + AnsiColourOf((wanted >> 4) & 7));
    return "\x1b[" + params + "m";
}

// The cells of a row up to its last one that shows on the cleared screen.
int ShownLength(const std::uint8_t (&row)[Columns][2]) {
    int end = Columns;
    while (end > 0) {
        art::Cell cell{row[end - 1][0], static_cast<std::uint8_t>(row[end - 1][1] & 0x0F),
                       static_cast<std::uint8_t>((row[end - 1][1] >> 4) & 7)};
        if (!art::Invisible(cell)) break;
        --end;
    }
    return end;
}

// Rows 2 to 24; a row that fills all 80 columns leaves the viewer at the next
// row's start by itself, every other one ends in CR LF.
std::string AnsiArt(const TextScreen& screen, const std::string& file) {
    std::string out;
    int current = -1;
    for (int row = FirstArtRow; row < FirstArtRow + ArtRows; ++row) {
        int length = ShownLength(screen.Cells[row]);
        for (int column = 0; column < length; ++column) {
            std::uint8_t glyph = screen.Cells[row][column][0];
            if (IsViewerControl(glyph))
                art::Fail(file, 0, "the glyph " + std::to_string(glyph) + " at row " + std::to_string(row + 1) +
                                       ", column " + std::to_string(column + 1) + " is a control of ANSI viewers");
            int wanted = AttributeToShow(glyph, screen.Cells[row][column][1], current);
            out += ColourChange(current, wanted);
            current = wanted;
            out += static_cast<char>(glyph == 0 ? art::Blank : glyph);
        }
        if (length < Columns) out += "\r\n";
    }
    return out + "\x1b[0m";
}

// The record's date, CCYYMMDD: the day of SOURCE_DATE_EPOCH, else of the epoch itself.
std::string RecordDate() {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    std::string text = epoch ? epoch : "0";
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        art::Fail("SOURCE_DATE_EPOCH", 0, "not a count of seconds");
    std::time_t seconds = static_cast<std::time_t>(std::stoll(text));
    std::tm day{};
    char date[16];
    if (!gmtime_r(&seconds, &day) || std::strftime(date, sizeof date, "%Y%m%d", &day) != 8)
        art::Fail("SOURCE_DATE_EPOCH", 0, "not a date of years 0 to 9999");
    return date;
}

void AppendPadded(std::string& out, const std::string& text, std::size_t width, char pad) {
    std::string field = text.substr(0, width);
    out += field + std::string(width - field.size(), pad);
}

void AppendWord(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The 128-byte record after the end-of-file byte that tells a viewer what the
// art is: 80 columns of 23 rows of ANSI characters, shown without iCE colours
// (blink stays blink), in 9-pixel cells of the VGA's font.
std::string SauceRecord(const std::string& title, std::size_t artSize) {
    constexpr std::uint8_t CharacterData = 1, AnsiFile = 1, NineDotSpacing = 2 << 1;
    std::string out = "SAUCE00";
    AppendPadded(out, title, 35, ' ');
    AppendPadded(out, "ORZA", 20, ' ');  // author
    AppendPadded(out, "ORZA", 20, ' ');  // group
    out += RecordDate();
    AppendWord(out, static_cast<std::uint32_t>(artSize), 4);
    AppendWord(out, CharacterData, 1);
    AppendWord(out, AnsiFile, 1);
    AppendWord(out, Columns, 2);
    AppendWord(out, ArtRows, 2);
    AppendWord(out, 0, 4);  // the third and fourth numbers: unused
    AppendWord(out, 0, 1);  // no comment lines
    AppendWord(out, NineDotSpacing, 1);
    AppendPadded(out, "IBM VGA", 22, '\0');
    return out;
}

void WriteFile(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    out.close();
    if (!out) art::Fail(file, 0, "cannot write");
}

void WriteAnsiFile(const std::string& file, const TextScreen& screen, const std::string& screenFile) {
    std::string artBytes = AnsiArt(screen, screenFile);
    WriteFile(file, artBytes + '\x1a' + SauceRecord(screen.Name, artBytes.size()));
}

// ---- The page's glyphs ---------------------------------------------------------

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::size_t taken = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) group = group << 8 | (k < taken ? bytes[i + k] : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= taken ? Digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// A character as a JavaScript string literal holds it: the quote and the
// backslash escaped, the rest as UTF-8.
std::string ScriptCharacter(char32_t code) {
    std::string out;
    if (code == '\\' || code == '\'') out += '\\';
    AppendUtf8(out, code);
    return out;
}

// The glyphs whose eighth column the VGA repeats in the ninth: one run.
std::pair<int, int> NinthColumnGlyphs() {
    int first = -1, last = -1;
    for (int glyph = 0; glyph < 256; ++glyph)
        if (RepeatsEighthColumn(static_cast<std::uint8_t>(glyph))) {
            if (first < 0) first = glyph;
            last = glyph;
        }
    return {first, last};
}

// The page draws its screen from these: every glyph's eight-pixel scan
// lines, the run of glyphs whose ninth column repeats the eighth, the
// character each glyph shows, and the sixteen colours; made from the same
// font, code page and palette as the pictures, so that the page shows the
// PC's pixels.
std::string GlyphScript(const Font& font) {
    std::vector<std::uint8_t> lines(&font.Glyphs[0][0], &font.Glyphs[0][0] + sizeof font.Glyphs);
    std::string text, colours;
    for (int glyph = 0; glyph < 256; ++glyph) text += ScriptCharacter(Cp437ToUnicode(static_cast<std::uint8_t>(glyph)));
    for (const VgaColour& c : VgaPalette) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%s'#%02x%02x%02x'", colours.empty() ? "" : ", ", c.Red, c.Green, c.Blue);
        colours += hex;
    }
    auto [first, last] = NinthColumnGlyphs();
    return "// Made by tools/render --glyphs from the console font: do not edit.\n"
           "// The VGA's glyphs of code page 437: per glyph sixteen scan lines of\n"
           "// eight pixels, the leftmost in the high bit, and a ninth that repeats\n"
           "// the eighth for the glyphs of ninthColumn and is blank for the rest;\n"
           "// the character each glyph shows; the sixteen colours.\n"
           "window.appgenGlyphs = {\n"
           "  width: " + std::to_string(CellWidth) + ", height: " + std::to_string(CellHeight) + ",\n"
           "  lines: '" + Base64(lines) + "',\n"
           "  ninthColumn: [" + std::to_string(first) + ", " + std::to_string(last) + "],\n"
           "  text: '" + text + "',\n"
           "  colours: [" + colours + "],\n"
           "};\n";
}

int Usage() {
    std::cerr << "usage: render [--font FILE.psf.gz] [--cursor COLUMN,ROW,underline|block] [--png OUT.png]\n"
                 "              [--ans OUT.ans] SCREEN\n"
                 "       render [--font FILE.psf.gz] --glyphs OUT.js\n"
                 "  SCREEN: an art source (NAME.scr) or a 4000-byte dump of the text memory\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string png, ans, glyphs, font = DefaultFont, screenFile;
    TextCursor cursor;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--png" && hasValue) png = argv[++i];
        else if (arg == "--ans" && hasValue) ans = argv[++i];
        else if (arg == "--font" && hasValue) font = argv[++i];
        else if (arg == "--glyphs" && hasValue) glyphs = argv[++i];
        else if (arg == "--cursor" && hasValue) cursor = ParseCursor(argv[++i]);
        else if (arg.rfind("--", 0) == 0 || !screenFile.empty()) return Usage();
        else screenFile = arg;
    }
    if (!glyphs.empty() && screenFile.empty() && png.empty() && ans.empty()) {
        WriteFile(glyphs, GlyphScript(ReadFont(font)));
        return 0;
    }
    if (screenFile.empty() || (png.empty() && ans.empty())) return Usage();
    TextScreen screen = ReadScreen(screenFile);
    if (!png.empty()) {
        std::vector<std::uint8_t> pixels = DrawScreen(screen, ReadFont(font));
        DrawCursor(pixels, screen, cursor);
        WritePng(png, pixels);
    }
    if (!ans.empty()) WriteAnsiFile(ans, screen, screenFile);
    return 0;
}
