// The stored screens as the program draws them: the five form screens with
// their labels and the blank places where the form engine puts its fields,
// the closing screen, and what every one of the thirteen screens keeps to:
// row 1 untouched, nothing below row 24, its length ending on a whole code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/screens.h"
#include "headless_pc_support.h"
#include "tests/support/position_layouts.h"

namespace {

using headless::AttrAt;
using headless::CharAt;
using headless::TextAt;

constexpr std::uint8_t Black = 0, Blue = 1, Red = 4, LightGrey = 7, DarkGrey = 8, LightRed = 12, White = 15;
constexpr int FirstScreenRow = 2, LastScreenRow = 24;
constexpr std::uint32_t ScreenRowBytes = 160;

std::uint8_t Fg(int x, int y) { return AttrAt(x, y) & 0x0F; }
std::uint8_t Bg(int x, int y) { return (AttrAt(x, y) >> 4) & 0x07; }

// A cell that shows nothing but black, as the cleared screen does.
bool LooksBlank(int x, int y) {
    std::uint8_t ch = CharAt(x, y);
    return (ch == ' ' || ch == 0 || ch == 255) && Bg(x, y) == Black;
}

// The colours that a cell shows: a blank shows only its background, a full
// block only its foreground.
std::set<std::uint8_t> ShownColours(int x, int y) {
    std::set<std::uint8_t> colours;
    std::uint8_t ch = CharAt(x, y);
    if (ch != ' ' && ch != 0 && ch != 255) colours.insert(Fg(x, y));
    if (ch != 219) colours.insert(Bg(x, y));
    return colours;
}

bool Shows(int x, int y, std::set<std::uint8_t> colours) { return ShownColours(x, y) == colours; }

bool IsBlockOrShade(std::uint8_t ch) {
    static const std::set<std::uint8_t> glyphs = {219, 220, 221, 222, 223, 176, 177, 178, 254, 250, 249};
    return glyphs.count(ch) > 0;
}

// How much of a cell its foreground covers, in quarters.
int Coverage(std::uint8_t ch) {
    switch (ch) {
        case 176: return 1;
        case 177: return 2;
        case 178: return 3;
        case 219: return 4;
        case 220: case 221: case 222: case 223: return 2;
        default: return 0;
    }
}

// A grey's place on the scale black, dark grey, light grey, white.
int GreyStep(std::uint8_t colour) {
    switch (colour) {
        case Black: return 0;
        case DarkGrey: return 1;
        case LightGrey: return 2;
        case White: return 3;
        default: return -1;
    }
}

// How bright a cell of greys looks, in quarters of a grey step.
int Brightness(int x, int y) {
    int cover = Coverage(CharAt(x, y));
    return GreyStep(Fg(x, y)) * cover + GreyStep(Bg(x, y)) * (4 - cover);
}

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { StartPc(PcConfig{}); }

    // Which bytes of the colour memory the screen writes: it is drawn over
    // one pattern and then over its complement, so that a byte written with
    // the value a pattern held still shows as written in the other pass.
    std::vector<bool> WrittenBytes(const CrunchedScreen& screen) {
        std::vector<bool> written(VideoMemorySize);
        for (std::uint8_t flip : {0x00, 0xFF}) {
            auto pattern = [flip](std::uint32_t i) { return static_cast<std::uint8_t>((0x5A ^ (i * 7)) ^ flip); };
            for (std::uint32_t i = 0; i < VideoMemorySize; ++i) PokeVideo(ColourSegment, i, pattern(i));
            DrawScreen(screen);
            for (std::uint32_t i = 0; i < VideoMemorySize; ++i)
                if (PeekVideo(ColourSegment, i) != pattern(i)) written[i] = true;
        }
        return written;
    }
};

bool OnRowsTwoToTwentyFour(std::uint32_t offset) {
    return offset >= (FirstScreenRow - 1) * ScreenRowBytes && offset < LastScreenRow * ScreenRowBytes;
}

// ---- The form screens ----------------------------------------------------

