// The key reader: every scan code against the KeyCode rule, keys and
// extended keys through ReadKeyCode, and the mouse: its buttons on the
// headless PC, its movements on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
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
    PressScan(scan::AltEnter);
    PressScan(scan::F1);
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
// is one code of its own, which no scan code gives.
TEST_F(KeyReaderTest, TypedCharactersAbove127AreOneCodeOfTheirOwn) {
    for (int ch = 128; ch <= 255; ++ch) {
        PushKeyPair({static_cast<std::uint8_t>(ch), 0});
        EXPECT_EQ(ReadKeyCode(), Key::TypedHighCharacter) << "character " << ch;
    }
    FeedTerminalInput("\u00e9\u2500");  // e acute and a line, as UTF-8
    EXPECT_EQ(ReadKeyCode(), Key::TypedHighCharacter);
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

TEST_F(KeyReaderTest, MouseIsFoundWithItsColumnThreshold) {
    EXPECT_TRUE(MouseFound);
    EXPECT_EQ(MouseColumnThreshold, 1);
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
    FeedTerminalInput("\x1b[<0;41;14M\x1b[<0;41;14m");
    EXPECT_EQ(ReadKeyCode(), Key::MouseLeftButton);
    FeedTerminalInput("\x1b[<2;41;14M\x1b[<2;41;14m");
    EXPECT_EQ(ReadKeyCode(), Key::MouseRightButton);
}

// Movement made between calls is thrown away: each call puts the pointer back.
TEST_F(KeyReaderTest, MovementBeforeTheCallIsForgotten) {
    MouseMovedBy(20, 8);
    Type("m");
    EXPECT_EQ(ReadKeyCode(), 'm');
}

// --- The mouse through a real terminal: movements ------------------------------
//
// Headless, the mouse can only be moved between calls, and every call first
// puts the pointer back at the middle. So these tests give the stand-in PC a
// pseudo-terminal and send it what a terminal sends, mouse reports and keys,
// while ReadKeyCode waits. Each runs in a fresh run of this program, where
// the PC has never been made headless.

// The terminal's mouse reports, at its column and row counted from 1.
std::string Report(int button, int column, int row, char end = 'M') {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" + std::to_string(row) + end;
}

// From the middle (the reader's cell 40, 13, on the terminal's column 41,
// row 14) to the reader's cell (column, row).
std::string MoveTo(int column, int row) {
    constexpr int Motion = 35;
    return Report(Motion, 41, 14) + Report(Motion, column + 1, row + 1);
}

std::string ClickAt(int column, int row, int button = 0) {
    return Report(button, column + 1, row + 1, 'M') + Report(button, column + 1, row + 1, 'm');
}

// A thread's count of the times it went to sleep, and whether it sleeps now.
struct ThreadSleep {
    long Sleeps = -1;
    bool Asleep = false;
};

ThreadSleep SleepOf(pid_t thread) {
    ThreadSleep sleep;
    std::FILE* status = std::fopen(("/proc/self/task/" + std::to_string(thread) + "/status").c_str(), "r");
    if (!status) return sleep;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        std::string text = line;
        if (text.rfind("State:", 0) == 0) sleep.Asleep = text.find('S') != std::string::npos;
        if (text.rfind("voluntary_ctxt_switches:", 0) == 0) sleep.Sleeps = std::atol(line + 24);
    }
    std::fclose(status);
    return sleep;
}

// Waits until the thread has gone to sleep again since it had slept `since`
// times, and gives the new count.
long WaitUntilAsleepAgain(pid_t thread, long since) {
    for (;;) {
        ThreadSleep sleep = SleepOf(thread);
        if (sleep.Asleep && sleep.Sleeps > since) return sleep.Sleeps;
        usleep(200);
    }
}

