// The screens before a form: the title screen, the menu and the five
// requirements screens, as the program draws them into the colour memory.
// What every screen keeps to (row 1 untouched, nothing below row 24, the
// rows it draws on, its length) is checked with the whole catalogue in
// form_screens_test.cpp; here stand each screen's own texts and layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/screens.h"
#include "headless_pc_support.h"

namespace {

using headless::AttrAt;
using headless::CharAt;
using headless::TextAt;

constexpr std::uint8_t Black = 0, Blue = 1, Green = 2, Red = 4, Magenta = 5, LightGrey = 7, DarkGrey = 8,
                       LightBlue = 9, LightGreen = 10, LightRed = 12, LightMagenta = 13, White = 15;

constexpr std::uint8_t Attribute(std::uint8_t fg, std::uint8_t bg) { return static_cast<std::uint8_t>(bg * 16 + fg); }

std::uint8_t Fg(int x, int y) { return AttrAt(x, y) & 0x0F; }
std::uint8_t Bg(int x, int y) { return (AttrAt(x, y) >> 4) & 0x07; }

bool IsBlankGlyph(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; }

// A cell that shows nothing but black, as the cleared screen does.
bool LooksBlank(int x, int y) { return IsBlankGlyph(CharAt(x, y)) && Bg(x, y) == Black; }

// The colours that a cell shows, black left out: a blank shows only its
// background, a full block only its foreground.
std::set<std::uint8_t> ShownColours(int x, int y) {
    std::set<std::uint8_t> colours;
    if (!IsBlankGlyph(CharAt(x, y))) colours.insert(Fg(x, y));
    if (CharAt(x, y) != 219) colours.insert(Bg(x, y));
    colours.erase(Black);
    return colours;
}

bool IsBlockOrShade(std::uint8_t ch) {
    static const std::set<std::uint8_t> glyphs = {219, 220, 221, 222, 223, 176, 177, 178, 254, 250, 249};
    return glyphs.count(ch) > 0;
}

struct PlacedText {
    int Row, Column;
    std::string Text;
};

class IntroScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { StartPc(PcConfig{}); }

    // The text stands at its place, each character in the attribute and each
    // space inside it a blank on the given background.
    static void ExpectText(const PlacedText& text, std::uint8_t attribute) {
        SCOPED_TRACE("\"" + text.Text + "\" on row " + std::to_string(text.Row));
        EXPECT_EQ(TextAt(text.Column, text.Row, static_cast<int>(text.Text.size())), text.Text);
        for (std::size_t i = 0; i < text.Text.size(); ++i) {
            int x = text.Column + static_cast<int>(i);
            if (text.Text[i] == ' ') {
                EXPECT_EQ(Bg(x, text.Row), attribute >> 4) << "column " << x;
            } else {
                EXPECT_EQ(AttrAt(x, text.Row), attribute) << "column " << x;
            }
        }
    }
};

// ---- The title screen ----------------------------------------------------------

constexpr int LogoTop = 4, LogoBottom = 18, BandTop = 14, BandBottom = 15;

class TitleScreenTest : public IntroScreenTest {
  protected:
    void SetUp() override {
        IntroScreenTest::SetUp();
        DrawScreen(TitleScreen);
    }

