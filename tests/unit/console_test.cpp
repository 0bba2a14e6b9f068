// The console services on the headless PC: the start-up mode, rows and
// attribute, clearing, colours, the cursor, writing with its wrap and
// scroll, the line reader, the two-step key read, the tone, the pause, the
// heap and the end of the program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <string>

#include "headless_pc_support.h"

namespace {

using namespace headless;

// --- Start-up ---------------------------------------------------------------

TEST(StartConsole, LeavesATextModeAndRecordsIt) {
    struct Case {
        std::uint8_t startMode, mode;
    };
    // Modes 0 to 3 and 7 are text modes and must come through unchanged. The other five, 4, 6,
    // 0Dh, 12h and 13h, are graphics modes and must end as mode 3.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 7}, {4, 3}, {6, 3}, {0x0D, 3}, {0x12, 3}, {0x13, 3}};
    for (const Case& c : cases) {
        PcConfig config;
        config.Adapter = c.startMode == 7 ? AdapterKind::Monochrome : AdapterKind::Vga;
        config.Mode = c.startMode;
        UseHeadlessPc(config);
        StartConsole();
        // The mode is a std::uint8_t, which a stream prints as a character; int() makes the
        // message show the number.
        EXPECT_EQ(VideoMode(), c.mode) << "started in mode " << int(c.startMode);
        EXPECT_EQ(ConsoleStartMode(), c.mode) << "started in mode " << int(c.startMode);
        EXPECT_EQ(PeekMemory(VideoModeByte), c.mode) << "started in mode " << int(c.startMode);
    }
}

TEST(StartConsole, RowsAreTheBiosRowsOnEgaAndVgaAndTwentyFiveBelow) {
    struct Case {
        AdapterKind adapter;
        std::uint8_t biosRows, rows;
    };
    // The last two rows give 43 BIOS rows to adapters that must not use them: a StartConsole that
    // took the BIOS count everywhere would answer 43 there instead of 25.
    const Case cases[] = {{AdapterKind::Vga, 25, 25}, {AdapterKind::Vga, 50, 50}, {AdapterKind::Ega, 43, 43},
                          {AdapterKind::Cga, 43, 25}, {AdapterKind::Monochrome, 43, 25}};
    for (const Case& c : cases) {
        PcConfig config;
        config.Adapter = c.adapter;
        config.Mode = c.adapter == AdapterKind::Monochrome ? 7 : 3;
        config.Rows = c.biosRows;
        UseHeadlessPc(config);
        StartConsole();
        EXPECT_EQ(ConsoleRows(), c.rows);
    }
}

TEST(StartConsole, TakesTheAttributeAtTheCursorWithoutBlink) {
    UseHeadlessPc(PcConfig{});
    SetCursorPosition(5, 3);
    // Bit 7 is blink, and start-up drops it: 9Eh without that bit is 1Eh. The cell at 1,1 holds
    // another attribute, so a start that read the home cell instead of the cursor's would give
    // 4Fh.
    PaintCell(5, 3, 'x', 0x9E);  // blinking yellow on blue
    PaintCell(1, 1, 'y', 0x4F);
    StartConsole();
    EXPECT_EQ(TextAttr(), 0x1E);
    // Colour 2 makes the attribute 12h first, so getting 1Eh back shows that SetTextMode restored
    // it and did not merely leave it alone.
    SetTextColor(2);
    SetTextMode(3);
    EXPECT_EQ(TextAttr(), 0x1E) << "a mode set gives the start-up attribute back";
}

// Gives each case a started console with a known pattern in the screen's cells. CellHasPattern
// later tells an untouched cell from one that was written or blanked. PaintPattern comes after
// StartSystem because the cells have to hold the pattern when the case begins.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSystem();
        PaintPattern();
    }
};

TEST_F(ConsoleTest, SetTextModeClearsTheScreen) {
    MoveConsoleCursor(30, 9);
    SetTextMode(3);
    EXPECT_EQ(VideoMode(), 3);
    for (int y = 1; y <= 25; ++y) {
        EXPECT_EQ(TextAt(1, y, 80), std::string(80, ' ')) << "row " << y;
        EXPECT_TRUE(RunHasAttr(1, y, 80, 0x07)) << "row " << y;
    }
}

// --- Colours, clearing and the cursor -----------------------------------------

