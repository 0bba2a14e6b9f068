// Screen regions saved and put back, the cursor's place and shape, the
// one-line prompt and the screen's row count, on every kind of adapter.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "headless_pc_support.h"

namespace {

using namespace headless;

// Fills buffers before a copy, so that a byte written where none belongs shows as a change.
constexpr std::uint8_t Untouched = 0xA5;

// Runs once for each adapter in AllAdapters. Each test starts with a known character and attribute
// in every cell, so a cell that is lost, moved or overwritten can be told by its place alone.
class RegionTest : public ::testing::TestWithParam<AdapterCase> {
protected:
    void SetUp() override {
        StartSystem(GetParam().config);
        // Has to follow StartSystem, because the video base to paint is read from the started
        // system.
        PaintPattern(VideoOutput().VideoBase);
    }

    // Handed to the cell checks, so that they look at the memory this adapter's pattern was
    // painted into.
    std::uint16_t Base() const { return VideoOutput().VideoBase; }
};

TEST_P(RegionTest, WholeScreenSavedIntoFourThousandBytesComesBackExactly) {
    // 80 columns by 25 rows by 2 bytes is 4000. The 16 bytes behind them must keep their filler,
    // which catches a save that runs too far.
    std::vector<std::uint8_t> buffer(4000 + 16, Untouched);
    SaveRegion(1, 1, 80, 25, buffer.data());
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            // Two bytes a cell, row after row: column 1 of row 2 is at 160, and column 80 of row
            // 25 at 3998 with its attribute at 3999, the last byte used.
            std::size_t at = static_cast<std::size_t>(((y - 1) * 80 + (x - 1)) * 2);
            ASSERT_EQ(buffer[at], PatternChar(x, y)) << x << "," << y;
            ASSERT_EQ(buffer[at + 1], PatternAttr(x, y)) << x << "," << y;
        }
    for (std::size_t i = 4000; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], Untouched);

    MoveConsoleCursor(20, 10);
    SetTextColor(14);
    ClearScreen();
    // Placed again after the clear, so that the position noted next is away from the corners and a
    // restore that moves the cursor is noticed.
    MoveConsoleCursor(20, 10);
    HardwareCursor cursor = Cursor();
    RestoreRegion(1, 1, 80, 25, buffer.data());
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_TRUE(CellHasPattern(x, y, Base())) << x << "," << y;
    EXPECT_EQ(Cursor().Column, cursor.Column);
    EXPECT_EQ(Cursor().Row, cursor.Row);
}

TEST_P(RegionTest, SmallRectangleIsKeptRowByRowAsCharacterThenAttribute) {
    // 3 columns by 2 rows by 2 bytes is 12, with 4 filler bytes behind.
    std::vector<std::uint8_t> buffer(12 + 4, Untouched);
    SaveRegion(5, 3, 7, 4, buffer.data());
    // The rows are packed with no gap for the rest of the screen line: cell (5,4) follows (7,3)
    // directly and starts at byte 6.
    std::vector<std::uint8_t> expected;
    for (int y = 3; y <= 4; ++y)
        for (int x = 5; x <= 7; ++x) {
            expected.push_back(PatternChar(x, y));
            expected.push_back(PatternAttr(x, y));
        }
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 12), expected);
    for (std::size_t i = 12; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], Untouched);
}

TEST_P(RegionTest, RestoreWritesOnlyTheRectangle) {
    // No two cells share a character or an attribute, so swapped bytes or a wrong row order cannot
    // pass. The last pair, bytes 10 and 11, belongs to cell (7,4).
    const std::uint8_t saved[12] = {'a', 0x1A, 'b', 0x1B, 'c', 0x1C, 'd', 0x2D, 'e', 0x2E, 'f', 0x2F};
    RestoreRegion(5, 3, 7, 4, saved);
    EXPECT_EQ(TextAt(5, 3, 3, Base()), "abc");
    EXPECT_EQ(TextAt(5, 4, 3, Base()), "def");
    EXPECT_EQ(AttrAt(5, 3, Base()), 0x1A);
    EXPECT_EQ(AttrAt(7, 4, Base()), 0x2F);
    // One row above and one below are checked over their full width, where a wrong row step or
    // width would spill.
    for (int y = 2; y <= 5; ++y)
        for (int x = 1; x <= 80; ++x) {
            bool inside = x >= 5 && x <= 7 && (y == 3 || y == 4);
            if (!inside) {
                EXPECT_TRUE(CellHasPattern(x, y, Base())) << x << "," << y;
            }
        }
}

