// The stand-in PC itself: its video memories, BIOS answers for each kind of
// adapter, low memory, the status port, interrupt masking, the cursor, the
// keyboard buffer and the mouse driver.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/pc.h"

namespace {

// Drives the simulated PC both by its C++ functions and by interrupts, and checks what its
// memories, ports and registers then read. Call loads the registers, raises the interrupt and
// hands back the answers; Machine makes the configuration to start from. The PC is one state
// shared by all the tests, so each test, or its fixture, calls StartPc before using it. The mouse
// tests go further and reset the driver first.
RegisterSet Call(std::uint8_t interrupt, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                 std::uint16_t dx = 0) {
    RegisterSet r;
    r.AX = ax;
    r.BX = bx;
    r.CX = cx;
    r.DX = dx;
    CallInterrupt(interrupt, r);
    return r;
}

// The defaults give a colour text mode with a mouse; callers that ask for Monochrome pass mode 7
// with it.
PcConfig Machine(AdapterKind adapter, std::uint8_t mode = 3, bool mouse = true) {
    PcConfig config;
    config.Adapter = adapter;
    config.Mode = mode;
    config.Mouse = mouse;
    return config;
}

TEST(StandInPc, StartsWithBothMemoriesBlankInLightGrey) {
    StartPc(PcConfig{});
    // Leaves a mark for the second start to clear; without it, a start that kept the old memory
    // would pass.
    PokeVideo(ColourSegment, 100, 'x');
    StartPc(PcConfig{});
    for (std::uint16_t segment : {ColourSegment, MonoSegment})
        for (std::uint32_t offset = 0; offset < VideoMemorySize; offset += 2) {
            // A cell is two bytes, the character at the even offset and its attribute after it.
            ASSERT_EQ(PeekVideo(segment, offset), ' ') << std::hex << segment << ":" << offset;
            ASSERT_EQ(PeekVideo(segment, offset + 1), 0x07) << std::hex << segment << ":" << offset;
        }
}

TEST(StandInPc, VideoMemoryIsTwoSeparate32KiBAndNothingElse) {
    StartPc(PcConfig{});
    PokeVideo(ColourSegment, 0, 'C');
    PokeVideo(MonoSegment, 0, 'M');
    PokeVideo(ColourSegment, VideoMemorySize - 1, 0x5A);
    EXPECT_EQ(PeekVideo(ColourSegment, 0), 'C');
    EXPECT_EQ(PeekVideo(MonoSegment, 0), 'M');
    EXPECT_EQ(PeekVideo(ColourSegment, VideoMemorySize - 1), 0x5A);

    // Writes past the end or to another segment must be dropped: the cells written above keep
    // their values, and the reads outside give 0.
    PokeVideo(ColourSegment, VideoMemorySize, 'z');
    PokeVideo(0xA000, 0, 'z');
    PokeVideo(0xB800 + 1, 0, 'z');
    EXPECT_EQ(PeekVideo(ColourSegment, VideoMemorySize), 0);
    // The largest offset catches a bounds check that adds to it and wraps round to a small number.
    EXPECT_EQ(PeekVideo(ColourSegment, 0xFFFFFFFF), 0);
    EXPECT_EQ(PeekVideo(0xA000, 0), 0);
    EXPECT_EQ(PeekVideo(ColourSegment, 0), 'C');
    EXPECT_EQ(PeekVideo(MonoSegment, 0), 'M');
}

TEST(StandInPc, DisplayShowsTheMemoryOfTheCurrentMode) {
    StartPc(Machine(AdapterKind::Vga));
    PokeVideo(ColourSegment, 0, 'C');
    PokeVideo(MonoSegment, 0, 'M');
    EXPECT_EQ(DisplayedCells()[0], 'C');
    SetVideoMode(7);
    // Written again because the mode set has just blanked this memory.
    PokeVideo(MonoSegment, 0, 'M');
    EXPECT_EQ(DisplayedCells()[0], 'M');
}

TEST(StandInPc, ModeSetBlanksItsMemoryAndResetsTheCursor) {
    // Starts in another mode, so that the change to mode 3 can be seen.
    StartPc(Machine(AdapterKind::Vga, 0x13));
    EXPECT_EQ(VideoMode(), 0x13);
    PokeVideo(ColourSegment, 10, 'x');
    SetCursorPosition(30, 12);
    SetVideoMode(3);
    EXPECT_EQ(VideoMode(), 3);
    // The byte in low memory must follow the mode, for programs that read it there instead of
    // asking the BIOS.
    EXPECT_EQ(PeekMemory(VideoModeByte), 3);
    EXPECT_EQ(PeekVideo(ColourSegment, 10), ' ');
    EXPECT_EQ(Cursor().Column, 1);
    EXPECT_EQ(Cursor().Row, 1);
    EXPECT_EQ(Cursor().StartLine, 6);
    EXPECT_EQ(Cursor().EndLine, 7);

    // The same mode set by way of the BIOS, with the function in AH and the mode in AL. The cursor
    // takes the two bottom lines of a 14-line cell, counted from 0: 12 and 13.
    Call(0x10, 0x0007);  // function 00h, mode 7
    EXPECT_EQ(VideoMode(), 7);
    EXPECT_EQ(Cursor().StartLine, 12);
    EXPECT_EQ(Cursor().EndLine, 13);
    EXPECT_EQ(CellHeight(), 14);
}

// The mode set blanks every byte of its memory, however it is read after,
// and leaves the other adapter's memory as it was.
TEST(StandInPc, ModeSetBlanksAllItsMemoryAndNoOther) {
    StartPc(Machine(AdapterKind::Vga));
    // An even step, so each mark lands on a character byte: 33 marks, at offsets 0 to 32000.
    constexpr std::uint32_t Spread = 1000;  // a write in every few hundred bytes, so in every part
    for (std::uint32_t offset = 0; offset < VideoMemorySize; offset += Spread) {
        PokeVideo(ColourSegment, offset, 'x');
        PokeVideo(MonoSegment, offset, 'm');
    }
    SetVideoMode(3);
    // Single reads come first, then the displayed cells, then the whole memory by pointer, so the
    // blanking must show by each way of reading.
    EXPECT_EQ(PeekVideo(ColourSegment, 5 * Spread), ' ');
    EXPECT_EQ(PeekVideo(ColourSegment, 5 * Spread + 1), 0x07);
    EXPECT_EQ(DisplayedCells()[0], ' ');
    const std::uint8_t* whole = VideoMemory(ColourSegment);
    for (std::uint32_t offset = 0; offset < VideoMemorySize; offset += 2) {
        ASSERT_EQ(whole[offset], ' ') << offset;
        ASSERT_EQ(whole[offset + 1], 0x07) << offset;
    }
    for (std::uint32_t offset = 0; offset < VideoMemorySize; offset += Spread)
        ASSERT_EQ(PeekVideo(MonoSegment, offset), 'm') << offset;
}

TEST(StandInPc, CursorStartsAsAnUnderlineOfTheCellHeight) {
    StartPc(Machine(AdapterKind::Monochrome, 7));
    EXPECT_EQ(CellHeight(), 14);
    // The underline is the last two lines of the cell: 12 and 13 of 14, and below, 6 and 7 of 8.
    EXPECT_EQ(Cursor().StartLine, 12);
    EXPECT_EQ(Cursor().EndLine, 13);
    StartPc(Machine(AdapterKind::Cga));
    EXPECT_EQ(CellHeight(), 8);
    EXPECT_EQ(Cursor().StartLine, 6);
    EXPECT_EQ(Cursor().EndLine, 7);
    EXPECT_EQ(Cursor().Column, 1);
    EXPECT_EQ(Cursor().Row, 1);
}

TEST(VideoBios, ReadsTheModeWithEightyColumns) {
    for (std::uint8_t mode : {std::uint8_t{3}, std::uint8_t{7}, std::uint8_t{1}}) {
        StartPc(Machine(mode == 7 ? AdapterKind::Monochrome : AdapterKind::Cga, mode));
        // BH goes in as 5, so the page 0 checked below must come from the answer and not be left
        // over.
        RegisterSet r = Call(0x10, 0x0F00, 0x0500);
        EXPECT_EQ(r.AX & 0xFF, mode);
        EXPECT_EQ(r.AX >> 8, 80);
        EXPECT_EQ(r.BX >> 8, 0) << "display page 0";
    }
}

TEST(VideoBios, SetsTheCursorShape) {
    StartPc(PcConfig{});
    Call(0x10, 0x0100, 0, 0x0207);
    EXPECT_EQ(Cursor().StartLine, 2);
    EXPECT_EQ(Cursor().EndLine, 7);
}

TEST(VideoBios, AnswersTheAdapterQueriesByKind) {
    struct Case {
        AdapterKind adapter;
        bool stateBuffer, videoAddressing, egaInformation;
    };
    const Case cases[] = {
        {AdapterKind::Vga, true, true, true},
        {AdapterKind::Ega, false, false, true},
        {AdapterKind::Cga, false, false, false},
        {AdapterKind::Monochrome, false, false, false},
    };
    for (const Case& c : cases) {
        StartPc(Machine(c.adapter, c.adapter == AdapterKind::Monochrome ? 7 : 3));
        // An adapter that knows this function repeats its number in AL. AL goes in as 0, so an
        // unanswered call cannot pass for an answered one; the next query works the same way.
        EXPECT_EQ((Call(0x10, 0x1C00, 0, 7).AX & 0xFF) == 0x1C, c.stateBuffer) << int(c.adapter);
        EXPECT_EQ((Call(0x10, 0x1200, 0x32).AX & 0xFF) == 0x12, c.videoAddressing) << int(c.adapter);
        // This query is recognised by CX instead: it goes in as 0xFFFF and stays so when no
        // adapter answers.
        EXPECT_EQ(Call(0x10, 0x1200, 0x10, 0xFFFF).CX != 0xFFFF, c.egaInformation) << int(c.adapter);
    }
}

TEST(LowMemory, HoldsTheModeAndTheMouseVector) {
    StartPc(Machine(AdapterKind::Monochrome, 7, true));
    EXPECT_EQ(PeekMemory(VideoModeByte), 7);
    // The two bytes are joined because either one alone may be 0 in a valid vector. Without a
    // driver both must be 0.
    EXPECT_NE(PeekMemory(MouseVectorLow) | PeekMemory(MouseVectorHigh), 0);
    StartPc(Machine(AdapterKind::Vga, 3, false));
    EXPECT_EQ(PeekMemory(VideoModeByte), 3);
    EXPECT_EQ(PeekMemory(MouseVectorLow), 0);
    EXPECT_EQ(PeekMemory(MouseVectorHigh), 0);
}

// The snow guard waits for the display, then for a retrace; the mode set
// for a vertical retrace. Each of those waits must end, from any point of
// the cycle, and a vertical retrace is a retrace too (bit 0 with bit 3).
TEST(StatusPort, EveryRetraceWaitEnds) {
    struct Wait {
        std::uint8_t bit;
        bool set;
        const char* what;
    };
    const Wait waits[] = {{0x01, true, "a retrace"}, {0x01, false, "the display"},
                          {0x08, true, "a vertical retrace"}, {0x08, false, "its end"}};
    StartPc(Machine(AdapterKind::Cga));
    // Nothing is restarted between passes: each wait begins wherever the one before it left the
    // cycle.
    for (int start = 0; start < 4; ++start)
        for (const Wait& w : waits) {
            int reads = 0;
            while (((ReadPort(StatusPort) & w.bit) != 0) != w.set && reads < 16) ++reads;
            EXPECT_LT(reads, 16) << "waiting for " << w.what << " from read " << start;
        }
    for (int i = 0; i < 8; ++i) {
        // Both bits come from one read, since the status may change from one read to the next.
        std::uint8_t status = ReadPort(StatusPort);
        EXPECT_TRUE(!(status & 0x08) || (status & 0x01)) << "read " << i;
    }
    EXPECT_EQ(ReadPort(0x3D4), 0xFF) << "any other port reads all ones";
}

TEST(KeyboardBuffer, GivesKeysInTheOrderTheyCame) {
    StartPc(PcConfig{});
    EXPECT_FALSE(KeyPairWaiting());
    PushKeyPair({'a', 30});
    // A pair with Char 0 carries its meaning in the scan code, and must still count as a waiting
    // key.
    PushKeyPair({0, 59});
    ASSERT_TRUE(KeyPairWaiting());
    KeyPair first = PopKeyPair();
    EXPECT_EQ(first.Char, 'a');
    EXPECT_EQ(first.Scan, 30);
    KeyPair second = PopKeyPair();
    EXPECT_EQ(second.Char, 0);
    EXPECT_EQ(second.Scan, 59);
    EXPECT_FALSE(KeyPairWaiting());
    // Taking from an empty buffer returns at once with zeros instead of waiting.
    KeyPair none = PopKeyPair();
    EXPECT_EQ(none.Char, 0);
    EXPECT_EQ(none.Scan, 0);
}

TEST(KeyboardBuffer, IsBoundedAndCanBeEmptied) {
    StartPc(PcConfig{});
    // Far more keys than fit. The letters repeat every 26, so the key taken at position 27 must be
    // 'b'; a buffer that dropped old keys instead of new ones would break that sequence.
    for (int i = 0; i < 5000; ++i) PushKeyPair({static_cast<std::uint8_t>('a' + i % 26), 0});
    int count = 0;
    while (KeyPairWaiting()) {
        KeyPair key = PopKeyPair();
        EXPECT_EQ(key.Char, 'a' + count % 26) << "the oldest keys are kept";
        ++count;
    }
    EXPECT_GE(count, 15);
    EXPECT_LT(count, 5000);
    PushKeyPair({'x', 0});
    ClearKeyBuffer();
    EXPECT_FALSE(KeyPairWaiting());
    // Left waiting on purpose, for the restart to clear.
    PushKeyPair({'y', 0});
    StartPc(PcConfig{});
    EXPECT_FALSE(KeyPairWaiting());
}

// --- The mouse driver -------------------------------------------------------------

class MouseDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartPc(PcConfig{});
        // AX 0xFFFF means that a driver answered; if not, the assertion stops the test before its
        // body runs.
        ASSERT_EQ(Call(0x33, 0).AX, 0xFFFF);
    }

    // BX has bit 0 for the left button and bit 1 for the right; CX and DX are the position in
    // pixels. A read also uses up a finished click, so a second call may answer differently.
    static RegisterSet Position() { return Call(0x33, 3); }
    static void SetPosition(std::uint16_t x, std::uint16_t y) { Call(0x33, 4, 0, x, y); }
};