// In the fresh run: the start-up on a pseudo-terminal of 80 x 25, the input
// sent once the terminal is taken, then `reads` KeyCodes written to standard
// error as they come. A reader left waiting is ended by the alarm. Each of
// `whileWaiting` is sent after that, once the reader has gone to sleep again:
// blocked in a wait for input (the first) or in a click's pause.
[[noreturn]] void ReadThroughTerminal(const std::string& input, int reads,
                                      std::vector<std::string> whileWaiting = {}) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::_Exit(2);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) std::_Exit(2);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(slave, TIOCSWINSZ, &size);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    // What the program draws must be taken off the terminal, or it would block.
    std::thread([master] {
        char bytes[4096];
        while (read(master, bytes, sizeof bytes) > 0) {
        }
    }).detach();
    alarm(5);

    StartConsole();
    StartVideoOutput();
    StartKeyInput();
    StartScreenState();
    if (write(master, input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::_Exit(2);
    pid_t reader = gettid();
    long sleeps = SleepOf(reader).Sleeps;
    std::thread([master, reader, sleeps, chunks = std::move(whileWaiting)]() mutable {
        for (const std::string& chunk : chunks) {
            sleeps = WaitUntilAsleepAgain(reader, sleeps);
            if (write(master, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) std::_Exit(2);
        }
    }).detach();
    std::fprintf(stderr, "read:");
    for (int i = 0; i < reads; ++i) {
        std::fprintf(stderr, " %d", ReadKeyCode());
        std::fflush(stderr);
    }
    RestoreTerminal();
    std::fprintf(stderr, " end\n");
    std::_Exit(0);
}

std::string CodesRead(std::initializer_list<int> codes) {
    std::string text = "read:";
    for (int code : codes) text += " " + std::to_string(code);
    return text + " end";
}

class TerminalMouseTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A click after the movement ends every wait: in the dead zone its button
// code stays, beyond it the direction replaces it.
TEST_F(TerminalMouseTest, MovementBeyondTheDeadZoneGivesItsDirection) {
    struct Case {
        const char* name;
        int column, row;
        KeyCode code;
    };
    const Case cases[] = {
        {"row 11 goes up", 40, 11, Key::MouseUp},
        {"row 12 is inside", 40, 12, Key::MouseLeftButton},
        {"row 14 is inside", 40, 14, Key::MouseLeftButton},
        {"row 15 goes down", 40, 15, Key::MouseDown},
        {"column 38 goes left", 38, 13, Key::MouseLeft},
        {"column 39 is inside", 39, 13, Key::MouseLeftButton},
        {"column 41 is inside", 41, 13, Key::MouseLeftButton},
        {"column 42 goes right", 42, 13, Key::MouseRight},
        {"corner 39, 12 is inside", 39, 12, Key::MouseLeftButton},
        {"corner 41, 14 is inside", 41, 14, Key::MouseLeftButton},
        {"down and right: vertical wins", 50, 20, Key::MouseDown},
        {"down and left: vertical wins", 30, 15, Key::MouseDown},
        {"up and right: vertical wins", 42, 11, Key::MouseUp},
        {"up and left: vertical wins", 0, 0, Key::MouseUp},
        {"the last cell", 79, 24, Key::MouseDown},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(ReadThroughTerminal(MoveTo(c.column, c.row) + ClickAt(c.column, c.row), 1),
                    ::testing::ExitedWithCode(0), CodesRead({c.code}))
            << c.name;
}

// The movement was sent first, so it is read first; the key waits.
TEST_F(TerminalMouseTest, KeyTypedWhileTheMouseMovesComesAfterTheMouseCode) {
    EXPECT_EXIT(ReadThroughTerminal(MoveTo(50, 13) + "x", 2), ::testing::ExitedWithCode(0),
                CodesRead({Key::MouseRight, 'x'}));
}

// Both in one read that comes while the reader waits: the movement was sent
// first and its code comes first; the key waits for the next call.
TEST_F(TerminalMouseTest, MovementAndKeyInOneReadWhileWaitingGiveTheMouseCodeFirst) {
    struct Case {
        const char* name;
        std::string input;
        std::initializer_list<int> codes;
    };
    const Case cases[] = {
        {"movement, then key", MoveTo(50, 13) + "x", {Key::MouseRight, 'x'}},
        {"movement, then F10", MoveTo(40, 20) + "\x1b[21~", {Key::MouseDown, Key::F10}},
        {"key, then movement", "x" + MoveTo(50, 13), {'x', Key::MouseRight}},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(ReadThroughTerminal("", 2, {c.input}), ::testing::ExitedWithCode(0), CodesRead(c.codes))
            << c.name;
}

// The second press of a double click comes during the first one's pause:
// it is counted out with the first, and the key after it is the next code.
TEST_F(TerminalMouseTest, DoubleClickGivesOneButtonCode) {
    for (int button : {0, 2}) {
        KeyCode code = button == 0 ? Key::MouseLeftButton : Key::MouseRightButton;
        EXPECT_EXIT(ReadThroughTerminal("", 2, {ClickAt(40, 13, button), ClickAt(40, 13, button) + "x"}),
                    ::testing::ExitedWithCode(0), CodesRead({code, 'x'}))
            << "button " << button;
    }
}

TEST_F(TerminalMouseTest, StillMouseClickedGivesTheButtonCode) {
    EXPECT_EXIT(ReadThroughTerminal(ClickAt(40, 13, 2), 1), ::testing::ExitedWithCode(0),
                CodesRead({Key::MouseRightButton}));
}

TEST_F(TerminalMouseTest, MovementAloneGivesItsCodeWithoutAClick) {
    EXPECT_EXIT(ReadThroughTerminal(MoveTo(55, 13), 1), ::testing::ExitedWithCode(0), CodesRead({Key::MouseRight}));
}

TEST_F(TerminalMouseTest, BothButtonsWithAMovementGiveTheDirection) {
    std::string input = MoveTo(40, 20) + Report(0, 41, 21) + Report(2, 41, 21);
    EXPECT_EXIT(ReadThroughTerminal(input, 1), ::testing::ExitedWithCode(0), CodesRead({Key::MouseDown}));
}

TEST_F(TerminalMouseTest, AfterADroppedKeyTheMouseIsNoLongerWatched) {
    std::string input = "\x1b\r" + MoveTo(50, 13) + "\x1bOP";  // Alt-Enter, a movement, F1
    EXPECT_EXIT(ReadThroughTerminal(input, 1), ::testing::ExitedWithCode(0), CodesRead({Key::F1}));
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
    EXPECT_FALSE(MouseFound);
    EXPECT_FALSE(DetectMouse());
    MouseButton(0, true);  // nobody is there to see it
    PressScan(scan::F10);
    PressScan(scan::Up);
    PressScan(scan::Ins);
    Type("\r\x1b");
    for (KeyCode expected : {Key::F10, Key::Up, Key::Ins, Key::Enter, Key::Esc}) EXPECT_EQ(ReadKeyCode(), expected);
    EXPECT_FALSE(KeyPairWaiting());
}

}  // namespace