    static std::uint8_t MostShownColour(int y) {
        std::map<std::uint8_t, int> cells;
        for (int x = 1; x <= ScreenColumns; ++x)
            for (std::uint8_t colour : ShownColours(x, y)) ++cells[colour];
        auto most = std::max_element(cells.begin(), cells.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        return most == cells.end() ? Black : most->first;
    }
};

TEST_F(TitleScreenTest, NamesTheProgramInLightRedOnRowTwenty) {
    ExpectText({20, 28, "Application Generator  v1.0"}, Attribute(LightRed, Black));
}

// Rows 14 and 15: blocks in every column, from the left edge to the right.
TEST_F(TitleScreenTest, ABandOfBlocksCrossesTheWholeWidthOnRowsFourteenAndFifteen) {
    for (int y : {BandTop, BandBottom})
        for (int x = 1; x <= ScreenColumns; ++x) {
            EXPECT_TRUE(IsBlockOrShade(CharAt(x, y))) << "row " << y << ", column " << x;
            EXPECT_FALSE(ShownColours(x, y).empty()) << "row " << y << ", column " << x;
        }
}

// The logo's shading: each colour of the gradient stands, on average, lower
// than the one before it, white at the top and red at the bottom. The band
// is left out, since it crosses the logo in colours of its own.
TEST_F(TitleScreenTest, TheLogoIsShadedFromWhiteThroughTheGreysAndBlueToRed) {
    std::map<std::uint8_t, std::vector<int>> rowsOf;
    for (int y = LogoTop; y <= LogoBottom; ++y) {
        if (y == BandTop || y == BandBottom) continue;
        for (int x = 1; x <= ScreenColumns; ++x)
            for (std::uint8_t colour : ShownColours(x, y)) rowsOf[colour].push_back(y);
    }
    const std::uint8_t gradient[] = {White, LightGrey, DarkGrey, Blue, Red};
    double previous = 0;
    for (std::uint8_t colour : gradient) {
        SCOPED_TRACE("colour " + std::to_string(colour));
        ASSERT_FALSE(rowsOf[colour].empty());
        const std::vector<int>& rows = rowsOf[colour];
        double mean = 0;
        for (int y : rows) mean += y;
        mean /= static_cast<double>(rows.size());
        EXPECT_GT(mean, previous);
        previous = mean;
    }
    EXPECT_EQ(MostShownColour(LogoTop), White);
    EXPECT_EQ(MostShownColour(LogoBottom), Red);
}

// Above the band the logo stands as four letters side by side, with blank
// columns between them, filling the rows from the top of the logo down.
TEST_F(TitleScreenTest, TheLogoIsFourLettersFillingRowsFourToEighteen) {
    int letters = 0;
    bool inLetter = false;
    for (int x = 1; x <= ScreenColumns; ++x) {
        bool drawn = false;
        for (int y = LogoTop; y < BandTop; ++y) drawn = drawn || !LooksBlank(x, y);
        if (drawn && !inLetter) ++letters;
        inLetter = drawn;
    }
    EXPECT_EQ(letters, 4);
    for (int y = LogoTop; y <= LogoBottom; ++y) {
        int drawn = 0;
        for (int x = 1; x <= ScreenColumns; ++x) drawn += LooksBlank(x, y) ? 0 : 1;
        EXPECT_GE(drawn, 20) << "row " << y;
    }
    for (int x = 1; x <= ScreenColumns; ++x) EXPECT_TRUE(LooksBlank(x, LogoBottom + 1)) << "column " << x;
}

// ---- The menu screen -------------------------------------------------------------

constexpr int PanelTop = 15, PanelBottom = 21, PanelLeft = 24, PanelRight = 56, PanelEdgeRow = 22;
constexpr int EmblemTop = 3, EmblemBottom = 14;

class MenuScreenTest : public IntroScreenTest {
  protected:
    void SetUp() override {
        IntroScreenTest::SetUp();
        DrawScreen(MenuScreen);
    }
};

TEST_F(MenuScreenTest, ListsThePositionsInRedOnLightGrey) {
    const PlacedText choices[] = {{16, 26, "A)nsi Artist"}, {16, 44, "C)ourier"},   {17, 26, "P)rogrammer"},
                                  {17, 44, "V)GA artist"},  {18, 26, "M)usician"}, {18, 44, "D)ist Site"}};
    for (const PlacedText& choice : choices) ExpectText(choice, Attribute(Red, LightGrey));
}

TEST_F(MenuScreenTest, HeadsThePanelWithTheGroupsNameSpacedOut) {
    ExpectText({15, 36, "O  R  Z  A"}, Attribute(Red, LightGrey));
}

// Inside the side bars every cell lies on light grey: the panel's blocks,
// its texts and whatever shades it.
TEST_F(MenuScreenTest, ThePanelIsLightGreyBetweenTwoNarrowSideBars) {
    for (int y = PanelTop; y <= PanelBottom; ++y) {
        SCOPED_TRACE("row " + std::to_string(y));
        for (int x = PanelLeft + 1; x < PanelRight; ++x) {
            bool lightGreyBlock = CharAt(x, y) == 219 && Fg(x, y) == LightGrey;
            EXPECT_TRUE(Bg(x, y) == LightGrey || lightGreyBlock) << "column " << x;
        }
        for (int x : {PanelLeft, PanelRight}) {
            EXPECT_TRUE(IsBlockOrShade(CharAt(x, y))) << "column " << x;
            EXPECT_NE(Bg(x, y), LightGrey) << "column " << x;
        }
        for (int x = 1; x <= ScreenColumns; ++x)
            if (x < PanelLeft || x > PanelRight) {
                EXPECT_TRUE(LooksBlank(x, y)) << "column " << x;
            }
    }
}

TEST_F(MenuScreenTest, RowTwentyTwoClosesThePanelWithALightRedEdgeOnRed) {
    for (int x = PanelLeft; x <= PanelRight; ++x) {
        EXPECT_TRUE(CharAt(x, PanelEdgeRow) == 220 || CharAt(x, PanelEdgeRow) == 223) << "column " << x;
        EXPECT_EQ(AttrAt(x, PanelEdgeRow), Attribute(LightRed, Red)) << "column " << x;
    }
}

// Rows 23 and 24 scatter small pieces: half blocks, small squares and dots,
// with gaps between them.
TEST_F(MenuScreenTest, RowsTwentyThreeAndTwentyFourScatterSmallBlocksAndDots) {
    const std::set<std::uint8_t> smallPieces = {220, 223, 254, 250, 249};
    for (int y : {23, 24}) {
        SCOPED_TRACE("row " + std::to_string(y));
        int pieces = 0, first = 0, last = 0;
        for (int x = 1; x <= ScreenColumns; ++x) {
            if (LooksBlank(x, y)) continue;
            EXPECT_EQ(smallPieces.count(CharAt(x, y)), 1u) << "column " << x;
            EXPECT_EQ(Bg(x, y), Black) << "column " << x;
            if (!first) first = x;
            last = x;
            ++pieces;
        }
        EXPECT_GE(pieces, 5);
        EXPECT_LT(pieces, last - first + 1);  // scattered, not a line
    }
}

// The emblem, counted in the colours its cells show: white, light grey and
// red (with its light red) make up most of it.
TEST_F(MenuScreenTest, TheEmblemAboveThePanelIsMostlyWhiteLightGreyAndRed) {
    int all = 0, main = 0;
    for (int y = EmblemTop; y <= EmblemBottom; ++y)
        for (int x = 1; x <= ScreenColumns; ++x)
            for (std::uint8_t colour : ShownColours(x, y)) {
                ++all;
                if (colour == White || colour == LightGrey || colour == Red || colour == LightRed) ++main;
            }
    ASSERT_GT(all, 100);
    EXPECT_GT(main * 3, all * 2) << main << " of " << all;
    std::set<std::uint8_t> shown;
    for (int y = EmblemTop; y <= EmblemBottom; ++y)
        for (int x = 1; x <= ScreenColumns; ++x)
            for (std::uint8_t colour : ShownColours(x, y)) shown.insert(colour);
    for (std::uint8_t colour : {White, LightGrey, Red}) EXPECT_EQ(shown.count(colour), 1u) << int(colour);
}

// ---- The requirements screens --------------------------------------------------------

constexpr int FrameTop = 4, FrameBottom = 19, FrameLeft = 14, FrameRight = 65, TitleRow = 6;
constexpr std::uint8_t FrameDot = 250, FrameBigDot = 249;

bool IsSingleLineBoxDrawing(std::uint8_t ch) {
    static const std::set<std::uint8_t> glyphs = {179, 180, 191, 192, 193, 194, 195, 196, 197, 217, 218};
    return glyphs.count(ch) > 0;
}

struct InfoScreenCase {
    const char* Name;
    const CrunchedScreen* Screen;
    std::uint8_t Light, Normal;  // the position's shades beside white
    PlacedText Title;
    int ParagraphColumn;
    std::map<int, std::string> Paragraph;  // by row
};

void PrintTo(const InfoScreenCase& c, std::ostream* os) { *os << c.Name; }

const InfoScreenCase InfoScreens[] = {
    {"AnsiInfoScreen", &AnsiInfoScreen, LightGrey, DarkGrey, {TitleRow, 38, "ANSI"}, 20,
     {{8, "If you are accepted as an Ansi Artist"},
      {9, "you will be required to produce at"},
      {10, "least two quality ansis a month. You"},
      {11, "are free to charge for your work if"},
      {12, "deem it neccessary. The goal of this"},
      {13, "group is to set a standard for other"},
      {14, "small groups to follow, therfore you"},
      {15, "must be the best to be admitted...."}}},
    {"ProgrammerInfoScreen", &ProgrammerInfoScreen, LightGreen, Green, {TitleRow, 35, "Programmer"}, 19,
     {{8, "If you are accepted as an ORZA Programmer"},
      {9, "you will be expected to produce at least"},
      {10, "one item a month. You will often work"},
      {11, "with other artists and programmers to"},
      {12, "create such things as Loaders and Ansi"},
      {13, "Viewers. You will be required to be"},
      {14, "skillful in at least one language. Turbo"},
      {15, "Pascal, C, and ASM are the recomended."}}},
    {"CourierInfoScreen", &CourierInfoScreen, LightMagenta, Magenta, {TitleRow, 36, "Courier"}, 19,
     {{8, "If you are accepted as an ORZA courier,"},
      {9, "you will be required to call out at"},
      {10, "least once a week. You must be at least"},
      {11, "9600 and you must mantain contact with"},
      {12, "the WHQ often.  You will be assigned"},
      {13, "three Dist sites and it will be your"},
      {14, "job to deliver all ORZA releases as"},
      {15, "quickly as possible."}}},
    // Rows 11 to 13 are the account for the couriers, checked on their own.
    {"DistSiteInfoScreen", &DistSiteInfoScreen, LightBlue, Blue, {TitleRow, 35, "Dist Site"}, 21,
     {{8, "If your board is accepted as an ORZA"},
      {9, "Distribution site, you must first"},
      {10, "create a directory named ORZA Releases."},
      {14, "only job will be to maintain the"},
      {15, "directory with the newest releases and"},
      {16, "answer questions to interested parties."}}},
    {"VgaInfoScreen", &VgaInfoScreen, LightRed, Red, {TitleRow, 38, "VGA"}, 20,
     {{9, "If you are accepted as an ORZA VGA"},
      {10, "artist, you will be required to complete"},
      {11, "at least one VGA per month. you will"},
      {12, "often work in accordance with a programmer"},
      {13, "to create demos and loaders. You should"},
      {14, "be familiar with mulitple drawing programs"},
      {15, "and their uses."}}},
};

class InfoScreenTest : public IntroScreenTest, public ::testing::WithParamInterface<InfoScreenCase> {
  protected:
    void SetUp() override {
        IntroScreenTest::SetUp();
        DrawScreen(*GetParam().Screen);
    }