TEST_F(MouseDriverTest, ResetAnswersWithTwoButtonsAndNoneWithoutADriver) {
    EXPECT_EQ(Call(0x33, 0).BX, 2);
    StartPc(Machine(AdapterKind::Vga, 3, false));
    RegisterSet r = Call(0x33, 0);
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(Call(0x33, 3).BX, 0);
}

TEST_F(MouseDriverTest, SetPositionRoundsToTheNearestCell) {
    struct Case {
        std::uint16_t x, y, readX, readY;
    };
    // Each value goes to the nearest multiple of 8, halves upward: 319 gives 320, 3 gives 0 and 4
    // gives 8. Results are then held to 0-639 and 0-199, so 639, which would round to 640, stays
    // 639. 0xFFFF counts as -1, not as a large number.
    const Case cases[] = {
        {319, 103, 320, 104},  // the reader's middle: column 40, row 13
        {0, 0, 0, 0},
        {3, 4, 0, 8},
        {639, 199, 639, 199},  // the last cell keeps its edge
        {0xFFFF, 0xFFFF, 0, 0},  // -1, as the reader sends for column 0
        {2000, 900, 639, 199},
    };
    for (const Case& c : cases) {
        SetPosition(c.x, c.y);
        RegisterSet r = Position();
        EXPECT_EQ(r.CX, c.readX) << c.x << "," << c.y;
        EXPECT_EQ(r.DX, c.readY) << c.x << "," << c.y;
    }
}

