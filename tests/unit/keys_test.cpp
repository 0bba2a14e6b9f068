// The key reader: every scan code against the KeyCode rule, keys and
// extended keys through ReadKeyCode, and the mouse buttons on the headless
// PC (its movements through a real terminal: keys_terminal_test.cpp).
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "headless_pc_support.h"

namespace {

using namespace headless;

// --- Scan codes ---------------------------------------------------------------

// The rule as ranges of scan codes: each gets its KeyCode by adding a fixed
// amount, or has none (0) and is dropped.
struct ScanRange {
    int first, last;
    int add;  // 0: no KeyCode
};
constexpr ScanRange ScanRule[] = {
    {0, 14, 0},     {15, 15, 128},  {16, 25, 128}, {26, 29, 0},  {30, 38, 128}, {39, 43, 0},   {44, 50, 128},
    {51, 58, 0},    {59, 68, 128},  {69, 70, 0},   {71, 73, 128}, {74, 74, 0},  {75, 75, 128}, {76, 76, 0},
    {77, 77, 128},  {78, 78, 0},    {79, 127, 128}, {128, 140, 6}, {141, 255, 0},
};

TEST(ScanToKeyCode, EveryScanCodeFollowsTheRule) {
    int next = 0;
    for (const ScanRange& range : ScanRule) {
        ASSERT_EQ(range.first, next) << "the ranges must cover every scan code once";
        for (int s = range.first; s <= range.last; ++s) {
            int expected = range.add == 0 ? 0 : s + range.add;
            EXPECT_EQ(ScanToKeyCode(static_cast<std::uint8_t>(s)), expected) << "scan code " << s;
        }
        next = range.last + 1;
    }
    EXPECT_EQ(next, 256);
}

class KeyReaderTest : public ::testing::Test {
protected:
    void SetUp() override { StartSystem(); }
};

TEST_F(KeyReaderTest, NamedExtendedKeysReadAsTheirKeyCodes) {
    struct Case {
        const char* name;
        std::uint8_t scan;
        KeyCode code;
    };
    const Case cases[] = {
        {"Shift-Tab", 15, Key::ShiftTab}, {"Alt-Q", 16, 144},      {"Alt-P", 25, 153},
        {"Alt-A", 30, 158},               {"Alt-D", 32, Key::AltD}, {"Alt-L", 38, 166},
        {"Alt-Z", 44, 172},               {"Alt-M", 50, 178},      {"F1", 59, Key::F1},
        {"F10", 68, Key::F10},            {"Home", 71, Key::Home}, {"Up", 72, Key::Up},
        {"PgUp", 73, Key::PgUp},          {"Left", 75, Key::Left}, {"Right", 77, Key::Right},
        {"End", 79, Key::End},            {"Down", 80, Key::Down}, {"PgDn", 81, Key::PgDn},
        {"Ins", 82, Key::Ins},            {"Del", 83, Key::Del},   {"Shift-F1", 84, 212},
        {"Ctrl-F1", 94, 222},             {"Alt-F10", 113, 241},   {"Ctrl-PrtSc", 114, 242},
        {"Ctrl-Left", 115, Key::CtrlLeft}, {"Ctrl-Right", 116, Key::CtrlRight}, {"Ctrl-Home", 119, 247},
        {"Alt-1", 120, 248},              {"Alt-8", 127, 255},     {"Alt-9", 128, 134},
        {"Ctrl-PgUp", 132, 138},          {"F11", 133, 139},       {"F12", 134, 140},
        // The same codes as Shift-Tab, Alt-Q, Alt-W and Alt-E.
        {"Ctrl-F11", 137, 143},           {"Ctrl-F12", 138, 144},  {"Alt-F11", 139, 145},
        {"Alt-F12", 140, Key::AltE},
    };
    for (const Case& c : cases) {
        PressScan(c.scan);
        EXPECT_EQ(ReadKeyCode(), c.code) << c.name;
    }
    EXPECT_FALSE(KeyPairWaiting());
}

TEST_F(KeyReaderTest, KeysWithoutAKeyCodeAreDroppedWhole) {
    struct Case {
        const char* name;
        std::uint8_t scan;
    };
    const Case dropped[] = {{"Alt-Esc", 1},  {"Ctrl-2", 3},    {"Alt-Backspace", 14}, {"Alt-Enter", 28},
                            {"Alt-;", 39},   {"keypad 5", 76}, {"Ctrl-Up", 141},      {"Ctrl-Down", 145},
                            {"Ctrl-Tab", 148}, {"scan 255", 255}};
    for (const Case& c : dropped) {
        PressScan(c.scan);
        Type("x");
        EXPECT_EQ(ReadKeyCode(), 'x') << c.name;
        EXPECT_FALSE(KeyPairWaiting()) << c.name;
    }
}

TEST_F(KeyReaderTest, AltEnterThenF1GivesF1) {
    PressScan(28);  // Alt-Enter
    Press(keys::F(1));
    EXPECT_EQ(ReadKeyCode(), Key::F1);
    EXPECT_FALSE(KeyPairWaiting());
}

TEST_F(KeyReaderTest, TypedCharactersBelow128AreThemselves) {
    for (int ch = 1; ch < 128; ++ch) {
        PushKeyPair({static_cast<std::uint8_t>(ch), 0x30});
        EXPECT_EQ(ReadKeyCode(), ch);
    }
    EXPECT_FALSE(KeyPairWaiting());
}

// Above 127 a typed character would be a mouse code or an extended key: it
// is text, never a key. The form's reader gives it as a paste of one
// character; where only keys count it is the one code of its own, which no
// scan code gives.
TEST_F(KeyReaderTest, TypedCharactersAbove127AreTextNeverAKey) {
    for (int ch = 128; ch <= 255; ++ch) {
        PushKeyPair({static_cast<std::uint8_t>(ch), 0});
        std::string text;
        EXPECT_EQ(ReadKeyCodeOrPaste(text), 0) << "character " << ch;
        EXPECT_EQ(text, std::string(1, static_cast<char>(ch))) << "character " << ch;
    }
    FeedTerminalInput("\u00e9\u2500");  // e acute and a line, as UTF-8
    std::string text;
    EXPECT_EQ(ReadKeyCodeOrPaste(text), 0);
    EXPECT_EQ(text, "\x82");
    EXPECT_EQ(ReadKeyCodeOrPaste(text), 0);
    EXPECT_EQ(text, "\xc4");
    FeedTerminalInput("\u00fc");  // u umlaut, the code of mouse down
    EXPECT_EQ(ReadKeyCode(), Key::TypedHighCharacter);
    EXPECT_FALSE(KeyPairWaiting());
    for (int s = 0; s <= 255; ++s) EXPECT_NE(ScanToKeyCode(static_cast<std::uint8_t>(s)), Key::TypedHighCharacter) << s;
}

TEST_F(KeyReaderTest, KeysFromTheTerminalArriveAsKeyCodes) {
    FeedTerminalInput("\x1b[21~");  // F10
    FeedTerminalInput("\x1b[A");    // Up
    FeedTerminalInput("q");
    EXPECT_EQ(ReadKeyCode(), Key::F10);
    EXPECT_EQ(ReadKeyCode(), Key::Up);
    EXPECT_EQ(ReadKeyCode(), 'q');
}

// --- The mouse on the headless PC: buttons ------------------------------------

TEST_F(KeyReaderTest, MouseIsFound) {
    EXPECT_TRUE(KeyInput().MouseFound);
    EXPECT_TRUE(DetectMouse());
}

TEST_F(KeyReaderTest, StillMouseGivesNothing) {
    std::uint64_t paused = PausedMilliseconds();
    Type("k");
    EXPECT_EQ(ReadKeyCode(), 'k');
    EXPECT_EQ(PausedMilliseconds(), paused);
}

TEST_F(KeyReaderTest, PointerPutAtTheMiddleReadsBackInsideTheDeadZone) {
    MouseMovedBy(20, 5);
    PlaceMouse(40, 13);
    std::uint8_t buttons = 9;
    std::int16_t column = 0, row = 0;
    ReadMouse(buttons, column, row);
    EXPECT_EQ(buttons, 0);
    // A driver that keeps (319, 103) reads 39, 12; one that rounds to the cell 40, 13.
    EXPECT_GE(column, 39);
    EXPECT_LE(column, 40);
    EXPECT_GE(row, 12);
    EXPECT_LE(row, 13);
}

TEST_F(KeyReaderTest, ReadMouseGivesCellsAndTheButtons) {
    PlaceMouse(40, 13);
    std::int16_t column0 = 0, row0 = 0;
    std::uint8_t buttons = 0;
    ReadMouse(buttons, column0, row0);
    MouseMovedBy(-7, 4);
    MouseButton(1, true);
    std::int16_t column = 0, row = 0;
    ReadMouse(buttons, column, row);
    EXPECT_EQ(column, column0 - 7);
    EXPECT_EQ(row, row0 + 4);
    EXPECT_EQ(buttons, 2);
    MouseButton(0, true);
    ReadMouse(buttons, column, row);
    EXPECT_EQ(buttons, 3);
    MouseButton(1, false);
    ReadMouse(buttons, column, row);
    EXPECT_EQ(buttons, 1);
}

TEST_F(KeyReaderTest, PressCountIsEmptiedByEachQuery) {
    MouseButton(0, true);
    MouseButton(0, false);
    EXPECT_TRUE(MousePressesPending(0));
    EXPECT_FALSE(MousePressesPending(0));
    EXPECT_FALSE(MousePressesPending(1));
}

TEST_F(KeyReaderTest, ClickGivesItsButtonCodeAfterAPauseAndOnlyOnce) {
    struct Case {
        int button;
        KeyCode code;
    };
    for (Case c : {Case{0, Key::MouseLeftButton}, Case{1, Key::MouseRightButton}}) {
        std::uint64_t paused = PausedMilliseconds();
        // The release follows at once: the press must still be seen.
        MouseButton(c.button, true);
        MouseButton(c.button, false);
        Type("z");
        EXPECT_EQ(ReadKeyCode(), c.code);
        EXPECT_EQ(PausedMilliseconds() - paused, 200u);
        EXPECT_TRUE(KeyPairWaiting()) << "the key waits for the next call";
        EXPECT_EQ(ReadKeyCode(), 'z');
        EXPECT_FALSE(MousePressesPending(c.button));
    }
}

TEST_F(KeyReaderTest, HoldingTheLeftButtonGivesItsCodeOnEveryCall) {
    std::uint64_t paused = PausedMilliseconds();
    MouseButton(0, true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadKeyCode(), Key::MouseLeftButton) << "call " << i + 1;
    EXPECT_EQ(PausedMilliseconds() - paused, 600u);
}

TEST_F(KeyReaderTest, BothButtonsTogetherGiveNoButtonCode) {
    std::uint64_t paused = PausedMilliseconds();
    MouseButton(0, true);
    MouseButton(1, true);
    Type("q");
    EXPECT_EQ(ReadKeyCode(), 'q');
    MouseButton(0, false);
    MouseButton(1, false);
    Type("r");
    EXPECT_EQ(ReadKeyCode(), 'r');
    EXPECT_EQ(PausedMilliseconds(), paused);
}

TEST_F(KeyReaderTest, ClickReportedByTheTerminalGivesItsButtonCode) {
    FeedTerminalInput(keys::MousePress(0, 41, 14) + keys::MouseRelease(0, 41, 14));
    EXPECT_EQ(ReadKeyCode(), Key::MouseLeftButton);
    FeedTerminalInput(keys::MousePress(2, 41, 14) + keys::MouseRelease(2, 41, 14));
    EXPECT_EQ(ReadKeyCode(), Key::MouseRightButton);
}

// A click made while the keys were read without the mouse (the title, the
// menu, a requirements screen) is not seen by the form's reader after it,
// on the terminal and on the page alike: the typing that follows is text.
TEST_F(KeyReaderTest, AClickBeforeAKeyReadWithoutTheMouseIsNotSeenLater) {
    for (int button : {0, 2}) {
        SCOPED_TRACE(button == 0 ? "left" : "right");
        FeedTerminalInput(keys::MousePress(button, 41, 14) + keys::MouseRelease(button, 41, 14));
        Type(" ");
        EXPECT_EQ(ReadWholeKey(), ' ');
        Type("M");
        EXPECT_EQ(ReadKeyCode(), 'M');
    }
}

// Movement made between calls is thrown away: each call puts the pointer back.
TEST_F(KeyReaderTest, MovementBeforeTheCallIsForgotten) {
    MouseMovedBy(20, 8);
    Type("m");
    EXPECT_EQ(ReadKeyCode(), 'm');
}


class NoMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        PcConfig config;
        config.Mouse = false;
        StartSystem(config);
    }
};

TEST_F(NoMouseTest, ReaderGoesByTheKeyboardAlone) {
    EXPECT_FALSE(KeyInput().MouseFound);
    EXPECT_FALSE(DetectMouse());
    MouseButton(0, true);  // nobody is there to see it
    Press(keys::F(10));
    Press(keys::Up);
    Press(keys::Insert);
    Type("\r\x1b");
    for (KeyCode expected : {Key::F10, Key::Up, Key::Ins, Key::Enter, Key::Esc}) EXPECT_EQ(ReadKeyCode(), expected);
    EXPECT_FALSE(KeyPairWaiting());
}

}  // namespace