TEST_P(RegionTest, RowPastColumnEightyRunsOnIntoTheNextRow) {
    std::uint8_t buffer[8];
    // Columns 79 to 82 are four cells, 8 bytes. Cells are addressed by a running offset, so
    // columns 81 and 82 of row 2 are columns 1 and 2 of row 3.
    SaveRegion(79, 2, 82, 2, buffer);
    EXPECT_EQ(buffer[0], PatternChar(79, 2));
    EXPECT_EQ(buffer[2], PatternChar(80, 2));
    EXPECT_EQ(buffer[4], PatternChar(1, 3));
    EXPECT_EQ(buffer[7], PatternAttr(2, 3));
}

TEST_P(RegionTest, UpsideDownOrEmptyRectangleCopiesNothing) {
    struct Case {
        std::uint8_t x1, y1, x2, y2;
        const char* why;
    };
    // The coordinates are bytes and the sizes can come out at zero or below: 9 - 10 + 1 is a width
    // of 0, and 1 - 25 + 1 is -23 rows, which a byte would hold as 233.
    const Case cases[] = {{10, 5, 12, 4, "Y1 > Y2"}, {10, 5, 9, 5, "width 0"}, {1, 25, 80, 1, "whole screen upside down"}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> buffer(64, Untouched);
        std::uint64_t windows = GuardedWindows();
        // The counters are running totals, so they are noted before the calls. The write count
        // also shows a cell rewritten with the value it already had, which a look at the screen
        // would miss.
        std::uint64_t writes = VideoWriteCount();
        SaveRegion(c.x1, c.y1, c.x2, c.y2, buffer.data());
        RestoreRegion(c.x1, c.y1, c.x2, c.y2, buffer.data());
        EXPECT_EQ(buffer, std::vector<std::uint8_t>(64, Untouched)) << c.why;
        EXPECT_EQ(VideoWriteCount(), writes) << c.why;
        EXPECT_EQ(GuardedWindows(), windows) << c.why;
    }
}

TEST_P(RegionTest, EachCellIsCopiedInItsOwnGuardedWindowOnlyWithSnowAvoidance) {
    std::uint8_t buffer[12];
    // Used as a factor: the six cells of the rectangle need six windows when it is 1 and none when
    // it is 0.
    std::uint64_t perCell = GetParam().snowAvoidance;
    std::uint64_t windows = GuardedWindows();
    SaveRegion(5, 3, 7, 4, buffer);
    EXPECT_EQ(GuardedWindows() - windows, 6 * perCell);
    windows = GuardedWindows();
    RestoreRegion(5, 3, 7, 4, buffer);
    EXPECT_EQ(GuardedWindows() - windows, 6 * perCell);
    // Whatever a window switched off must be on again once the copies are done.
    EXPECT_FALSE(InterruptsDisabled());
}

TEST_P(RegionTest, CursorShapesFollowTheVideoMemory) {
    bool monochrome = GetParam().videoBase == MonoSegment;
    BlockCursor();
    EXPECT_EQ(Cursor().StartLine, 0);
    EXPECT_EQ(Cursor().EndLine, monochrome ? 13 : 7);
    UnderlineCursor();
    EXPECT_EQ(Cursor().StartLine, monochrome ? 12 : 6);
    EXPECT_EQ(Cursor().EndLine, monochrome ? 13 : 7);
}

INSTANTIATE_TEST_SUITE_P(Adapters, RegionTest, ::testing::ValuesIn(AllAdapters), AdapterName);

// For tests that need just one adapter, the default one. Its pattern is in the colour memory,
// which the row 24 tests read directly.
class ScreenStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSystem();
        PaintPattern();
    }
};

TEST_F(ScreenStateTest, SetCursorShapeGivesTheBiosItsLines) {
    SetCursorShape(3, 5);
    EXPECT_EQ(Cursor().StartLine, 3);
    EXPECT_EQ(Cursor().EndLine, 5);
    SetCursorShape(0x20, 0);  // the hidden cursor
    EXPECT_EQ(Cursor().StartLine, 0x20);
}

TEST_F(ScreenStateTest, PlaceCursorMovesTheHardwareCursorAndIgnoresPlacesOffTheScreen) {
    PlaceCursor(80, 25);
    EXPECT_EQ(Cursor().Column, 80);
    EXPECT_EQ(Cursor().Row, 25);
    PlaceCursor(12, 7);
    // Places count from 1, so these lie just outside each of the four edges, with the largest byte
    // value last. The cursor has to stay at (12,7) after each one.
    const std::pair<int, int> offScreen[] = {{0, 7}, {81, 7}, {12, 0}, {12, 26}, {255, 255}};
    for (auto [x, y] : offScreen) {
        PlaceCursor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
        EXPECT_EQ(Cursor().Column, 12) << x << "," << y;
        EXPECT_EQ(Cursor().Row, 7) << x << "," << y;
    }
}