TEST_F(ConsoleTest, SetTextColorChangesTheForegroundOnly) {
    // Replaces the PC that SetUp started, because the attribute is taken at StartConsole and this
    // case needs one with a background and the blink bit: C7h without bit 7 is 47h.
    UseHeadlessPc(PcConfig{});
    PaintCell(1, 1, ' ', 0xC7);  // blinking light grey on red
    StartConsole();
    ASSERT_EQ(TextAttr(), 0x47);
    for (int colour = 0; colour <= 15; ++colour) {
        SetTextColor(static_cast<std::uint8_t>(colour));
        EXPECT_EQ(TextAttr(), 0x40 | colour);
    }
}

TEST_F(ConsoleTest, ClearScreenBlanksEveryCellInTheTextAttributeAndHomesTheCursor) {
    MoveConsoleCursor(44, 17);
    SetTextColor(11);
    ClearScreen();
    for (int y = 1; y <= 25; ++y) {
        EXPECT_EQ(TextAt(1, y, 80), std::string(80, ' ')) << "row " << y;
        EXPECT_TRUE(RunHasAttr(1, y, 80, 0x0B)) << "row " << y;
    }
    EXPECT_EQ(Cursor().Column, 1);
    EXPECT_EQ(Cursor().Row, 1);
}

TEST(ConsoleOnMonochrome, WritesIntoTheMonochromeMemory) {
    StartSystem(PcConfig{AdapterKind::Monochrome, 7});
    // The pattern goes into the colour memory, which must stay as it is. If ClearScreen or
    // WriteText used that segment on a monochrome PC, cell 1,1 would lose its pattern.
    PaintPattern(ColourSegment);
    ClearScreen();
    WriteText("mono");
    EXPECT_EQ(TextAt(1, 1, 4, MonoSegment), "mono");
    EXPECT_TRUE(CellHasPattern(1, 1, ColourSegment));
}

TEST_F(ConsoleTest, MoveConsoleCursorIgnoresPositionsOffTheScreen) {
    struct Case {
        int column, row;
        bool moves;
    };
    // The corners 1,1 and 80,25 are the last positions accepted; 0, 81 and 26 lie one past an
    // edge. Column 300 cut to a byte would be 44 and look valid, so the check has to come before
    // any narrowing.
    const Case cases[] = {{1, 1, true},    {80, 25, true},  {40, 13, true},  {0, 5, false},  {81, 5, false},
                          {5, 0, false},   {5, 26, false},  {-1, -1, false}, {300, 5, false}};
    for (const Case& c : cases) {
        // Each case starts from 7,9. A refused move must leave both coordinates there: 81,5 may
        // neither stop at column 80 nor take the row alone.
        MoveConsoleCursor(7, 9);
        MoveConsoleCursor(c.column, c.row);
        EXPECT_EQ(ConsoleColumn(), c.moves ? c.column : 7) << c.column << "," << c.row;
        EXPECT_EQ(ConsoleRow(), c.moves ? c.row : 9) << c.column << "," << c.row;
        EXPECT_EQ(Cursor().Column, ConsoleColumn());
    }
}

TEST(ConsoleWithMoreRows, CursorReachesTheBiosRows) {
    StartSystem(PcConfig{AdapterKind::Ega, 3, 43});
    MoveConsoleCursor(1, 43);
    EXPECT_EQ(ConsoleRow(), 43);
    MoveConsoleCursor(1, 44);
    EXPECT_EQ(ConsoleRow(), 43);
}

// --- Writing ------------------------------------------------------------------

TEST_F(ConsoleTest, WriteTextWritesAtTheCursorInTheTextAttributeAndAdvances) {
    MoveConsoleCursor(10, 4);
    SetTextColor(14);
    WriteText("Your Choice : ");
    WriteChar('P');
    EXPECT_EQ(TextAt(10, 4, 15), "Your Choice : P");
    EXPECT_TRUE(RunHasAttr(10, 4, 15, TextAttr()));
    EXPECT_TRUE(CellHasPattern(25, 4));
    EXPECT_EQ(ConsoleColumn(), 25);
    EXPECT_EQ(ConsoleRow(), 4);
}

