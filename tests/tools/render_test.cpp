// The renderer, run as the README's picture script runs it: its pictures
// decoded with libpng and checked against cells worked out by hand from the
// VGA's font and palette, and its ANSI files read back by a small viewer of
// this test's own, every cell compared with the screen and every byte of the
// SAUCE record checked.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tools/art_source.h"

namespace {

namespace fs = std::filesystem;

constexpr int Width = 720, Height = 400;
constexpr std::size_t SauceSize = 128;

struct Rgb {
    std::uint8_t R, G, B;
    bool operator==(const Rgb&) const = default;
    bool operator<(const Rgb& o) const { return std::array{R, G, B} < std::array{o.R, o.G, o.B}; }
};

// The VGA's sixteen colours, written out here from the levels 00/55/AA/FF.
const Rgb Black{0, 0, 0}, Blue{0, 0, 0xAA}, Red{0xAA, 0, 0}, Brown{0xAA, 0x55, 0}, LightGrey{0xAA, 0xAA, 0xAA},
    Yellow{0xFF, 0xFF, 0x55}, White{0xFF, 0xFF, 0xFF};
const std::set<Rgb> Sixteen = {
    {0, 0, 0},          {0, 0, 0xAA},       {0, 0xAA, 0},       {0, 0xAA, 0xAA},    {0xAA, 0, 0},       {0xAA, 0, 0xAA},
    {0xAA, 0x55, 0},    {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::vector<fs::path> ArtSources() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(ART_DIR))
        if (entry.path().extension() == ".scr") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A text-memory dump: blanks in 07h, with the cells a test sets.
struct Dump {
    std::string Bytes = [] {
        std::string bytes;
        for (int i = 0; i < 2000; ++i) bytes += std::string{' ', '\x07'};
        return bytes;
    }();
    void Set(int column, int row, std::uint8_t glyph, std::uint8_t attribute) {  // from 1
        std::size_t at = CellByteOffset(column, row);
        Bytes[at] = static_cast<char>(glyph);
        Bytes[at + 1] = static_cast<char>(attribute);
    }
};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists("/usr/share/consolefonts/default8x16.psf.gz"))
            << "the renderer's font comes with Debian's console-data (tools/test.sh installs it)";
    }

    // The renderer's exit status; its error output kept in Errors().
    int Render(const std::string& arguments, const std::string& environment = "") {
        // Bounded: a renderer that never ends fails here in seconds.
        std::string command = environment + " timeout -s KILL 10 '" RENDER_PATH "' " + arguments + " 2>'" + (folder_.Path() / "errors").string() + "'";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Errors() { return FileBytes(folder_.Path() / "errors"); }

    fs::path Path(const std::string& name) { return folder_.Path() / name; }

    fs::path WriteDump(const Dump& dump, const std::string& name = "screen.bin") {
        WriteBytes(Path(name), dump.Bytes);
        return Path(name);
    }

    ScratchFolder folder_;
};

// ---- Pictures ------------------------------------------------------------------

struct Picture {
    int W = 0, H = 0;
    std::vector<std::uint8_t> Rgb3;
    ::Rgb At(int x, int y) const {
        std::size_t i = static_cast<std::size_t>((y * W + x) * 3);
        return {Rgb3[i], Rgb3[i + 1], Rgb3[i + 2]};
    }
};

Picture DecodePng(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        ADD_FAILURE() << file << ": " << image.message;
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    picture.Rgb3.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.Rgb3.data(), 0, nullptr)) {
        ADD_FAILURE() << file << ": " << image.message;
        return picture;
    }
    picture.W = static_cast<int>(image.width);
    picture.H = static_cast<int>(image.height);
    return picture;
}