TEST(StartScreenState, RecordsTheRowsTheConsoleFound) {
    struct Case {
        PcConfig config;
        std::uint8_t rows;
    };
    const Case cases[] = {
        {PcConfig{AdapterKind::Vga, 3, 25}, 25},
        {PcConfig{AdapterKind::Vga, 3, 50}, 50},
        {PcConfig{AdapterKind::Ega, 3, 43}, 43},
        {PcConfig{AdapterKind::Cga, 3, 25}, 25},
        {PcConfig{AdapterKind::Monochrome, 7, 25}, 25},
    };
    for (const Case& c : cases) {
        StartSystem(c.config);
        EXPECT_EQ(Screen().ScreenRows, c.rows);
        // The row count is taken at the start and then kept: a screen started with 50 rows still
        // reports 50 after this call.
        SetTextMode(3);
        EXPECT_EQ(Screen().ScreenRows, c.rows) << "not updated by a later mode set";
    }
}

// --- The one-line prompt ----------------------------------------------------

const char EraseQuestion[] = "Erase all entries!  Are you sure? (Y/N)";

// Row 24 has 23 rows of 160 bytes before it, so it starts at byte 3680.
constexpr std::uint32_t Row24 = 23 * 160;

// The 160 bytes of row 24, character then attribute for each cell, as hex.
void Row24AsHex(const std::uint8_t* row, char* hex) {
    // Each byte becomes two digits, high half first, so 0x4E gives "4E". The caller supplies room
    // for 320 characters, and no terminator is added.
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 160; ++i) {
        hex[i * 2] = digits[row[i] >> 4];
        hex[i * 2 + 1] = digits[row[i] & 15];
    }
}

// A prompt waiting for a key that never comes ends the headless run; what
// row 24 showed while it waited is written out as the run ends.
void ShowRow24OnAbort(int) {
    // This runs as a signal handler, so it keeps to stack arrays and a plain write instead of
    // strings and streams. When it returns, abort still ends the process.
    std::uint8_t row[160];
    for (std::uint32_t i = 0; i < 160; ++i) row[i] = PeekVideo(ColourSegment, Row24 + i);
    char line[] = "\nrow24=" "................................................................................"
                  "................................................................................"
                  "................................................................................"
                  "................................................................................\n";
    // The 7 skips the line break and "row24=", so the digits land on the dots.
    Row24AsHex(row, line + 7);
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, line, sizeof line - 1);
}

TEST_F(ScreenStateTest, PromptShowsItsTextOverTheCellsItCoversWhileItWaits) {
    std::uint8_t row[160];
    // The expected row starts as the painted one, and only the 39 cells of the question are
    // changed. Columns 40 to 80 must therefore still show the pattern.
    for (std::uint32_t i = 0; i < 160; ++i) row[i] = PeekVideo(ColourSegment, Row24 + i);
    for (int i = 0; i < 39; ++i) {
        row[i * 2] = static_cast<std::uint8_t>(EraseQuestion[i]);
        // Background 4 in the high half and foreground 14 in the low half, as passed to PromptKey
        // below.
        row[i * 2 + 1] = 0x4E;
    }
    char hex[320];
    Row24AsHex(row, hex);
    // The length is given because the digits have no terminator.
    std::string expected = "row24=" + std::string(hex, sizeof hex) + "\n";
    // The statement runs in a child process, so its signal handler and its end do not touch this
    // one. The expected text is matched as a pattern against the child's error output; it holds no
    // special characters and so stands for itself.
    EXPECT_DEATH(
        {
            std::signal(SIGABRT, ShowRow24OnAbort);
            KeyCode key = 0;
            PromptKey(1, 24, 14, 4, EraseQuestion, key);
        },
        expected);
}

TEST_F(ScreenStateTest, PromptPutsRow24BackExactlyAndReturnsTheKey) {
    HardwareCursor cursor = Cursor();
    std::uint64_t windows = GuardedWindows();
    // The key is queued first, so the prompt finds it and does not wait for ever.
    Type("y");
    KeyCode key = 0;
    PromptKey(1, 24, 14, 4, EraseQuestion, key);
    EXPECT_EQ(key, 'y');
    for (int y = 23; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) EXPECT_TRUE(CellHasPattern(x, y)) << x << "," << y;
    EXPECT_EQ(Cursor().Column, cursor.Column);
    EXPECT_EQ(Cursor().Row, cursor.Row);
    EXPECT_EQ(Cursor().StartLine, cursor.StartLine);
    EXPECT_EQ(Cursor().EndLine, cursor.EndLine);
    EXPECT_EQ(GuardedWindows(), windows);
    EXPECT_FALSE(KeyPairWaiting());
}