TEST_F(ConsoleTest, WritingPastColumnEightyWrapsToTheNextRow) {
    MoveConsoleCursor(78, 3);
    WriteText("ABCDE");
    EXPECT_EQ(TextAt(78, 3, 3), "ABC");
    EXPECT_EQ(TextAt(1, 4, 2), "DE");
    EXPECT_EQ(ConsoleColumn(), 3);
    EXPECT_EQ(ConsoleRow(), 4);
}

TEST_F(ConsoleTest, WritingPastTheLastCellScrollsTheScreenUp) {
    SetTextColor(10);
    MoveConsoleCursor(80, 25);
    // The ! fills the last cell, so the ? needs a row below the last one: the screen moves up by
    // one and the ? lands at 1,25.
    WriteText("!?");
    // Row 2 is now row 1, the old row 25 with its "!" is row 24.
    for (int x = 1; x <= 80; ++x) {
        EXPECT_EQ(CharAt(x, 1), PatternChar(x, 2)) << x;
        EXPECT_EQ(AttrAt(x, 1), PatternAttr(x, 2)) << x;
    }
    EXPECT_EQ(CharAt(79, 24), PatternChar(79, 25));
    EXPECT_EQ(CharAt(80, 24), '!');
    EXPECT_EQ(CharAt(1, 25), '?');
    EXPECT_EQ(TextAt(2, 25, 79), std::string(79, ' '));
    EXPECT_TRUE(RunHasAttr(1, 25, 80, TextAttr()));
    EXPECT_EQ(ConsoleColumn(), 2);
    EXPECT_EQ(ConsoleRow(), 25);
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursorOrSoundAndWriteNoCell) {
    std::uint64_t bells = BellsRung();
    MoveConsoleCursor(10, 5);
    WriteText("ab\r");
    EXPECT_EQ(ConsoleColumn(), 1);
    WriteText("\n");
    EXPECT_EQ(ConsoleRow(), 6);
    EXPECT_EQ(ConsoleColumn(), 1);
    MoveConsoleCursor(10, 6);
    // Backspace moves here without erasing: from column 10 to 9, with both cells still holding the
    // pattern. At column 1, tried below, it stays put instead of going back to the row above.
    WriteText("\b\a");
    EXPECT_EQ(ConsoleColumn(), 9);
    EXPECT_EQ(BellsRung() - bells, 1u);
    EXPECT_TRUE(CellHasPattern(9, 6));
    EXPECT_TRUE(CellHasPattern(10, 6));
    EXPECT_TRUE(CellHasPattern(1, 6));
    MoveConsoleCursor(1, 6);
    WriteChar('\b');
    EXPECT_EQ(ConsoleColumn(), 1);
}

// A control character typed at a prompt leaves no mark: no cell, no move of
// the cursor, no tone. Every other character is written.
TEST_F(ConsoleTest, TheEchoOfAControlCharacterWritesNothing) {
    std::uint64_t bells = BellsRung();
    MoveConsoleCursor(10, 5);
    for (int ch = 0; ch < 32; ++ch) EchoKey(static_cast<char>(ch));
    EXPECT_EQ(BellsRung(), bells);
    EXPECT_EQ(ConsoleColumn(), 10);
    EXPECT_EQ(ConsoleRow(), 5);
    EXPECT_TRUE(CellHasPattern(10, 5));
    EchoKey('P');
    // Where char is signed, 82h is negative. A plain test for less than 32 would take it for a
    // control character and drop it.
    EchoKey(static_cast<char>(0x82));
    EXPECT_EQ(CharAt(10, 5), 'P');
    EXPECT_EQ(CharAt(11, 5), 0x82);
    EXPECT_EQ(ConsoleColumn(), 12);
}

// --- Reading a line -------------------------------------------------------------

class ReadLineTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ClearScreen();
        SetTextColor(11);
        WriteText("Name : ");
    }

    static std::string Read() {
        // The old contents would show up in the result if ReadLine appended to the string or left
        // it alone when the line is empty.
        ShortString line = "stale";
        ReadLine(line);
        return line.Str();
    }
};

TEST_F(ReadLineTest, EchoesTheLineAndEndsItWithEnterNotStored) {
    Type("ABC\r");
    EXPECT_EQ(Read(), "ABC");
    EXPECT_EQ(TextAt(1, 1, 11), "Name : ABC ");
    EXPECT_TRUE(RunHasAttr(8, 1, 3, 0x0B));
    EXPECT_EQ(ConsoleColumn(), 1);
    EXPECT_EQ(ConsoleRow(), 2);
    EXPECT_FALSE(KeyPairWaiting());
}