TEST_F(MouseDriverTest, MovementIsEightPixelsACellWithinTheScreen) {
    SetPosition(319, 103);
    // Counted in cells: 3 x 8 = 24 pixels right and 2 x 8 = 16 up, from the rounded 320,104.
    MouseMovedBy(3, -2);
    RegisterSet r = Position();
    EXPECT_EQ(r.CX, 320 + 24);
    EXPECT_EQ(r.DX, 104 - 16);
    MouseMovedBy(-200, -200);
    r = Position();
    EXPECT_EQ(r.CX, 0);
    EXPECT_EQ(r.DX, 0);
    MouseMovedBy(200, 200);
    r = Position();
    EXPECT_EQ(r.CX, 639);
    EXPECT_EQ(r.DX, 199);
}

TEST_F(MouseDriverTest, ButtonsAreReportedWhileHeldAndAPressOnceAfterItsRelease) {
    MouseButton(0, true);
    EXPECT_EQ(Position().BX, 1);
    EXPECT_EQ(Position().BX, 1);
    MouseButton(0, false);
    EXPECT_EQ(Position().BX, 0);

    // Down and up with no read between: the press must be remembered, or a quick click would be
    // lost to a program that polls.
    MouseButton(1, true);
    MouseButton(1, false);
    EXPECT_EQ(Position().BX, 2) << "a press released before any read is still seen once";
    EXPECT_EQ(Position().BX, 0);

    MouseButton(0, true);
    MouseButton(1, true);
    EXPECT_EQ(Position().BX, 3);
    // Buttons outside 0 and 1 are ignored, so they add no bit to the last read.
    MouseButton(2, true);  // a PC mouse has two buttons
    MouseButton(-1, true);
    MouseButton(0, false);
    MouseButton(1, false);
    // Both presses were already reported by the read that gave 3, so their release leaves nothing
    // to report.
    EXPECT_EQ(Position().BX, 0);
}