// The 9 x 16 pixels of a cell (column, row from 1), one string a scan line:
// '#' foreground, '.' background.
std::vector<std::string> CellPixels(const Picture& picture, int column, int row, Rgb fg, Rgb bg) {
    std::vector<std::string> lines;
    for (int y = 0; y < 16; ++y) {
        std::string line;
        for (int x = 0; x < 9; ++x) {
            Rgb pixel = picture.At((column - 1) * 9 + x, (row - 1) * 16 + y);
            line += pixel == fg ? '#' : pixel == bg ? '.' : '?';
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Lines(const std::string& all9x16) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < all9x16.size(); i += 9) lines.push_back(all9x16.substr(i, 9));
    return lines;
}

TEST_F(RenderTest, HandCheckedCellsOfADump) {
    Dump dump;
    dump.Set(1, 1, 0xDB, 0x1E);   // full block, yellow on blue
    dump.Set(2, 1, 0xC4, 0x07);   // a line-drawing character: its line runs through the ninth column
    dump.Set(3, 1, 0xB0, 0x07);   // light shade, below C0h: its eighth column is not repeated
    dump.Set(4, 1, 'A', 0x07);    // light grey
    dump.Set(5, 1, 'A', 0x0F);    // white
    dump.Set(6, 1, 0xDB, 0x06);   // brown, not dark yellow
    dump.Set(7, 1, 0xDB, 0x9E);   // blinking: shown steady
    dump.Set(8, 1, ' ', 0xC0);    // blink bit on a red background: red, not bright red
    dump.Set(80, 25, 0xDB, 0x0F); // the last cell of the screen
    ASSERT_EQ(Render("--png '" + Path("cells.png").string() + "' '" + WriteDump(dump).string() + "'"), 0) << Errors();
    Picture picture = DecodePng(Path("cells.png"));
    ASSERT_EQ(picture.W, Width);
    ASSERT_EQ(picture.H, Height);

    const std::vector<std::string> full(16, "#########");
    EXPECT_EQ(CellPixels(picture, 1, 1, Yellow, Blue), full);
    EXPECT_EQ(CellPixels(picture, 2, 1, LightGrey, Black),
              Lines(std::string(7 * 9, '.') + "#########" + std::string(8 * 9, '.')));
    std::vector<std::string> shade;
    for (int line = 0; line < 16; ++line) shade.push_back(line % 2 == 0 ? "...#...#." : ".#...#...");
    EXPECT_EQ(CellPixels(picture, 3, 1, LightGrey, Black), shade);
    const std::string letterA = std::string(2 * 9, '.') + "...#....." "..###...." ".##.##..." "##...##.."
                                "##...##.." "#######.." "##...##.." "##...##.." "##...##.." "##...##.." +
                                std::string(4 * 9, '.');
    EXPECT_EQ(CellPixels(picture, 4, 1, LightGrey, Black), Lines(letterA));
    EXPECT_EQ(CellPixels(picture, 5, 1, White, Black), Lines(letterA));
    EXPECT_NE(LightGrey, White);
    EXPECT_EQ(CellPixels(picture, 6, 1, Brown, Black), full);
    EXPECT_EQ(CellPixels(picture, 7, 1, Yellow, Blue), full);
    EXPECT_EQ(CellPixels(picture, 8, 1, Yellow, Red), std::vector<std::string>(16, "........."));
    EXPECT_EQ(CellPixels(picture, 80, 25, White, Black), full);
    EXPECT_EQ(CellPixels(picture, 9, 1, White, Black), std::vector<std::string>(16, "........."));
}

TEST_F(RenderTest, TheCursorIsTheCellsForegroundOverTheBiosUnderlineOrTheWholeCell) {
    Dump dump;
    dump.Set(13, 6, 'N', 0x1E);  // yellow on blue
    dump.Set(80, 25, ' ', 0x4F); // white on red
    fs::path screen = WriteDump(dump);
    ASSERT_EQ(Render("--cursor 13,6,underline --png '" + Path("u.png").string() + "' '" + screen.string() + "'"), 0)
        << Errors();
    ASSERT_EQ(Render("--cursor 80,25,block --png '" + Path("b.png").string() + "' '" + screen.string() + "'"), 0)
        << Errors();
    ASSERT_EQ(Render("--png '" + Path("n.png").string() + "' '" + screen.string() + "'"), 0) << Errors();
    Picture underline = DecodePng(Path("u.png")), block = DecodePng(Path("b.png")), none = DecodePng(Path("n.png"));
    ASSERT_EQ(underline.W, Width);
    ASSERT_EQ(block.W, Width);
    ASSERT_EQ(none.W, Width);
    std::vector<std::string> withCursor = CellPixels(none, 13, 6, Yellow, Blue);
    withCursor[13] = withCursor[14] = "#########";
    EXPECT_EQ(CellPixels(underline, 13, 6, Yellow, Blue), withCursor);
    EXPECT_EQ(CellPixels(block, 80, 25, White, Red), std::vector<std::string>(16, "#########"));
    EXPECT_EQ(CellPixels(none, 80, 25, White, Red), std::vector<std::string>(16, "........."));
    for (const char* wrong : {"0,1,block", "81,1,block", "1,26,underline", "1,1,bar", "1,1", "1,1,blockx"}) {
        EXPECT_EQ(Render(std::string("--cursor ") + wrong + " --png '" + Path("w.png").string() + "' '" + screen.string() + "'"), 1)
            << wrong;
        EXPECT_NE(Errors().find("not COLUMN,ROW"), std::string::npos) << Errors();
    }
}

TEST_F(RenderTest, EveryArtSourceRendersInTheSixteenColoursWithRowsOneAndTwentyFiveBlack) {
    std::vector<fs::path> sources = ArtSources();
    ASSERT_EQ(sources.size(), 13u);
    for (const fs::path& source : sources) {
        SCOPED_TRACE(source.filename().string());
        fs::path out = Path(source.stem().string() + ".png");
        ASSERT_EQ(Render("--png '" + out.string() + "' '" + source.string() + "'"), 0) << Errors();
        Picture picture = DecodePng(out);
        ASSERT_EQ(picture.W, Width);
        ASSERT_EQ(picture.H, Height);
        std::set<Rgb> colours;
        bool rowsOneAnd25Black = true;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                Rgb pixel = picture.At(x, y);
                colours.insert(pixel);
                if ((y < 16 || y >= 384) && !(pixel == Black)) rowsOneAnd25Black = false;
            }
        for (const Rgb& colour : colours)
            EXPECT_TRUE(Sixteen.count(colour)) << int(colour.R) << "," << int(colour.G) << "," << int(colour.B);
        EXPECT_GT(colours.size(), 1u);
        EXPECT_TRUE(rowsOneAnd25Black);
    }
}