TEST_F(ScreenStateTest, PromptNeverWritesTheCellsBeyondItsText) {
    // The stand-in counts every byte written into video memory: 39 cells
    // drawn and 39 put back, and nothing written to columns 40 to 80.
    Type("n");
    std::uint64_t writes = VideoWriteCount();
    KeyCode key = 0;
    PromptKey(1, 24, 14, 4, EraseQuestion, key);
    EXPECT_EQ(key, 'n');
    // That is 156 bytes. Putting back the whole row instead would give 78 + 160 = 238, though the
    // screen would look the same.
    EXPECT_EQ(VideoWriteCount() - writes, 39u * 2 * 2);
}

TEST_F(ScreenStateTest, PromptReturnsExtendedKeysAsKeyCodes) {
    Press(keys::F(1));
    KeyCode key = 0;
    PromptKey(30, 10, 15, 1, "F1?", key);
    EXPECT_EQ(key, Key::F1);
    EXPECT_TRUE(CellHasPattern(30, 10));
}

TEST_F(ScreenStateTest, PromptWithAnEmptyTextChangesNoCellAndStillReadsOneKey) {
    // Two keys are queued to show that exactly one is taken: 'b' must still be there afterwards.
    Type("ab");
    std::uint64_t writes = VideoWriteCount();
    KeyCode key = 0;
    PromptKey(1, 24, 14, 4, "", key);
    EXPECT_EQ(key, 'a');
    EXPECT_EQ(VideoWriteCount(), writes);
    EXPECT_EQ(PopKeyPair().Char, 'b');
}

TEST_F(ScreenStateTest, PromptOfMoreThanEightyCharactersCoversOneRowOnly) {
    // Characters 81 to 120 would fall on columns 1 to 40 of row 25, so that row is checked for the
    // pattern as well.
    std::string text(120, '#');
    Type("k");
    KeyCode key = 0;
    PromptKey(1, 24, 14, 4, ShortString(text), key);
    EXPECT_EQ(key, 'k');
    for (int y = 24; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) EXPECT_TRUE(CellHasPattern(x, y)) << x << "," << y;
}

TEST(PromptOnCga, GuardsEveryCellItSavesDrawsAndPutsBack) {
    StartSystem(PcConfig{AdapterKind::Cga});
    PaintPattern();
    Type("y");
    std::uint64_t windows = GuardedWindows();
    KeyCode key = 0;
    PromptKey(1, 24, 14, 4, EraseQuestion, key);
    // One window a cell for each of the three passes, 117 in all.
    EXPECT_EQ(GuardedWindows() - windows, 3u * 39);
    EXPECT_TRUE(CellHasPattern(1, 24));
    EXPECT_TRUE(CellHasPattern(39, 24));
}

TEST(PromptOnMonochrome, UsesTheMonochromeMemory) {
    StartSystem(PcConfig{AdapterKind::Monochrome, 7});
    PaintPattern(MonoSegment);
    // Both memories get the pattern, so prompt text left behind in either one would show.
    PaintPattern(ColourSegment);
    Type("y");
    KeyCode key = 0;
    PromptKey(1, 1, 7, 0, "Sure?", key);
    EXPECT_EQ(key, 'y');
    for (int x = 1; x <= 5; ++x) {
        EXPECT_TRUE(CellHasPattern(x, 1, MonoSegment));
        EXPECT_TRUE(CellHasPattern(x, 1, ColourSegment));
    }
}

}  // namespace

// The driver's cursor kinds follow the mode the display is in when they are
// set, not the memory chosen at start-up: a monochrome start then the
// program's colour mode gives the colour underline.
TEST(CursorKinds, FollowTheCurrentMode) {
    struct Case {
        std::uint8_t startMode, modeNow, kind;
        std::uint8_t start, end;
    };
    // The third case tells the two rules apart: started in monochrome but now in a colour mode,
    // the underline must be 6 to 7, not 12 to 13.
    const Case cases[] = {
        {ColourTextMode, ColourTextMode, NormalCursor, 6, 7},
        {MonochromeTextMode, MonochromeTextMode, NormalCursor, 12, 13},
        {MonochromeTextMode, ColourTextMode, NormalCursor, 6, 7},
        {ColourTextMode, ColourTextMode, HiddenCursor, 0x20, 0},
        {MonochromeTextMode, MonochromeTextMode, HiddenCursor, 0x20, 0},
    };
    for (const Case& c : cases) {
        StartSystem(PcConfig{c.startMode == MonochromeTextMode ? AdapterKind::Monochrome : AdapterKind::Vga, c.startMode});
        SetVideoMode(c.modeNow);
        // Comes after the mode change, because the lines are chosen from the mode at this moment.
        SetCursorKind(c.kind);
        // The casts make the byte values print as numbers instead of characters.
        EXPECT_EQ(Cursor().StartLine, c.start) << "mode " << int(c.modeNow) << ", kind " << int(c.kind);
        EXPECT_EQ(Cursor().EndLine, c.end) << "mode " << int(c.modeNow) << ", kind " << int(c.kind);
    }
}