    static bool InFrameBox(int x, int y) { return x >= FrameLeft && x <= FrameRight && y >= FrameTop && y <= FrameBottom; }
    static bool OnFrameEdge(int x, int y) {
        return InFrameBox(x, y) && (x == FrameLeft || x == FrameRight || y == FrameTop || y == FrameBottom);
    }
    // The cells of the title and of the paragraph rows.
    static bool IsTextCell(int x, int y) {
        const InfoScreenCase& screen = GetParam();
        if (y == TitleRow)
            return x >= screen.Title.Column && x < screen.Title.Column + static_cast<int>(screen.Title.Text.size());
        return y >= 8 && y <= 16 && x >= screen.ParagraphColumn && x < FrameRight && !LooksBlank(x, y);
    }
};

TEST_P(InfoScreenTest, TheTitleStandsInTheTopBarWhiteOnBlack) {
    ExpectText(GetParam().Title, Attribute(White, Black));
    // the bar: box drawing on both sides of the title on its row
    int left = 0, right = 0;
    for (int x = FrameLeft + 1; x < GetParam().Title.Column; ++x) left += IsSingleLineBoxDrawing(CharAt(x, TitleRow));
    for (int x = GetParam().Title.Column + static_cast<int>(GetParam().Title.Text.size()); x < FrameRight; ++x)
        right += IsSingleLineBoxDrawing(CharAt(x, TitleRow));
    EXPECT_GE(left, 3);
    EXPECT_GE(right, 3);
}

TEST_P(InfoScreenTest, TheParagraphStandsWordForWordWhiteOnBlack) {
    for (const auto& [row, text] : GetParam().Paragraph)
        ExpectText({row, GetParam().ParagraphColumn, text}, Attribute(White, Black));
}

// Between the top bar and the bottom edge there is nothing but the paragraph,
// each line beginning at the paragraph column.
TEST_P(InfoScreenTest, InsideTheFrameStandsOnlyTheParagraph) {
    for (int y = TitleRow + 1; y < FrameBottom; ++y) {
        int firstDrawn = 0;
        for (int x = FrameLeft + 1; x < FrameRight; ++x) {
            if (LooksBlank(x, y)) continue;
            if (!firstDrawn) firstDrawn = x;
            EXPECT_EQ(AttrAt(x, y), Attribute(White, Black)) << "row " << y << ", column " << x;
        }
        if (y < 8 || y > 16) {
            EXPECT_EQ(firstDrawn, 0) << "row " << y;
        } else if (firstDrawn) {
            EXPECT_EQ(firstDrawn, GetParam().ParagraphColumn) << "row " << y;
        }
    }
}

// The frame: single-line box drawing and dots on the edges of rows 4 to 19
// and columns 14 to 65, each edge reached and each broken by small gaps;
// nothing outside it.
TEST_P(InfoScreenTest, TheFrameIsSingleLineBoxDrawingWithBreaksAndDots) {
    int dots = 0;
    for (int y = 2; y <= PcScreenRows; ++y)
        for (int x = 1; x <= ScreenColumns; ++x) {
            if (LooksBlank(x, y) || IsTextCell(x, y)) continue;
            std::uint8_t ch = CharAt(x, y);
            ASSERT_TRUE(InFrameBox(x, y)) << "row " << y << ", column " << x;
            ASSERT_TRUE(OnFrameEdge(x, y) || y == TitleRow) << "row " << y << ", column " << x;
            EXPECT_TRUE(IsSingleLineBoxDrawing(ch) || ch == FrameDot || ch == FrameBigDot)
                << "row " << y << ", column " << x;
            dots += ch == FrameDot || ch == FrameBigDot;
        }
    EXPECT_GT(dots, 0);
    struct Edge {
        int FromX, FromY, StepX, StepY, Length;
    };
    const Edge edges[] = {{FrameLeft, FrameTop, 1, 0, FrameRight - FrameLeft + 1},
                          {FrameLeft, FrameBottom, 1, 0, FrameRight - FrameLeft + 1},
                          {FrameLeft, FrameTop, 0, 1, FrameBottom - FrameTop + 1},
                          {FrameRight, FrameTop, 0, 1, FrameBottom - FrameTop + 1}};
    for (const Edge& edge : edges) {
        SCOPED_TRACE("edge from column " + std::to_string(edge.FromX) + ", row " + std::to_string(edge.FromY));
        int lines = 0, gaps = 0;
        for (int i = 0; i < edge.Length; ++i) {
            int x = edge.FromX + i * edge.StepX, y = edge.FromY + i * edge.StepY;
            lines += IsSingleLineBoxDrawing(CharAt(x, y));
            gaps += LooksBlank(x, y);
        }
        EXPECT_TRUE(IsSingleLineBoxDrawing(CharAt(edge.FromX, edge.FromY)));
        EXPECT_TRUE(IsSingleLineBoxDrawing(CharAt(edge.FromX + (edge.Length - 1) * edge.StepX,
                                                  edge.FromY + (edge.Length - 1) * edge.StepY)));
        EXPECT_GT(lines, edge.Length / 3);
        EXPECT_GT(gaps, 0);
    }
}

// The lines in three shades of the position's colour, the dots light grey,
// all on black.
TEST_P(InfoScreenTest, TheFrameIsDrawnInThreeShadesOfThePositionsColour) {
    const std::set<std::uint8_t> shades = {White, GetParam().Light, GetParam().Normal};
    std::set<std::uint8_t> used;
    for (int y = FrameTop; y <= FrameBottom; ++y)
        for (int x = FrameLeft; x <= FrameRight; ++x) {
            if (LooksBlank(x, y) || IsTextCell(x, y)) continue;
            SCOPED_TRACE("row " + std::to_string(y) + ", column " + std::to_string(x));
            EXPECT_EQ(Bg(x, y), Black);
            if (IsSingleLineBoxDrawing(CharAt(x, y))) {
                EXPECT_EQ(shades.count(Fg(x, y)), 1u) << int(Fg(x, y));
                used.insert(Fg(x, y));
            } else {
                EXPECT_EQ(Fg(x, y), LightGrey);
            }
        }
    EXPECT_EQ(used, shades);
}

INSTANTIATE_TEST_SUITE_P(RequirementsScreens, InfoScreenTest, ::testing::ValuesIn(InfoScreens),
                         [](const auto& info) { return std::string(info.param.Name); });

std::string Upper(std::string text) {
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

// How long the word after the first place of the given words is (0: none).
std::size_t WordLengthAfter(const std::string& text, const std::string& words) {
    std::size_t at = text.find(words);
    if (at == std::string::npos) return 0;
    std::size_t from = at + words.size(), to = from;
    while (to < text.size() && std::isalnum(static_cast<unsigned char>(text[to]))) ++to;
    return to - from;
}

// Rows 11 to 13 of the distribution-site screen: one sentence asking for an
// account for the couriers, named after the group and the word guest, with
// the password it names; row 13 ends where the next sentence begins.
TEST_F(IntroScreenTest, TheDistSiteScreenAsksForTheCouriersAccountAndItsPassword) {
    constexpr int Column = 21;
    DrawScreen(DistSiteInfoScreen);
    std::string sentence;
    for (int y = 11; y <= 13; ++y) {
        std::string line = TextAt(Column, y, FrameRight - Column);
        line.erase(line.find_last_not_of(' ') + 1);
        SCOPED_TRACE("row " + std::to_string(y) + ": \"" + line + "\"");
        ASSERT_FALSE(line.empty());
        EXPECT_NE(line[0], ' ');
        EXPECT_LE(Column + static_cast<int>(line.size()), FrameRight - 2);
        ExpectText({y, Column, line}, Attribute(White, Black));
        sentence += (sentence.empty() ? "" : " ") + line;
    }
    const std::string next = "After that your";
    ASSERT_GE(sentence.size(), next.size());
    EXPECT_EQ(sentence.substr(sentence.size() - next.size()), next);
    std::string request = Upper(sentence.substr(0, sentence.size() - next.size()));
    SCOPED_TRACE(request);
    for (const char* words : {"ACCOUNT", "ORZA GUEST", "COURIER"})
        EXPECT_NE(request.find(words), std::string::npos) << words;
    EXPECT_GE(WordLengthAfter(request, "PASSWORD "), 3u);
    // one sentence: a single full stop, at its end
    EXPECT_EQ(std::count(request.begin(), request.end(), '.'), 1);
    EXPECT_EQ(request.substr(request.size() - 2), ". ");
}

}  // namespace