TEST_F(ReadLineTest, EnterAtOnceGivesAnEmptyLine) {
    Type("\r");
    EXPECT_EQ(Read(), "");
    EXPECT_EQ(TextAt(1, 1, 8), "Name :  ");
}

TEST_F(ReadLineTest, BackspaceRemovesOneCharacterAndNothingBeforeTheLine) {
    Type("abc\b\bx\r");
    EXPECT_EQ(Read(), "ax");
    EXPECT_EQ(TextAt(1, 1, 11), "Name : ax  ");

    // This line has no prompt and starts at column 1 of row 2. Backspaces on an empty line take
    // nothing, and the line goes on with z.
    Type("\b\bz\r");
    EXPECT_EQ(Read(), "z");
    EXPECT_EQ(TextAt(1, 2, 2), "z ");
}

TEST_F(ReadLineTest, EscRemovesEverythingTypedSoFar) {
    Type("wrong\x1bok\r");
    EXPECT_EQ(Read(), "ok");
    EXPECT_EQ(TextAt(1, 1, 14), "Name : ok     ");
}

// Tab, Ctrl-A, Ctrl-C, a line feed and Bel typed at the acronym question
// are neither kept nor echoed.
TEST_F(ReadLineTest, ControlCharactersAreDroppedAndEchoNothing) {
    // The literal is split after \x07 because a hex escape takes all the hex digits that follow,
    // and c is one.
    Type("a\tb\x01\x03\n\x07" "c\r");
    EXPECT_EQ(Read(), "abc");
    EXPECT_EQ(TextAt(1, 1, 11), "Name : abc ");
    EXPECT_EQ(ConsoleRow(), 2) << "only Enter ends the line";
}

TEST_F(ReadLineTest, TakesAtMost126Characters) {
    std::string typed;
    for (int i = 0; i < 130; ++i) typed += static_cast<char>('a' + i % 26);
    Type(typed + "\r");
    EXPECT_EQ(Read(), typed.substr(0, 126));
    // Seven columns of prompt, then 73 characters on row 1 and 53 on row 2.
    EXPECT_EQ(TextAt(8, 1, 73) + TextAt(1, 2, 53), typed.substr(0, 126));
    EXPECT_EQ(CharAt(54, 2), ' ');
}

TEST_F(ReadLineTest, BackspaceAtTheLimitMakesRoomAgain) {
    // The r and s are refused at 126. The backspace then removes the last q that was stored, not
    // the refused s, which leaves 125 and room for t.
    Type(std::string(126, 'q') + "rs\bt\r");
    EXPECT_EQ(Read(), std::string(125, 'q') + "t");
}

// The echo wraps at column 80, behind a prompt of 41 characters twice: the
// line's 40th character is the first of row 2, its 120th the first of row 3.
// Backspace and Esc erase it on the rows above too.
struct WrapCase {
    const char* Name;
    std::string Typed;
    std::string Line;
};

void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.Name; }

class ReadLineWrapTest : public ConsoleTest, public ::testing::WithParamInterface<WrapCase> {
protected:
    static constexpr int PromptLength = 41;
    void SetUp() override {
        ConsoleTest::SetUp();
        ClearScreen();
        // The prompt is 39 question marks plus a colon and a blank, 41 in all. That leaves 39
        // columns of row 1 for the line.
        WriteText(std::string(PromptLength - 2, '?') + ": ");
    }
    // The line as the screen shows it: from behind the prompt over three
    // rows, trailing blanks dropped.
    static std::string EchoShown() {
        std::string shown = TextAt(PromptLength + 1, 1, 80 - PromptLength) + TextAt(1, 2, 80) + TextAt(1, 3, 80);
        // On blank rows find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
        // empty string.
        return shown.substr(0, shown.find_last_not_of(' ') + 1);
    }
};

TEST_P(ReadLineWrapTest, TheEchoShowsTheLineThatIsRead) {
    Type(GetParam().Typed + "\r");
    ShortString line;
    ReadLine(line);
    EXPECT_EQ(line.Str(), GetParam().Line);
    // Line and screen are held against the same text, so a character erased from one but not the
    // other fails. The next check guards the prompt's columns 40 and 41 against one backspace too
    // many.
    EXPECT_EQ(EchoShown(), GetParam().Line);
    EXPECT_EQ(TextAt(PromptLength - 1, 1, 2), ": ");
}