struct Label {
    int Row, Column;
    std::string Text;
};

struct FormScreenCase {
    const char* Name;
    const CrunchedScreen* Screen;
    const char* Layout;  // the position form laid out over the screen
    std::vector<Label> Labels;
};

constexpr int LeftColumn = 5, RightColumn = 50;

std::vector<Label> CommonLabels() {
    return {{6, LeftColumn, "HANDLE:"},
            {7, LeftColumn, "REAL NAME:"},
            {8, LeftColumn, "AGE:"},
            {9, LeftColumn, "PHONE NUMBER:"},
            {10, LeftColumn, "CITY,STATE:"}};
}

std::vector<Label> Join(std::vector<Label> first, const std::vector<Label>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<FormScreenCase> FormScreens() {
    return {
        {"AnsiFormScreen", &AnsiFormScreen, "Ansi",
         Join(CommonLabels(), {{12, LeftColumn, "YEARS DRAWING ANSI:"},
                               {13, LeftColumn, "ANSIS MADE:"},
                               {14, LeftColumn, "CAN YOU DO ANSIMATIONS:"},
                               {15, LeftColumn, "CAN YOU DO MULTI-PAGE ANSIS:"},
                               {16, LeftColumn, "PROGRAMS USED:"},
                               {6, RightColumn, "IN THE FOLLOWING SPACES"},
                               {7, RightColumn, "PLEASE DESCRIBE YOUR ANSI"},
                               {8, RightColumn, "STYLE AND TYPES:"},
                               {15, RightColumn, "PREVIOUS AFFILIATIONS"}})},
        {"ProgrammerFormScreen", &ProgrammerFormScreen, "Programmer",
         Join(CommonLabels(), {{12, LeftColumn, "YEARS CODING:"},
                               {13, LeftColumn, "PROGAMS MADE:"},
                               {14, LeftColumn, "LANGUGES USED:"},
                               {6, RightColumn, "PREVIOUS AFFILIATIONS"}})},
        {"CourierFormScreen", &CourierFormScreen, "Courier",
         Join(CommonLabels(), {{12, LeftColumn, "YEARS COURING:"},
                               {13, LeftColumn, "COURING EXPERINCE:"},
                               {6, RightColumn, "PREVIOUS AFFILIATIONS"}})},
        {"DistSiteFormScreen", &DistSiteFormScreen, "DistSite",
         Join(CommonLabels(), {{12, LeftColumn, "BBS NAME:"},
                               {13, LeftColumn, "BBS PHONE:"},
                               {14, LeftColumn, "AFFILIATIONS:"},
                               {15, LeftColumn, "NETS ONLINE:"},
                               {16, LeftColumn, "HD SPACE:"},
                               {6, RightColumn, "IN THE FOLLOWING SPACES"},
                               {7, RightColumn, "PLEASE DESCRIBE WHY WE"},
                               {8, RightColumn, "SHOULD ACCEPT YOUR BOARD:"}})},
        {"VgaFormScreen", &VgaFormScreen, "Vga",
         Join(CommonLabels(), {{12, LeftColumn, "YEARS DRAWING VGA:"},
                               {13, LeftColumn, "VGAS MADE:"},
                               {14, LeftColumn, "PROGRAMS USED:"},
                               {6, RightColumn, "IN THE FOLLOWING SPACES"},
                               {7, RightColumn, "PLEASE DESCRIBE YOUR VGA"},
                               {8, RightColumn, "STYLE AND TYPES:"},
                               {15, RightColumn, "PREVIOUS AFFILIATIONS"}})},
    };
}

const position_layouts::Form& LayoutNamed(const std::string& name) {
    for (const auto& form : position_layouts::Forms())
        if (form.name == name) return form;
    throw std::invalid_argument("no form laid out as " + name);
}

void PrintTo(const FormScreenCase& screen, std::ostream* out) { *out << screen.Name; }

class FormScreenTest : public ScreenTest, public ::testing::WithParamInterface<FormScreenCase> {};

TEST_P(FormScreenTest, EveryLabelStandsWordForWordAtItsPlace) {
    DrawScreen(*GetParam().Screen);
    for (const Label& label : GetParam().Labels)
        EXPECT_EQ(TextAt(label.Column, label.Row, static_cast<int>(label.Text.size())), label.Text)
            << "row " << label.Row << ", column " << label.Column;
}

// Each word goes white, then light grey, then dark grey, never back, on black.
TEST_P(FormScreenTest, EachWordOfALabelFadesFromWhiteToDarkGrey) {
    DrawScreen(*GetParam().Screen);
    for (const Label& label : GetParam().Labels) {
        for (std::size_t start = 0; start < label.Text.size();) {
            std::size_t end = label.Text.find(' ', start);
            if (end == std::string::npos) end = label.Text.size();
            std::string word = label.Text.substr(start, end - start);
            int first = label.Column + static_cast<int>(start), last = label.Column + static_cast<int>(end) - 1;
            SCOPED_TRACE(word + " on row " + std::to_string(label.Row));
            EXPECT_EQ(AttrAt(first, label.Row), White);
            if (word.size() >= 3) {
                EXPECT_EQ(AttrAt(last, label.Row), DarkGrey);
            }
            for (int x = first; x < last; ++x) {
                ASSERT_EQ(Bg(x, label.Row), Black);
                EXPECT_GE(GreyStep(Fg(x, label.Row)), GreyStep(Fg(x + 1, label.Row))) << "column " << x;
                EXPECT_GE(GreyStep(Fg(x + 1, label.Row)), GreyStep(DarkGrey)) << "column " << x + 1;
            }
            start = end + 1;
        }
    }
}

// The form engine draws its fields over these places, so the screen must
// leave them, and the cell before each, empty.
TEST_P(FormScreenTest, LeavesTheFieldsPlacesBlank) {
    DrawScreen(*GetParam().Screen);
    const position_layouts::Form& form = LayoutNamed(GetParam().Layout);
    ASSERT_FALSE(form.fields.empty());
    for (const position_layouts::Field& field : form.fields)
        for (int x = field.x - 1; x < field.x + static_cast<int>(field.picture.size()); ++x)
            EXPECT_TRUE(LooksBlank(x, field.y)) << "field " << field.id << ", column " << x;
}

// Inside the frame (rows 4 to 19, columns 3 to 78) there is nothing but the labels.
TEST_P(FormScreenTest, HoldsOnlyLabelsInsideTheFrame) {
    DrawScreen(*GetParam().Screen);
    std::set<std::pair<int, int>> labelCells;
    for (const Label& label : GetParam().Labels)
        for (std::size_t i = 0; i < label.Text.size(); ++i)
            if (label.Text[i] != ' ') labelCells.insert({label.Column + static_cast<int>(i), label.Row});
    for (int y = 4; y <= 19; ++y)
        for (int x = 3; x <= 78; ++x)
            if (!labelCells.count({x, y})) {
                EXPECT_TRUE(LooksBlank(x, y)) << "row " << y << ", column " << x;
            }
}

TEST_P(FormScreenTest, FillsRowsTwoToTwentyFourWithEightyCellsEach) {
    std::vector<bool> written = WrittenBytes(*GetParam().Screen);
    for (std::uint32_t i = 0; i < VideoMemorySize; ++i)
        ASSERT_EQ(written[i], OnRowsTwoToTwentyFour(i)) << "row " << i / ScreenRowBytes + 1 << ", column "
                                                        << i % ScreenRowBytes / 2 + 1;
}

// Row 2: corner pieces at both ends and nothing between them.
TEST_P(FormScreenTest, RowTwoHasCornerPiecesAtBothEnds) {
    DrawScreen(*GetParam().Screen);
    EXPECT_TRUE(IsBlockOrShade(CharAt(1, 2)));
    EXPECT_TRUE(IsBlockOrShade(CharAt(80, 2)));
    for (int x = 21; x <= 60; ++x) EXPECT_TRUE(LooksBlank(x, 2)) << "column " << x;
}

// Row 3: a bar of block and shade characters across the width, dark grey at
// both ends, white in the middle, brighter at every step towards it.
TEST_P(FormScreenTest, RowThreeIsABarThatBrightensTowardsTheMiddle) {
    DrawScreen(*GetParam().Screen);
    for (int x = 1; x <= 80; ++x) {
        ASSERT_TRUE(IsBlockOrShade(CharAt(x, 3))) << "column " << x;
        ASSERT_GE(GreyStep(Fg(x, 3)), 0) << "column " << x;
        ASSERT_GE(GreyStep(Bg(x, 3)), 0) << "column " << x;
    }
    EXPECT_EQ(Brightness(1, 3), 4 * GreyStep(DarkGrey));
    EXPECT_EQ(Brightness(80, 3), 4 * GreyStep(DarkGrey));
    EXPECT_EQ(Brightness(40, 3), 4 * GreyStep(White));
    EXPECT_EQ(Brightness(41, 3), 4 * GreyStep(White));
    bool lightGreyOnTheWay = false;
    for (int x = 1; x < 40; ++x) {
        EXPECT_LE(Brightness(x, 3), Brightness(x + 1, 3)) << "column " << x;
        EXPECT_LE(Brightness(81 - x, 3), Brightness(80 - x, 3)) << "column " << 81 - x;
        lightGreyOnTheWay = lightGreyOnTheWay || Brightness(x, 3) == 4 * GreyStep(LightGrey);
    }
    EXPECT_TRUE(lightGreyOnTheWay);
}

TEST_P(FormScreenTest, SideBordersAreDarkGreyDownToRowTwentyFour) {
    DrawScreen(*GetParam().Screen);
    for (int y = 4; y <= 24; ++y)
        for (int x : {1, 2, 79, 80}) {
            EXPECT_TRUE(IsBlockOrShade(CharAt(x, y))) << "row " << y << ", column " << x;
            EXPECT_TRUE(Shows(x, y, {DarkGrey, Black}) || Shows(x, y, {DarkGrey})) << "row " << y << ", column " << x;
        }
}

// Rows 20 to 24: red and light red only, in every column between the borders.
TEST_P(FormScreenTest, RowsTwentyToTwentyFourHoldARedBandAcrossTheWidth) {
    DrawScreen(*GetParam().Screen);
    std::set<std::uint8_t> colours;
    for (int x = 3; x <= 78; ++x) {
        bool drawn = false;
        for (int y = 20; y <= 24; ++y) {
            if (LooksBlank(x, y)) continue;
            drawn = true;
            for (std::uint8_t colour : ShownColours(x, y))
                if (colour != Black) colours.insert(colour);
        }
        EXPECT_TRUE(drawn) << "column " << x;
    }
    EXPECT_EQ(colours, (std::set<std::uint8_t>{Red, LightRed}));
}

INSTANTIATE_TEST_SUITE_P(FormScreens, FormScreenTest, ::testing::ValuesIn(FormScreens()),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- The closing screen ----------------------------------------------------

class ClosingScreenTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        DrawScreen(ClosingScreen);
    }

    static bool IsText(int x, int y) { return !LooksBlank(x, y) && Fg(x, y) == White; }

    // The text between the bars of a row: from the first white character to the last.
    std::string TextBetweenBars(int y, int* first) {
        int from = 1, to = 80;
        while (from <= 80 && !IsText(from, y)) ++from;
        while (to >= 1 && !IsText(to, y)) --to;
        *first = from;
        return from <= to ? TextAt(from, y, to - from + 1) : "";
    }
};

