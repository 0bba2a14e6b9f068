// The key reader's mouse movements through a real terminal. Headless, the
// mouse can only be moved between calls, and every call first puts the
// pointer back at the middle. So these tests give the stand-in PC a
// pseudo-terminal and send it what a terminal sends, mouse reports and keys,
// while ReadKeyCode waits. Each runs in a fresh run of this program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "input/keys.h"
#include "posix/terminal.h"
#include "terminal/terminal.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "support/console.h"
#include "tests/support/keys.h"

namespace {


// The terminal's mouse reports, at its column and row counted from 1.
std::string Report(int button, int column, int row, char end = 'M') { return keys::MouseReport(button, column, row, end); }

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

    static PosixTerminal Terminal{TerminalOverrides{}};
    std::string problem;
    if (!StartTerminal(Terminal, PcConfig{}, problem)) _exit(1);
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

// The old-style report (X10) of a release names no button: both buttons are
// up after it, so the right button's next press is a click again.
TEST_F(TerminalMouseTest, TheOldStyleReleaseReleasesTheRightButtonToo) {
    auto legacy = [](int button) {
        constexpr int Column = 41, Row = 14;  // the reader's cell 40, 13
        return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(32 + Column) +
               static_cast<char>(32 + Row);
    };
    constexpr int Release = 3;
    std::string click = legacy(2) + legacy(Release);
    EXPECT_EXIT(ReadThroughTerminal("", 3, {click, "x", click}), ::testing::ExitedWithCode(0),
                CodesRead({Key::MouseRightButton, 'x', Key::MouseRightButton}));
}

TEST_F(TerminalMouseTest, AfterADroppedKeyTheMouseIsNoLongerWatched) {
    std::string input = "\x1b\r" + MoveTo(50, 13) + "\x1bOP";  // Alt-Enter, a movement, F1
    EXPECT_EXIT(ReadThroughTerminal(input, 1), ::testing::ExitedWithCode(0), CodesRead({Key::F1}));
}
}  // namespace
