// The crunched-screen expander: colour codes, characters, runs, line breaks
// and the count, drawn into the stand-in's video memory over a screen whose
// every cell is known beforehand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "headless_pc_support.h"
#include "screen/expand.h"

namespace {

using namespace headless;

// One row is 80 cells of two bytes, character then attribute, so offset 160 is the first cell of
// row 2.
constexpr std::uint16_t Row2Column1 = 0x00A0;

class ExpandTest : public ::testing::Test {
protected:
    // Tests may call this again midway to get back the known pattern before another expansion.
    void SetUp() override {
        StartSystem();
        PaintPattern();
    }

    // Exactly the given bytes, in a buffer of their own size, so that a read
    // past the count is caught by the address sanitizer.
    static void Expand(std::vector<std::uint8_t> bytes, std::uint16_t offset = Row2Column1, int count = -1) {
        // A negative count stands for the whole buffer. Zero has to stay usable as a real count,
        // so it cannot be the default.
        std::uint16_t n = static_cast<std::uint16_t>(count < 0 ? bytes.size() : count);
        ExpandScreen(bytes.data(), ColourSegment, offset, n);
    }

    // Cells that the expansion must not have reached.
    static void ExpectUntouched(int x, int y, int length) {
        for (int i = 0; i < length; ++i) EXPECT_TRUE(CellHasPattern(x + i, y)) << "column " << x + i << ", row " << y;
    }
};

// The start is row 2, and 0x18 moves down to row 3 before anything is drawn. 0x19 with operand
// 0x20 gives 32 + 1 blanks in columns 1 to 33, the three blocks take 34 to 36, and 44 cells of the
// row remain.
TEST_F(ExpandTest, MenuScreenBytesSetColoursBreakTheLineAndRunBlanks) {
    Expand({0x0F, 0x10, 0x18, 0x19, 0x20, 0xDC, 0xDC, 0xDC});
    ExpectUntouched(1, 2, 80);
    EXPECT_EQ(TextAt(1, 3, 33), std::string(33, ' '));
    EXPECT_EQ(TextAt(34, 3, 3), "\xDC\xDC\xDC");
    EXPECT_TRUE(RunHasAttr(1, 3, 36, 0x0F));
    ExpectUntouched(37, 3, 44);
}

// The foreground is the low four bits and the background the bits above. 0x17, 0x0E, 0x01 goes
// through 0x70 and 0x7E to 0x71: each code replaces its own half only.
TEST_F(ExpandTest, ColourCodesKeepTheOtherHalfOfTheAttribute) {
    struct Case {
        std::vector<std::uint8_t> colours;
        std::uint8_t attribute;
    };
    const Case cases[] = {
        {{0x0F, 0x12}, 0x2F},        // background after foreground: white on green
        {{0x12, 0x0F}, 0x2F},        // foreground after background
        {{0x0F, 0x12, 0x14}, 0x4F},  // a second background replaces the first
        {{0x17, 0x0E, 0x01}, 0x71},  // a second foreground replaces the first
        {{0x0F, 0x14, 0x10}, 0x0F},  // background 0 again, foreground kept
        {{0x0F, 0x17}, 0x7F},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = c.colours;
        bytes.push_back('A');
        Expand(bytes);
        EXPECT_EQ(CharAt(1, 2), 'A');
        EXPECT_EQ(AttrAt(1, 2), c.attribute) << "after " << c.colours.size() << " colour codes";
    }
}

TEST_F(ExpandTest, CharactersBeforeAnyColourCodeAreBlackOnBlack) {
    Expand({'H', 'i'});
    EXPECT_EQ(TextAt(1, 2, 2), "Hi");
    EXPECT_TRUE(RunHasAttr(1, 2, 2, 0x00));
}

TEST_F(ExpandTest, EveryByteFrom27UpIsDrawnAsItself) {
    std::vector<std::uint8_t> bytes = {0x07};
    // The counter is an int because an eight-bit one would wrap at 255 and the loop would never
    // end.
    for (int b = Crunch::FirstChar; b <= 255; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
    Expand(bytes, 0);
    for (int b = Crunch::FirstChar; b <= 255; ++b) {
        // Drawing starts at offset 0, so the first byte is cell 0. Cell 80 is column 1 of row 2.
        int cell = b - Crunch::FirstChar;
        EXPECT_EQ(CharAt(cell % 80 + 1, cell / 80 + 1), b);
        EXPECT_EQ(AttrAt(cell % 80 + 1, cell / 80 + 1), 0x07);
    }
}

TEST_F(ExpandTest, RunsCountOneMoreThanTheirOperand) {
    // Operand 0 still draws one blank, so the x lands in column 2.
    Expand({0x0E, 0x11, 25, 0, 'x'});
    EXPECT_EQ(TextAt(1, 2, 2), " x");
    EXPECT_TRUE(RunHasAttr(1, 2, 2, 0x1E));
    ExpectUntouched(3, 2, 78);

    Expand({0x0C, 26, 4, '*'}, OffsetOf(1, 10));
    EXPECT_EQ(TextAt(1, 10, 5), "*****");
    EXPECT_TRUE(RunHasAttr(1, 10, 5, 0x0C));
    ExpectUntouched(6, 10, 75);
}

TEST_F(ExpandTest, CharacterRunDrawsTheCodesThatCannotBeDrawnAlone) {
    // A character run is three bytes: code, operand, character. Drawn alone, 0x00 would set the
    // foreground and LineBreak would move down a row; as the third byte they are plain data.
    Expand({0x0A, 26, 0, 0x00, 26, 0, Crunch::LineBreak, 26, 1, Crunch::CharRun});
    EXPECT_EQ(CharAt(1, 2), 0x00);
    EXPECT_EQ(CharAt(2, 2), Crunch::LineBreak);
    EXPECT_EQ(CharAt(3, 2), Crunch::CharRun);
    EXPECT_EQ(CharAt(4, 2), Crunch::CharRun);
    EXPECT_TRUE(RunHasAttr(1, 2, 4, 0x0A));
    ExpectUntouched(5, 2, 76);
    ExpectUntouched(1, 3, 80);
}

TEST_F(ExpandTest, LongestRunFillsThreeRowsAndSixteenCellsOfTheFourth) {
    // Operand 255 gives 256 cells, which is 3 * 80 + 16.
    Expand({0x09, 26, 255, 0xB1});
    for (int y = 2; y <= 4; ++y) {
        EXPECT_EQ(TextAt(1, y, 80), std::string(80, '\xB1')) << "row " << y;
        EXPECT_TRUE(RunHasAttr(1, y, 80, 0x09)) << "row " << y;
    }
    EXPECT_EQ(TextAt(1, 5, 16), std::string(16, '\xB1'));
    ExpectUntouched(17, 5, 64);

    // Blanks carry the attribute too: background 7 over the initial foreground 0 is 0x70.
    Expand({0x17, 25, 255}, OffsetOf(1, 10));
    for (int y = 10; y <= 12; ++y) EXPECT_EQ(TextAt(1, y, 80), std::string(80, ' ')) << "row " << y;
    EXPECT_EQ(TextAt(1, 13, 16), std::string(16, ' '));
    EXPECT_TRUE(RunHasAttr(1, 13, 16, 0x70));
    ExpectUntouched(17, 13, 64);
}

TEST_F(ExpandTest, LineBreakReturnsToTheColumnWhereTheExpansionBegan) {
    // After ABCD the position is column 14, yet the break goes to column 10 of row 6, not to
    // column 14 or column 1.
    Expand({0x0E, 'A', 'B', 'C', 'D', Crunch::LineBreak, 'E', Crunch::LineBreak, Crunch::LineBreak, 'F'},
           OffsetOf(10, 5));
    EXPECT_EQ(TextAt(10, 5, 4), "ABCD");
    EXPECT_EQ(CharAt(10, 6), 'E');
    ExpectUntouched(9, 6, 1);
    ExpectUntouched(11, 6, 70);
    ExpectUntouched(1, 7, 80);  // two breaks in a row leave a row alone
    EXPECT_EQ(CharAt(10, 8), 'F');
    EXPECT_EQ(AttrAt(10, 8), 0x0E);
}

TEST_F(ExpandTest, LineLongerThanARowRunsOnAndTheBreakStillCountsFromItsStart) {
    // The run is 90 cells: 80 fill row 2 and 10 spill into columns 1 to 10 of row 3. The X then
    // replaces the first of those, leaving nine.
    Expand({0x02, 26, 89, '=', Crunch::LineBreak, 'X'});
    EXPECT_EQ(TextAt(1, 2, 80), std::string(80, '='));
    EXPECT_EQ(TextAt(2, 3, 9), std::string(9, '='));
    ExpectUntouched(11, 3, 70);
    // The break goes one row below the line's start, over what the run wrote.
    EXPECT_EQ(CharAt(1, 3), 'X');
    EXPECT_EQ(CharAt(2, 3), '=');
}

TEST_F(ExpandTest, CountEndsTheExpansionAfterTheCodeItCovers) {
    struct Case {
        int count;
        std::string drawn;  // what row 2 holds from column 1; the cell after it is untouched
    };
    const Case cases[] = {
        {0, "A"},  // the first one-byte code is carried out before the count is looked at
        {1, "A"},
        {2, "AB"},
        {4, "AB   "},  // the run's operand counts among the bytes
        {5, "AB   C"},
    };
    for (const Case& c : cases) {
        // Repainting keeps cells drawn by an earlier case from affecting the untouched check of
        // this one.
        SetUp();
        // The bytes after the count are real codes, so reading on would show as extra characters.
        Expand({'A', 'B', 25, 2, 'C', 'D'}, Row2Column1, c.count);
        EXPECT_EQ(TextAt(1, 2, static_cast<int>(c.drawn.size())), c.drawn) << "count " << c.count;
        ExpectUntouched(static_cast<int>(c.drawn.size()) + 1, 2, 1);
    }
}

// The colour code is carried out even at count zero, but it draws no cell, and the A after it is
// not reached.
TEST_F(ExpandTest, CountOfZeroOnAColourCodeDrawsNothing) {
    Expand({0x0F, 'A'}, Row2Column1, 0);
    ExpectUntouched(1, 2, 80);
}

// The first run lacks its character and the second its operand. Neither draws a cell, and the
// buffers end exactly at the count, so fetching the absent byte would be an overrun.
TEST_F(ExpandTest, CountEndingInsideARunCodeReadsNothingBeyondIt) {
    Expand({'A', 26, 5}, Row2Column1, 3);
    Expand({'B', 25}, OffsetOf(1, 4), 2);
    EXPECT_EQ(CharAt(1, 2), 'A');
    EXPECT_EQ(CharAt(1, 4), 'B');
    ExpectUntouched(2, 2, 79);
    ExpectUntouched(2, 4, 79);
}

TEST_F(ExpandTest, NothingCarriesOverFromOneExpansionToTheNext) {
    Expand({0x0F, 0x14, 'A'});
    // The second call sets no colour, so 0x00 shows that the attribute starts afresh instead of
    // staying at 0x4F.
    Expand({'B'}, OffsetOf(2, 2));
    EXPECT_EQ(AttrAt(1, 2), 0x4F);
    EXPECT_EQ(AttrAt(2, 2), 0x00);

    std::vector<std::uint8_t> screen = {0x0B, 0x11, 'O', 'R', 'Z', 'A', Crunch::LineBreak, 26, 9, 0xC4};
    Expand(screen);
    std::string first = TextAt(1, 2, 80) + TextAt(1, 3, 80);
    Expand(screen);
    EXPECT_EQ(TextAt(1, 2, 80) + TextAt(1, 3, 80), first);
    EXPECT_TRUE(RunHasAttr(1, 2, 4, 0x1B));
    EXPECT_TRUE(RunHasAttr(1, 3, 10, 0x1B));
}

TEST_F(ExpandTest, WritesPastTheEndOfVideoMemoryAreDroppedAndDoNotWrapAround) {
    // The last cell takes the final two bytes, so only the first of the four run cells fits.
    constexpr std::uint16_t LastCell = VideoMemorySize - 2;
    Expand({0x0F, 26, 3, 'x'}, LastCell);
    EXPECT_EQ(PeekVideo(ColourSegment, LastCell), 'x');
    EXPECT_EQ(PeekVideo(ColourSegment, LastCell + 1), 0x0F);
    EXPECT_EQ(PeekVideo(ColourSegment, VideoMemorySize), 0);
    // A wrapped offset would put the remaining cells at the start of the segment, in row 1.
    EXPECT_TRUE(CellHasPattern(1, 1));
    EXPECT_TRUE(CellHasPattern(2, 1));
    EXPECT_EQ(PeekVideo(MonoSegment, 0), ' ');
}

TEST_F(ExpandTest, ExpandsIntoTheSegmentItIsGiven) {
    const std::uint8_t bytes[] = {0x07, 'M'};
    // Called directly because the Expand helper always draws into the colour segment.
    ExpandScreen(bytes, MonoSegment, 0, 2);
    EXPECT_EQ(CharAt(1, 1, MonoSegment), 'M');
    EXPECT_EQ(AttrAt(1, 1, MonoSegment), 0x07);
    // The same offset in colour memory keeps its pattern, so the segment argument alone decides
    // where the cell goes.
    EXPECT_TRUE(CellHasPattern(1, 1));
}

}  // namespace