TEST_F(ClosingScreenTest, TellsTheApplicantWhatToDoWordForWord) {
    struct Line {
        int Row, Column;
        std::string Text;
    };
    const Line lines[] = {{7, 24, "Now, all you must do is simply"},
                          {8, 20, "Zip up the application with some examples"},
                          {9, 18, "of your best work and upload them to either.."}};
    for (const Line& line : lines) {
        int length = static_cast<int>(line.Text.size());
        EXPECT_EQ(TextAt(line.Column, line.Row, length), line.Text);
        for (int x = line.Column; x < line.Column + length; ++x) {
            bool blank = line.Text[x - line.Column] == ' ';
            EXPECT_TRUE(blank ? LooksBlank(x, line.Row) : AttrAt(x, line.Row) == White)
                << "row " << line.Row << ", column " << x;
        }
    }
}

// A board's name, a space and a phone number such as 1-800-555-0100.
bool IsBoardLine(const std::string& text) {
    const std::string number = "#-###-###-####";
    if (text.size() < number.size() + 2) return false;
    std::size_t split = text.size() - number.size() - 1;
    for (std::size_t i = 0; i < number.size(); ++i) {
        char ch = text[split + 1 + i];
        if (number[i] == '#' ? !std::isdigit(static_cast<unsigned char>(ch)) : ch != number[i]) return false;
    }
    std::string name = text.substr(0, split);
    auto letter = [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)) != 0; };
    if (text[split] != ' ' || !letter(name.front()) || !letter(name.back())) return false;
    return std::all_of(name.begin(), name.end(), [&](char ch) { return letter(ch) || ch == ' ' || ch == '\''; });
}

