// Direct video text writing: attributes, cell addresses, PutText and
// RepeatChar, and the video memory and snow guard chosen at start-up on each
// kind of adapter that the stand-in PC can be.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "headless_pc_support.h"

namespace {

using namespace headless;

// The result is (background * 16 | foreground) cut to eight bits. 14 on 1 is 0x10 | 0x0E = 0x1E; 3
// on 16 is 0x100 | 0x03, of which 0x03 remains. Neither argument is masked first, so 31 on 1 gives
// 0x1F, the same as 15 on 1.
TEST(ComposeAttribute, OrsTheForegroundWithTheBackgroundShiftedAndKeepsEightBits) {
    struct Case {
        std::uint8_t foreground, background, attribute;
    };
    const Case cases[] = {
        {14, 1, 0x1E}, {0, 7, 0x70}, {15, 8, 0x8F},  // a background of 8-15 sets the blink bit
        {3, 16, 0x03},                                // the upper bits of the background are lost
        {31, 1, 0x1F},                                // the upper bits of the foreground mix into it
        {255, 255, 0xFF}, {0, 0, 0x00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeAttribute(c.foreground, c.background), c.attribute)
            << int(c.foreground) << " on " << int(c.background);
}

// A count above 80 is not clipped to 80 but falls back to a single copy, so 81 gives one character
// where 80 gives eighty.
TEST(RepeatChar, GivesCountCopiesUpToEightyAndOneCopyBeyond) {
    struct Case {
        std::uint8_t count;
        std::string result;
    };
    const Case cases[] = {
        {0, ""}, {1, "*"}, {30, std::string(30, '*')}, {80, std::string(80, '*')}, {81, "*"}, {255, "*"},
    };
    for (const Case& c : cases) EXPECT_EQ(RepeatChar(c.count, '*'), c.result) << "count " << int(c.count);
    EXPECT_EQ(RepeatChar(3, '\xDB'), "\xDB\xDB\xDB");
}

class PutTextTest : public ::testing::Test {
protected:
    // The painted pattern gives every test a known background, so CellHasPattern can tell that a
    // cell next to the text was left untouched.
    void SetUp() override {
        StartSystem();
        PaintPattern();
    }
};

TEST_F(PutTextTest, WritesTheCharactersInOneAttributeAndLeavesTheConsoleAlone) {
    // The console gets a cursor position and colour unlike those passed to PutText, so a change to
    // either would show.
    MoveConsoleCursor(33, 7);
    SetTextColor(12);
    std::uint8_t consoleAttribute = TextAttr();
    HardwareCursor before = Cursor();

    PutText(1, 12, 0, 7, "Question");
    // A cell is two bytes, the character and then its attribute, and a row is 160. Row 12, column
    // 1 therefore starts at 11 * 160 = 1760, and 0 on 7 makes the attribute 0x70.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(PeekVideo(ColourSegment, 1760 + i * 2), std::uint8_t("Question"[i]));
        EXPECT_EQ(PeekVideo(ColourSegment, 1760 + i * 2 + 1), 0x70);
    }
    // These are the cells just after and just before the text.
    EXPECT_TRUE(CellHasPattern(9, 12));
    EXPECT_TRUE(CellHasPattern(80, 11));
    EXPECT_EQ(Cursor().Column, before.Column);
    EXPECT_EQ(Cursor().Row, before.Row);
    EXPECT_EQ(Cursor().StartLine, before.StartLine);
    EXPECT_EQ(TextAttr(), consoleAttribute);
}

// Rows follow each other in memory, so three characters fill columns 78 to 80 and the other two
// land in columns 1 and 2 of row 2.
TEST_F(PutTextTest, TextPassingColumnEightyGoesOnAtTheStartOfTheNextRow) {
    PutText(78, 1, 15, 1, "ABCDE");
    EXPECT_EQ(TextAt(78, 1, 3), "ABC");
    EXPECT_EQ(TextAt(1, 2, 2), "DE");
    EXPECT_TRUE(RunHasAttr(78, 1, 3, 0x1F));
    EXPECT_TRUE(RunHasAttr(1, 2, 2, 0x1F));
    EXPECT_TRUE(CellHasPattern(77, 1));
    EXPECT_TRUE(CellHasPattern(3, 2));
}

TEST_F(PutTextTest, WritesAtMostEightyCells) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += static_cast<char>('0' + i % 10);
    PutText(1, 5, 14, 0, ShortString(text));
    EXPECT_EQ(TextAt(1, 5, 80), text.substr(0, 80));
    EXPECT_TRUE(RunHasAttr(1, 5, 80, 0x0E));
    // The 81st character would have landed here.
    EXPECT_TRUE(CellHasPattern(1, 6));
}

TEST_F(PutTextTest, EmptyTextWritesNothing) {
    std::uint64_t writes = VideoWriteCount();
    PutText(40, 12, 15, 4, "");
    EXPECT_EQ(VideoWriteCount(), writes);
}

TEST_F(PutTextTest, AnyByteIsACharacter) {
    // The explicit length keeps the leading zero byte, which would otherwise end the text at once.
    // Carriage return and escape are stored as cells too, without acting as controls.
    PutText(1, 3, 7, 0, ShortString(std::string_view("\x00\x0D\x1B\xFF", 4)));
    EXPECT_EQ(CharAt(1, 3), 0x00);
    EXPECT_EQ(CharAt(2, 3), 0x0D);
    EXPECT_EQ(CharAt(3, 3), 0x1B);
    EXPECT_EQ(CharAt(4, 3), 0xFF);
}