// What reads keys without the mouse (the title, the menu, a requirements
// screen) does not watch it: a click made there is not seen by a later read.
TEST_F(MouseDriverTest, AClickBeforeAKeyOrPasteIsTakenIsNotSeenLater) {
    // Four rounds, a key and a paste with each button. Taking the input is what drops the finished
    // click, so the read after it gives 0.
    for (bool paste : {false, true}) {
        SCOPED_TRACE(paste ? "paste" : "key");
        for (int button : {0, 1}) {
            MouseButton(button, true);
            MouseButton(button, false);
            if (paste) PushPaste("x");
            else PushKeyPair({'x', 0});
            if (paste) PopPaste();
            else PopKeyPair();
            EXPECT_EQ(Position().BX, 0) << "button " << button;
        }
    }
    // A button still held is seen, whatever was read before.
    MouseButton(1, true);
    PushKeyPair({'x', 0});
    PopKeyPair();
    EXPECT_EQ(Position().BX, 2);
    // A key only waiting does not hide the click.
    MouseButton(1, false);
    // The right button was already reported while held, so its release adds nothing, and only this
    // left click is left to see: BX is 1.
    MouseButton(0, true);
    MouseButton(0, false);
    PushKeyPair({'x', 0});
    EXPECT_EQ(Position().BX, 1);
}