// In the first case 38 a's and Z fill row 1 to column 80; the backspaces take Z and one a, leaving
// 37 before Q. In the second, Z is already the first character of row 2, so the second backspace
// has to climb back to column 80 of row 1. The last case goes from 126 characters down to 36, from
// row 3 to row 1.
INSTANTIATE_TEST_SUITE_P(
    Wraps, ReadLineWrapTest,
    ::testing::Values(
        WrapCase{"BackspaceOverTheFirstWrap", std::string(38, 'a') + "Z\b\bQ", std::string(37, 'a') + "Q"},
        WrapCase{"BackspaceFromTheStartOfRow2", std::string(39, 'a') + "Z\b\bQ", std::string(38, 'a') + "Q"},
        WrapCase{"EscAfterTheFirstWrap", std::string(45, 'b') + "\x1bOK", "OK"},
        WrapCase{"BackspaceOverTheSecondWrap", std::string(120, 'c') + "\b\bDE", std::string(118, 'c') + "DE"},
        WrapCase{"EscAfterTheSecondWrap", std::string(126, 'd') + "\x1bXY", "XY"},
        WrapCase{"BackspaceBackToTheFirstRow", std::string(126, 'e') + std::string(90, '\b') + "F",
                 std::string(36, 'e') + "F"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ReadLineTest, ExtendedKeysAreIgnoredScanCodeAndAll) {
    Type("a");
    // An extended key is read as 0 and then its scan code. ReadLine has to drop both; dropping the
    // 0 alone would give a;Hb.
    Press(keys::F(1));  // its scan code 59 is ';'
    Press(keys::Up);    // and 72 'H'
    Type("b\r");
    EXPECT_EQ(Read(), "ab");
}

TEST_F(ReadLineTest, APasteIsTextForTheLineAndItsLineEndsEndNothing) {
    Type("a");
    // Inside a paste, carriage return, line feed and Esc lose their meaning and are dropped: bcde
    // is left, and the Esc does not erase the a typed before it. The typed Enter ends the line.
    Press(keys::Paste("bc\rd\ne\x1b"));
    Type("f\r");
    EXPECT_EQ(Read(), "abcdef");
    EXPECT_EQ(TextAt(1, 1, 14), "Name : abcdef ");
}

TEST_F(ReadLineTest, APasteFillsTheLineTo126Characters) {
    Type("ab");
    Press(keys::Paste(std::string(200, 'p')));
    Type("z\r");
    EXPECT_EQ(Read(), "ab" + std::string(124, 'p'));
}

// Where only key presses count, a paste is none: it is dropped whole, and
// the key after it is read.
TEST_F(ConsoleTest, APasteIsNoKeyPress) {
    Press(keys::Paste("q\r"));
    EXPECT_FALSE(KeyWaiting());
    Press(keys::Paste("y"));
    Type("n");
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadConsoleKey(), 'n');
    EXPECT_FALSE(KeyWaiting());
}

// A pasted character that the code page lacks (the euro sign, an emoji) is
// dropped from the paste, leaving nothing in its place; one it has is its
// byte (é is 82h).
TEST_F(ConsoleTest, APastedCharacterTheCodePageLacksIsDropped) {
    Press(keys::Paste("a\u20ACb\U0001F600c\u00E9"));
    ASSERT_TRUE(PasteNext());
    EXPECT_EQ(ReadPaste(), "abc\x82");
}

// Pasted characters take none of the PC's fifteen keys of room: however long
// the paste, keys typed after it are all there.
TEST_F(ConsoleTest, KeysTypedAfterAPasteAreKept) {
    Press(keys::Paste(std::string(5000, 'x')));
    Press(keys::F(10));
    Press(keys::Enter);
    ASSERT_TRUE(PasteNext());
    // The paste has to be taken before any key is read, since the key calls pass over a paste and
    // drop it.
    EXPECT_EQ(ReadPaste(), std::string(5000, 'x'));
    EXPECT_EQ(ReadConsoleKey(), 0);
    EXPECT_EQ(ReadConsoleKey(), 68) << "F10's scan code";
    EXPECT_EQ(ReadConsoleKey(), '\r');
}

// --- Reading keys ---------------------------------------------------------------

TEST_F(ConsoleTest, ExtendedKeyIsReadInTwoSteps) {
    Press(keys::Up);
    Type("a");
    EXPECT_EQ(ReadConsoleKey(), 0);
    EXPECT_TRUE(KeyWaiting()) << "the scan code waits";
    EXPECT_EQ(ReadConsoleKey(), 72) << "Up's scan code";
    EXPECT_EQ(ReadConsoleKey(), 'a');
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(ConsoleTest, PendingScanCodeWaitsEvenWithTheBufferEmpty) {
    Press(keys::F(10));
    EXPECT_EQ(ReadConsoleKey(), 0);
    // The first read emptied the buffer, so KeyPairWaiting says no. The scan code is held outside
    // the buffer until the next read, and KeyWaiting counts it too.
    EXPECT_FALSE(KeyPairWaiting());
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadConsoleKey(), 68) << "F10's scan code";
}

TEST_F(ConsoleTest, TypedCharacterComesWithoutItsScanCode) {
    PushKeyPair({'a', 30});
    PushKeyPair({'b', 48});
    EXPECT_EQ(ReadConsoleKey(), 'a');
    EXPECT_EQ(ReadConsoleKey(), 'b');
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(ConsoleTest, KeyWaitingConsumesNothing) {
    EXPECT_FALSE(KeyWaiting());
    Type("x");
    EXPECT_TRUE(KeyWaiting());
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadConsoleKey(), 'x');
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(ConsoleTest, ReadingWithNoKeyLeftEndsTheHeadlessRun) {
    // EXPECT_DEATH runs the read in a child process and looks for the message on its error output,
    // so the test program itself goes on.
    EXPECT_DEATH(ReadConsoleKey(), "waits for input that the test never gave");
}

// --- Tone, pause, heap, end -------------------------------------------------------

TEST_F(ConsoleTest, ToneSoundsFromNineteenHertz) {
    std::uint64_t bells = BellsRung();
    StartTone(18);
    StopTone();
    EXPECT_EQ(BellsRung(), bells);
    StartTone(19);
    StopTone();
    EXPECT_EQ(BellsRung(), bells + 1);
    StartTone(800);
    StopTone();
    EXPECT_EQ(BellsRung(), bells + 2);
}

TEST_F(ConsoleTest, PauseIsCountedInMilliseconds) {
    std::uint64_t paused = PausedMilliseconds();
    Pause(200);
    Pause(0);
    Pause(35);
    EXPECT_EQ(PausedMilliseconds() - paused, 235u);
}

TEST_F(ConsoleTest, HeapLimitBoundsTheLargestFreeBlock) {
    SetHeapLimit(1000);
    EXPECT_EQ(LargestFreeBlock(), 1000u);
    void* a = AllocateBlock(600);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LargestFreeBlock(), 400u);
    void* b = AllocateBlock(400);  // exactly what is left
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(LargestFreeBlock(), 0u);
    // A block goes back with the size it was allocated with. The 600 are free while b still holds
    // its 400; releasing b brings the sum back to 1000.
    ReleaseBlock(a, 600);
    EXPECT_EQ(LargestFreeBlock(), 600u);
    ReleaseBlock(b, 400);
    EXPECT_EQ(LargestFreeBlock(), 1000u);
    SetHeapLimit(DefaultHeapLimit);
    EXPECT_EQ(LargestFreeBlock(), DefaultHeapLimit);
}

TEST_F(ConsoleTest, AllocatingBeyondTheLargestFreeBlockEndsTheProgram) {
    SetHeapLimit(100);
    void* block = AllocateBlock(60);
    // With 60 of 100 taken, 41 is one byte more than what is left. The call runs in a child
    // process, and WIFEXITED accepts any exit code but no end by a signal. The parent still owns
    // its block and releases it below.
    EXPECT_EXIT(AllocateBlock(41), [](int status) { return WIFEXITED(status); }, "");
    ReleaseBlock(block, 60);
}

TEST_F(ConsoleTest, EndProgramEndsWithTheExitCode) {
    EXPECT_EXIT(EndProgram(0), ::testing::ExitedWithCode(0), "");
}

}  // namespace