// Rows 11 and 13: a board's name, a space and its phone number, white on
// black, with bars on both sides.
TEST_F(ClosingScreenTest, NamesTwoBoardsWithTheirNumbersWithinTheBars) {
    std::set<std::string> boards;
    for (int y : {11, 13}) {
        int first = 0;
        std::string text = TextBetweenBars(y, &first);
        EXPECT_TRUE(IsBoardLine(text)) << "row " << y << ": \"" << text << "\"";
        for (int x = first; x < first + static_cast<int>(text.size()); ++x)
            EXPECT_TRUE(CharAt(x, y) == ' ' ? LooksBlank(x, y) : AttrAt(x, y) == White)
                << "row " << y << ", column " << x;
        boards.insert(text);
    }
    EXPECT_EQ(boards.size(), 2u);
}

// Rows 6 to 16 hold bars on both sides: dark grey above, light grey below.
TEST_F(ClosingScreenTest, FramesTheTextWithDarkAboveAndLightGreyBarsBelow) {
    int lastDarkRow = 0, firstLightRow = 25;
    for (int y = 6; y <= 16; ++y) {
        std::set<std::uint8_t> barColours;
        int leftmostText = 81, rightmostText = 0, leftBar = 0, rightBar = 0;
        for (int x = 1; x <= 80; ++x) {
            if (LooksBlank(x, y)) continue;
            if (IsText(x, y)) {
                leftmostText = std::min(leftmostText, x);
                rightmostText = std::max(rightmostText, x);
                continue;
            }
            EXPECT_TRUE(IsBlockOrShade(CharAt(x, y))) << "row " << y << ", column " << x;
            for (std::uint8_t colour : ShownColours(x, y))
                if (colour != Black) barColours.insert(colour);
            if (x <= 40) leftBar = std::max(leftBar, x);
            else if (!rightBar) rightBar = x;
        }
        SCOPED_TRACE("row " + std::to_string(y));
        ASSERT_EQ(barColours.size(), 1u);
        EXPECT_NE(leftBar, 0);
        EXPECT_NE(rightBar, 0);
        EXPECT_LT(leftBar, leftmostText);
        EXPECT_GT(rightBar, rightmostText);
        if (*barColours.begin() == DarkGrey) lastDarkRow = y;
        else if (*barColours.begin() == LightGrey) firstLightRow = std::min(firstLightRow, y);
        else ADD_FAILURE() << "bar colour " << int(*barColours.begin());
    }
    EXPECT_EQ(lastDarkRow + 1, firstLightRow);
}