TEST_F(MouseDriverTest, PressCountsAreKeptPerButtonAndRestartedByEachQuery) {
    for (int i = 0; i < 3; ++i) {
        MouseButton(0, true);
        MouseButton(0, false);
    }
    MouseButton(1, true);
    // A second "down" without a release is no new press, so the right button's count below is 1,
    // not 2.
    MouseButton(1, true);  // still the same press
    // BX selects the button on the way in and brings its count back. The query clears that count
    // alone: asking for the left leaves the right's at 1.
    RegisterSet left = Call(0x33, 5, 0);
    EXPECT_EQ(left.BX, 3);
    EXPECT_EQ(left.AX, 2) << "the right button is down now";
    EXPECT_EQ(Call(0x33, 5, 0).BX, 0);
    EXPECT_EQ(Call(0x33, 5, 1).BX, 1);
    EXPECT_EQ(Call(0x33, 5, 1).BX, 0);
}

TEST_F(MouseDriverTest, ResetForgetsPressesAndCentresThePointer) {
    // Moved to the corner first, so that a reset that left the pointer alone would fail the checks
    // below.
    SetPosition(0, 0);
    MouseButton(0, true);
    MouseButton(0, false);
    Call(0x33, 0);
    RegisterSet r = Position();
    EXPECT_EQ(r.BX, 0);
    EXPECT_GT(r.CX, 0);
    EXPECT_GT(r.DX, 0);
    EXPECT_EQ(Call(0x33, 5, 0).BX, 0);
}

}  // namespace