TEST_F(RenderTest, FaultsOfTheScreenOrTheFontFailWithAReason) {
    Dump dump;
    std::string shortDump = dump.Bytes.substr(1);
    WriteBytes(Path("short.bin"), shortDump);
    WriteBytes(Path("notafont.psf.gz"), "plain text, not a font");
    WriteBytes(Path("broken.scr"), "screen Broken\nglyphs\nab\nend\nfg\nZZ\nend\n");
    struct Case {
        std::string arguments, reason;
    } cases[] = {
        {"--png '" + Path("o.png").string() + "' '" + Path("short.bin").string() + "'", "4000 bytes"},
        {"--png '" + Path("o.png").string() + "' '" + Path("missing.scr").string() + "'", "cannot open"},
        {"--png '" + Path("o.png").string() + "' '" + Path("broken.scr").string() + "'", "is not a digit"},
        {"--font '" + Path("notafont.psf.gz").string() + "' --png '" + Path("o.png").string() + "' '" +
             WriteDump(dump).string() + "'",
         "not a PSF1 font"},
        {"--font '" + Path("nofont.psf.gz").string() + "' --png '" + Path("o.png").string() + "' '" +
             WriteDump(dump).string() + "'",
         "cannot open the font"},
        {"--png '" + Path("no/such/folder/o.png").string() + "' '" + WriteDump(dump).string() + "'",
         "cannot write the picture"},
        {"'" + WriteDump(dump).string() + "'", "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_NE(Render(c.arguments), 0);
        EXPECT_NE(Errors().find(c.reason), std::string::npos) << Errors();
    }
    EXPECT_FALSE(fs::exists(Path("o.png")));
}

// What is not a regular file is refused at once with one line and status
// 1, and a long file is read no further than tells it is too long.
TEST_F(RenderTest, AFolderADeviceOrALongFileIsRefusedInOneLine) {
    Dump dump;
    WriteBytes(Path("long.bin"), dump.Bytes + dump.Bytes);
    fs::create_directory(Path("folder.scr"));
    ASSERT_EQ(mkfifo(Path("pipe.bin").c_str(), 0600), 0);
    struct Case {
        std::string screen, reason;
    } cases[] = {
        {folder_.Path().string(), "not a regular file"},
        {Path("folder.scr").string(), "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {Path("pipe.bin").string(), "not a regular file"},
        {Path("long.bin").string(), "holds 4000 bytes, this one more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        EXPECT_EQ(Render("--png '" + Path("o.png").string() + "' '" + c.screen + "'"), 1);
        std::string errors = Errors();
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
    EXPECT_FALSE(fs::exists(Path("o.png")));
}

// ---- ANSI files ----------------------------------------------------------------

// What a viewer shows of rows 2 to 24: a character and its colours a cell.
struct ViewedCell {
    std::uint8_t Glyph = ' ';
    int Fg = 7, Bg = 0;
    bool Blink = false;
};
using Viewed = std::array<std::array<ViewedCell, 80>, 23>;

// Reads the art as a viewer does: SGR colour sequences (0, 1, 5, 30-37,
// 40-47 only), CR, LF, and a wrap to the next row's start as soon as the
// 80th column is written (so a CR LF after a full row would leave a blank
// row). Anything else (another sequence, a character below row 24) is a
// failure.
Viewed View(const std::string& art) {
    Viewed screen{};
    int row = 0, column = 0, fg = 7, bg = 0;
    bool bright = false, blink = false;
    for (std::size_t i = 0; i < art.size(); ++i) {
        auto byte = static_cast<std::uint8_t>(art[i]);
        if (byte == 0x1B) {
            std::size_t end = art.find('m', i);
            if (art.compare(i, 2, "\x1b[") != 0 || end == std::string::npos) {
                ADD_FAILURE() << "not a colour sequence at byte " << i;
                return screen;
            }
            std::string params = art.substr(i + 2, end - i - 2);
            for (std::size_t at = 0; at <= params.size();) {
                std::size_t semicolon = std::min(params.find(';', at), params.size());
                int code = std::stoi(params.substr(at, semicolon - at));
                if (code == 0) fg = 7, bg = 0, bright = false, blink = false;
                else if (code == 1) bright = true;
                else if (code == 5) blink = true;
                else if (code >= 30 && code <= 37) fg = code - 30;
                else if (code >= 40 && code <= 47) bg = code - 40;
                else ADD_FAILURE() << "colour code " << code;
                at = semicolon + 1;
            }
            i = end;
        } else if (byte == '\r') {
            column = 0;
        } else if (byte == '\n') {
            ++row;
        } else {
            if (row >= 23) {
                ADD_FAILURE() << "a character below row 24, at byte " << i;
                return screen;
            }
            // ANSI numbers red-green-blue, the PC blue-green-red.
            auto pc = [](int ansi) { return (ansi & 2) | (ansi & 1) << 2 | (ansi & 4) >> 2; };
            screen[row][column++] = {byte, pc(fg) + (bright ? 8 : 0), pc(bg), blink};
            if (column == 80) ++row, column = 0;  // as the PC's console does, at once
        }
    }
    return screen;
}

bool ShowsOnlyBackground(std::uint8_t glyph) { return glyph == ' ' || glyph == 0 || glyph == 255; }

// Whether the viewer shows what the screen shows: the same glyph, and the
// same colours where the glyph lets them show.
::testing::AssertionResult LooksTheSame(ViewedCell want, ViewedCell got) {
    // A black full block looks like a blank on black.
    for (ViewedCell* cell : {&want, &got})
        if (cell->Glyph == 0xDB && cell->Fg == 0) *cell = {' ', 7, 0, false};
    bool blankWant = ShowsOnlyBackground(want.Glyph), blankGot = ShowsOnlyBackground(got.Glyph);
    bool same = blankWant ? blankGot && want.Bg == got.Bg
                          : want.Glyph == got.Glyph && want.Fg == got.Fg && want.Blink == got.Blink &&
                                (want.Glyph == 0xDB || want.Bg == got.Bg);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "wanted glyph " << int(want.Glyph) << " in " << want.Fg << " on "
                                         << want.Bg << (want.Blink ? " blinking" : "") << ", the viewer shows "
                                         << int(got.Glyph) << " in " << got.Fg << " on " << got.Bg
                                         << (got.Blink ? " blinking" : "");
}

// Every art cell of a dump (rows 2 to 24) as the viewer shows it; stops at
// the first cell that differs, so a shifted row is one failure, not hundreds.
void ExpectArtCellsOfDump(const Dump& dump, const Viewed& viewed) {
    for (int r = 0; r < 23; ++r)
        for (int c = 0; c < 80; ++c) {
            std::size_t at = static_cast<std::size_t>((r + 1) * 160 + c * 2);
            auto attribute = static_cast<std::uint8_t>(dump.Bytes[at + 1]);
            ViewedCell want{static_cast<std::uint8_t>(dump.Bytes[at]), attribute & 0x0F, (attribute >> 4) & 7,
                            (attribute & 0x80) != 0};
            ASSERT_TRUE(LooksTheSame(want, viewed[r][c])) << "row " << r + 2 << ", column " << c + 1;
        }
}

// The art, and the SAUCE record after the end-of-file byte.
struct AnsiFile {
    std::string Art, Sauce;
};

AnsiFile SplitAnsiFile(const std::string& bytes) {
    if (bytes.size() < SauceSize + 1 || bytes[bytes.size() - SauceSize - 1] != '\x1a') {
        ADD_FAILURE() << "no end-of-file byte before a 128-byte record";
        return {};
    }
    std::string art = bytes.substr(0, bytes.size() - SauceSize - 1);
    EXPECT_EQ(art.find('\x1a'), std::string::npos) << "an end-of-file byte inside the art";
    return {art, bytes.substr(bytes.size() - SauceSize)};
}

// The record as the viewers read it, written out field by field.
std::string ExpectedSauce(const std::string& title, std::size_t artSize, const std::string& date) {
    std::string record = "SAUCE" "00";
    record += title + std::string(35 - title.size(), ' ');
    record += "ORZA" + std::string(16, ' ');  // author
    record += "ORZA" + std::string(16, ' ');  // group
    record += date;
    for (int i = 0; i < 4; ++i) record += static_cast<char>((artSize >> (8 * i)) & 0xFF);
    record += std::string{'\x01', '\x01'};              // character data, an ANSI file
    record += std::string{'\x50', '\0', '\x17', '\0'};  // 80 columns, 23 lines
    record += std::string(4, '\0');                     // two unused numbers
    record += '\0';                                     // no comment lines
    record += '\x04';                                   // no iCE colours, 9-pixel letters, no aspect given
    record += "IBM VGA" + std::string(15, '\0');
    return record;
}

void ExpectSauce(const std::string& got, const std::string& want) {
    ASSERT_EQ(got.size(), SauceSize);
    ASSERT_EQ(want.size(), SauceSize);
    for (std::size_t i = 0; i < SauceSize; ++i)
        EXPECT_EQ(int(static_cast<std::uint8_t>(got[i])), int(static_cast<std::uint8_t>(want[i]))) << "byte " << i;
}

TEST_F(RenderTest, EveryArtSourceAsAnAnsiFileShowsEveryCellOfItsScreen) {
    for (const fs::path& source : ArtSources()) {
        SCOPED_TRACE(source.filename().string());
        fs::path out = Path(source.stem().string() + ".ans");
        ASSERT_EQ(Render("--ans '" + out.string() + "' '" + source.string() + "'", "SOURCE_DATE_EPOCH=1704196800"), 0)
            << Errors();
        AnsiFile file = SplitAnsiFile(FileBytes(out));
        art::Source screen = art::ReadSource(source.string());
        ASSERT_NO_FATAL_FAILURE(ExpectSauce(file.Sauce, ExpectedSauce(screen.Name, file.Art.size(), "20240102")));

        Viewed viewed = View(file.Art);
        for (int r = 0; r < 23; ++r)
            for (int c = 0; c < 80; ++c) {
                ViewedCell want;  // undrawn: the cleared screen
                if (static_cast<std::size_t>(r) < screen.Rows.size() && static_cast<std::size_t>(c) < screen.Rows[r].size()) {
                    const art::Cell& cell = screen.Rows[r][c];
                    want = {cell.Glyph, cell.Fg, cell.Bg, false};
                }
                EXPECT_TRUE(LooksTheSame(want, viewed[r][c])) << "row " << r + 2 << ", column " << c + 1;
            }
    }
}

TEST_F(RenderTest, ADumpAsAnAnsiFileKeepsBlinkFullRowsAndRowsTwoTo24Only) {
    Dump dump;
    dump.Set(1, 1, 'X', 0x4F);          // row 1 is not art
    for (int c = 1; c <= 80; ++c) dump.Set(c, 2, static_cast<std::uint8_t>('a' + c % 26), 0x1E);  // a full row
    dump.Set(3, 3, 0xDB, 0x8C);         // a blinking bright red block
    dump.Set(4, 3, 'b', 0x8A);          // blinking bright green
    dump.Set(5, 3, 'c', 0x02);          // blink and bright both off again
    dump.Set(80, 24, 0xB1, 0x36);       // the last art cell
    dump.Set(1, 25, 'Y', 0x4F);         // row 25 is not art
    fs::path dumpFile = WriteDump(dump, "running_form.bin");
    ASSERT_EQ(Render("--ans '" + Path("d.ans").string() + "' '" + dumpFile.string() + "'", "env -u SOURCE_DATE_EPOCH"), 0)
        << Errors();
    AnsiFile file = SplitAnsiFile(FileBytes(Path("d.ans")));
    ASSERT_NO_FATAL_FAILURE(ExpectSauce(file.Sauce, ExpectedSauce("running_form", file.Art.size(), "19700101")));
    ExpectArtCellsOfDump(dump, View(file.Art));
}

// A full block shows only its foreground: a black one at a row's end shows
// as the cleared screen does and is trimmed with the blanks; one of another
// colour stays.
TEST_F(RenderTest, ABlackFullBlockAtARowsEndIsTrimmedInTheAnsiFile) {
    Dump dump;
    dump.Set(1, 2, 'x', 0x07);
    dump.Set(2, 2, 0xDB, 0x10);  // black on blue: black
    dump.Set(3, 2, 0xDB, 0x00);
    dump.Set(1, 3, 'y', 0x07);
    dump.Set(2, 3, 0xDB, 0x01);  // blue: shows
    fs::path dumpFile = WriteDump(dump, "blocks.bin");
    ASSERT_EQ(Render("--ans '" + Path("b.ans").string() + "' '" + dumpFile.string() + "'"), 0) << Errors();
    AnsiFile file = SplitAnsiFile(FileBytes(Path("b.ans")));
    EXPECT_EQ(std::count(file.Art.begin(), file.Art.end(), '\xDB'), 1) << "only the blue block";
    std::size_t x = file.Art.find('x');
    ASSERT_NE(x, std::string::npos);
    EXPECT_EQ(file.Art.substr(x, 3), "x\r\n") << "the row ends at the x";
    ExpectArtCellsOfDump(dump, View(file.Art));
}

// Every glyph but the viewers' controls, in seeded random attributes: every
// way from one colour to the next (bright and blink on and off, a blank's
// and a full block's colours that do not show) ends in the right cell.
TEST_F(RenderTest, RandomDumpsAsAnsiFilesShowEveryCell) {
    const std::set<int> controls = {0x07, 0x08, 0x09, 0x0A, 0x0D, 0x1A, 0x1B};
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        Dump dump;
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                int glyph;
                do glyph = static_cast<int>(random() % 256); while (controls.count(glyph));
                // Now and then a run of blanks on black, so that some rows end early.
                bool blank = row % 3 == 0 && column > 60;
                dump.Set(column, row, blank ? ' ' : static_cast<std::uint8_t>(glyph),
                         blank ? 0x07 : static_cast<std::uint8_t>(random() % 256));
            }
        ASSERT_EQ(Render("--ans '" + Path("r.ans").string() + "' '" + WriteDump(dump).string() + "'"), 0) << Errors();
        ASSERT_NO_FATAL_FAILURE(ExpectArtCellsOfDump(dump, View(SplitAnsiFile(FileBytes(Path("r.ans"))).Art)));
    }
}

TEST_F(RenderTest, AGlyphThatViewersTakeAsAControlIsRefused) {
    for (std::uint8_t control : {0x07, 0x08, 0x09, 0x0A, 0x0D, 0x1A, 0x1B}) {
        Dump dump;
        dump.Set(10, 5, control, 0x07);
        EXPECT_EQ(Render("--ans '" + Path("c.ans").string() + "' '" + WriteDump(dump).string() + "'"), 1)
            << int(control);
        EXPECT_NE(Errors().find("row 5, column 10 is a control"), std::string::npos) << Errors();
    }
}

// The README's gallery and the ANSI files in docs/ are what the renderer
// makes of the art now: a changed screen source needs
// tools/render_pictures.sh run again. Pixels are compared, not PNG bytes,
// which depend on the compressor's version; the ANSI files in every byte
// but the record's date, which is that of the source's last commit.
TEST_F(RenderTest, TheGalleryAndTheAnsiFilesInDocsAreCurrent) {
    for (const fs::path& source : ArtSources()) {
        std::string name = source.stem().string();
        SCOPED_TRACE(name + ": run tools/render_pictures.sh");
        fs::path png = Path(name + ".png"), ans = Path(name + ".ans");
        ASSERT_EQ(Render("--png '" + png.string() + "' --ans '" + ans.string() + "' '" + source.string() + "'"), 0)
            << Errors();
        Picture made = DecodePng(png), kept = DecodePng(fs::path(DOCS_DIR) / "screenshots/gallery" / (name + ".png"));
        EXPECT_TRUE(made.Rgb3 == kept.Rgb3);
        std::string madeAnsi = FileBytes(ans), keptAnsi = FileBytes(fs::path(DOCS_DIR) / "ansi" / (name + ".ans"));
        ASSERT_EQ(madeAnsi.size(), keptAnsi.size());
        constexpr std::size_t DateAt = 82, DateSize = 8;
        std::size_t date = madeAnsi.size() - SauceSize + DateAt;
        EXPECT_EQ(madeAnsi.substr(0, date), keptAnsi.substr(0, date));
        EXPECT_EQ(madeAnsi.substr(date + DateSize), keptAnsi.substr(date + DateSize));
    }
}

// The page draws its screen from the script that --glyphs makes, kept in
// web/: it is what the renderer makes of the font now, its full block
// fills the cell, and it names the glyphs whose ninth column repeats the
// eighth as the VGA's lines and blocks.
TEST_F(RenderTest, ThePagesGlyphsAreCurrentWithTheVgasNinthColumn) {
    fs::path made = Path("glyphs.js");
    ASSERT_EQ(Render("--glyphs '" + made.string() + "'"), 0) << Errors();
    std::string script = FileBytes(made);
    EXPECT_TRUE(script == FileBytes(WEB_DIR "/glyphs.js")) << "run tools/render_pictures.sh";
    std::size_t from = script.find("lines: '") + 8;
    std::string base64 = script.substr(from, script.find('\'', from) - from);
    std::string bytes;
    for (std::size_t i = 0; i + 4 <= base64.size(); i += 4) {
        std::uint32_t group = 0;
        for (int k = 0; k < 4; ++k) {
            char c = base64[i + static_cast<std::size_t>(k)];
            auto digit = static_cast<std::uint32_t>(std::string_view(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/").find(c));
            group = group << 6 | (c == '=' ? 0 : digit);
        }
        for (int k = 2; k >= 0; --k) bytes += static_cast<char>((group >> (8 * k)) & 0xFF);
    }
    ASSERT_GE(bytes.size(), 256u * 16);
    auto line = [&](int glyph, int scanLine) {
        return static_cast<unsigned>(static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(glyph * 16 + scanLine)]));
    };
    for (int scanLine = 0; scanLine < 16; ++scanLine) EXPECT_EQ(line(0xDB, scanLine), 0xFFu) << scanLine;
    unsigned letter = 0;
    for (int scanLine = 0; scanLine < 16; ++scanLine) letter |= line('H', scanLine);
    EXPECT_NE(letter, 0u);
    EXPECT_NE(script.find("ninthColumn: [192, 223]"), std::string::npos)
        << "the lines and blocks, C0h to DFh, repeat their eighth column";
    EXPECT_NE(script.find("text: ' \u263A"), std::string::npos) << "the glyphs' characters, from the code page";
    EXPECT_NE(script.find("'#aa5500'"), std::string::npos) << "brown, as the VGA shows it";
}

}  // namespace