// ---- All thirteen screens ----------------------------------------------------

struct CatalogueCase {
    const char* Name;
    const CrunchedScreen* Screen;
    int FirstRow, LastRow;  // the rows that the screen draws on
};

const CatalogueCase Catalogue[] = {
    {"TitleScreen", &TitleScreen, 4, 20},
    {"MenuScreen", &MenuScreen, 3, 24},
    {"AnsiInfoScreen", &AnsiInfoScreen, 4, 19},
    {"ProgrammerInfoScreen", &ProgrammerInfoScreen, 4, 19},
    {"CourierInfoScreen", &CourierInfoScreen, 4, 19},
    {"DistSiteInfoScreen", &DistSiteInfoScreen, 4, 19},
    {"VgaInfoScreen", &VgaInfoScreen, 4, 19},
    {"AnsiFormScreen", &AnsiFormScreen, 2, 24},
    {"ProgrammerFormScreen", &ProgrammerFormScreen, 2, 24},
    {"CourierFormScreen", &CourierFormScreen, 2, 24},
    {"DistSiteFormScreen", &DistSiteFormScreen, 2, 24},
    {"VgaFormScreen", &VgaFormScreen, 2, 24},
    {"ClosingScreen", &ClosingScreen, 6, 16},
};

void PrintTo(const CatalogueCase& screen, std::ostream* out) { *out << screen.Name; }