TEST_F(PutTextTest, TextRunningPastTheLastCellOfVideoMemoryIsDropped) {
    // Column 64 of row 205 is the last cell of the 32 KiB.
    PutText(63, 205, 7, 0, "abcd");
    // Column 64 of row 205 lies at 204 * 160 + 63 * 2 = 32766, two bytes below the end, so "a" and
    // "b" fit. "c" and "d" must not wrap round to the top left corner, which the pattern checks
    // below confirm.
    EXPECT_EQ(PeekVideo(ColourSegment, VideoMemorySize - 4), 'a');
    EXPECT_EQ(PeekVideo(ColourSegment, VideoMemorySize - 2), 'b');
    EXPECT_TRUE(CellHasPattern(1, 1));
    EXPECT_TRUE(CellHasPattern(2, 1));
}

// The stand-in's status port goes display, horizontal retrace, display,
// vertical retrace, round and round; the wait must end in a retrace that
// has just begun, or at once in a vertical one.
TEST(WaitForRetrace, WaitsForTheNextHorizontalRetraceUnlessAVerticalOneRuns) {
    struct Case {
        // Each read moves the cycle on by one phase. After one read the wait sees horizontal
        // retrace, display and vertical retrace, which makes three reads; after three it sees the
        // vertical retrace at once.
        int readsBefore;  // where in the cycle the wait starts
        std::uint64_t readsTaken;
        const char* why;
    };
    const Case cases[] = {
        {0, 2, "in the display: until the horizontal retrace begins"},
        {1, 3, "in a horizontal retrace: it must end, and the next retrace begin"},
        {2, 2, "in the display before a vertical retrace: until it begins"},
        {3, 1, "in a vertical retrace: at once"},
    };
    for (const Case& c : cases) {
        // Restarting for each row puts the cycle back at its beginning, so that readsBefore counts
        // from a known phase.
        StartSystem(PcConfig{AdapterKind::Cga});
        for (int i = 0; i < c.readsBefore; ++i) ReadPort(0x3DA);
        std::uint64_t before = StatusPortReads();
        WaitForRetrace();
        EXPECT_EQ(StatusPortReads() - before, c.readsTaken) << c.why;
    }
}

class StartVideoOutputTest : public ::testing::TestWithParam<AdapterCase> {
protected:
    // The adapter is set before the start, because the video memory and the snow guard are chosen
    // during it.
    void SetUp() override { StartSystem(GetParam().config); }
};

TEST_P(StartVideoOutputTest, ChoosesTheVideoMemoryAndTheSnowGuard) {
    EXPECT_EQ(VideoOutput().VideoBase, GetParam().videoBase);
    EXPECT_EQ(VideoOutput().SnowAvoidance, GetParam().snowAvoidance);
}

TEST_P(StartVideoOutputTest, TellsAnEnhancedAdapterFromAnOlderOne) {
    EXPECT_EQ(DetectEnhancedAdapter(), GetParam().enhanced);
}

TEST_P(StartVideoOutputTest, PutTextWritesIntoTheChosenMemoryOnly) {
    // The segment not chosen is painted, so that a write going to the wrong memory would spoil the
    // pattern.
    std::uint16_t other = VideoOutput().VideoBase == ColourSegment ? MonoSegment : ColourSegment;
    PaintPattern(other);
    PutText(10, 3, 15, 1, "snow");
    EXPECT_EQ(TextAt(10, 3, 4, VideoOutput().VideoBase), "snow");
    EXPECT_TRUE(RunHasAttr(10, 3, 4, 0x1F, VideoOutput().VideoBase));
    for (int x = 10; x < 14; ++x) EXPECT_TRUE(CellHasPattern(x, 3, other));
}

// "seven c" is seven cells, so with snow avoidance seven windows are opened, each after at least
// one read of the status port. Without it neither count may move. In both cases interrupts must be
// enabled again when PutText returns.
TEST_P(StartVideoOutputTest, GuardsEachCellInItsOwnWindowOnlyWithSnowAvoidance) {
    std::uint64_t windows = GuardedWindows();
    std::uint64_t reads = StatusPortReads();
    PutText(1, 20, 7, 0, "seven c");
    std::uint64_t perCell = GetParam().snowAvoidance ? 1 : 0;
    EXPECT_EQ(GuardedWindows() - windows, 7 * perCell);
    if (perCell) EXPECT_GE(StatusPortReads() - reads, 7u);
    else EXPECT_EQ(StatusPortReads(), reads);
    EXPECT_FALSE(InterruptsDisabled());
    EXPECT_EQ(TextAt(1, 20, 7, VideoOutput().VideoBase), "seven c");
}

// The choice is made once at start-up; a later mode change must leave both values as they were.
TEST_P(StartVideoOutputTest, IsNotRevisitedWhenTheModeChangesLater) {
    std::uint16_t base = VideoOutput().VideoBase;
    std::uint8_t snow = VideoOutput().SnowAvoidance;
    SetTextMode(3);
    EXPECT_EQ(VideoOutput().VideoBase, base);
    EXPECT_EQ(VideoOutput().SnowAvoidance, snow);
}


// Runs each of the tests above once for every adapter in the list, with AdapterName supplying the
// test names.
INSTANTIATE_TEST_SUITE_P(Adapters, StartVideoOutputTest, ::testing::ValuesIn(AllAdapters), AdapterName);

}  // namespace