class CatalogueTest : public ScreenTest, public ::testing::WithParamInterface<CatalogueCase> {};

// Walking the codes over the stored length ends exactly at its end, on a code
// that draws (a screen ends with its last visible cell).
TEST_P(CatalogueTest, LengthEndsOnTheLastCodeOfItsData) {
    const CrunchedScreen& screen = *GetParam().Screen;
    ASSERT_GT(screen.Length, 0);
    std::size_t at = 0, lastCode = 0;
    while (at < screen.Length) {
        lastCode = at;
        std::uint8_t code = screen.Data[at];
        at += code == Crunch::BlankRun ? 2 : code == Crunch::CharRun ? 3 : 1;
    }
    EXPECT_EQ(at, screen.Length);
    EXPECT_GE(screen.Data[lastCode], Crunch::BlankRun);
}

TEST_P(CatalogueTest, LeavesRowOneAndEverythingBelowRowTwentyFourUntouched) {
    std::vector<bool> written = WrittenBytes(*GetParam().Screen);
    for (std::uint32_t i = 0; i < VideoMemorySize; ++i)
        if (!OnRowsTwoToTwentyFour(i)) {
            ASSERT_FALSE(written[i]) << "byte " << i;
        }
}

TEST_P(CatalogueTest, ShowsSomethingOnItsFirstAndLastRowAndNothingOutside) {
    DrawScreen(*GetParam().Screen);
    auto rowShows = [](int y) {
        for (int x = 1; x <= 80; ++x)
            if (!LooksBlank(x, y)) return true;
        return false;
    };
    for (int y = 1; y <= PcScreenRows; ++y) {
        bool inside = y >= GetParam().FirstRow && y <= GetParam().LastRow;
        if (!inside) {
            EXPECT_FALSE(rowShows(y)) << "row " << y;
        }
    }
    EXPECT_TRUE(rowShows(GetParam().FirstRow));
    EXPECT_TRUE(rowShows(GetParam().LastRow));
}

INSTANTIATE_TEST_SUITE_P(AllScreens, CatalogueTest, ::testing::ValuesIn(Catalogue),
                         [](const auto& info) { return std::string(info.param.Name); });

// Whatever adapter the machine has, the screens go to the colour memory.
TEST_F(ScreenTest, DrawScreenWritesTheColourMemoryEvenOnAMonochromeAdapter) {
    PcConfig mono;
    mono.Adapter = AdapterKind::Monochrome;
    mono.Mode = 7;
    StartPc(mono);
    DrawScreen(ClosingScreen);
    EXPECT_EQ(TextAt(24, 7, 30), "Now, all you must do is simply");
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(CharAt(x, 7, MonoSegment), ' ') << "column " << x;
}

}  // namespace
