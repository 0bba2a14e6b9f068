// The terminal's own state, end to end: keys typed ahead kept across the
// start and a return from a stop; a stop that leaves the cursor below the
// screen and a continue that takes the terminal again and draws it whole; a
// terminal left non-blocking.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <string>

#include "tests/e2e/app_run_support.h"

namespace {

using namespace e2e;
using namespace app_run;

constexpr char Programmer = 'p';

// A shell command that starts the program, for the tests that need one.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

SessionOptions ShellIn(const ScratchFolder& folder, const std::string& script) {
    SessionOptions options = ProgramOptions("/bin/bash", {"-c", script});
    options.WorkingDirectory = folder.Path().string();
    options.Environment = {{"TERM", "xterm-256color"}};
    return options;
}

class TerminalState : public ::testing::Test {
protected:
    ScratchFolder folder_;
};

// Keys typed before the program takes the terminal are its first keys: the
// title's key, then Q in the menu.
TEST_F(TerminalState, KeysTypedAheadOfTheStartAreKept) {
    AppRun run(ShellIn(folder_, "sleep 0.5; exec " + Quoted(APPGEN_PATH)));
    ASSERT_TRUE(run.S().Send(" q"));
    ASSERT_TRUE(run.S().WaitForText(ClosingColumn, ClosingRow, ClosingText)) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(" "));
    EXPECT_EQ(run.S().WaitForExit(), ExitedWith(0)) << run.S().Dump();
    EXPECT_EQ(run.S().TerminalGivenBack(), "") << run.S().Dump();
}

// Keys that wait in the terminal while the program is stopped are read
// after it continues, each of them.
TEST_F(TerminalState, KeysTypedWhileStoppedAreKeptAcrossAContinue) {
    AppRun run(ProgramIn(folder_.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    for (std::string part : {"Sl", "ow", "po", "ke"}) {
        run.S().SendSignal(SIGSTOP);
        ASSERT_TRUE(run.S().Send(part));
        run.S().SendSignal(SIGCONT);
    }
    EXPECT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Slowpoke")) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("SLO"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

// Under a job-control shell: the stop gives the terminal back with the
// cursor below the form, so the shell's lines come under it; the shell
// writes over the screen; the continue takes the terminal and its modes
// again and draws the whole form anew.
TEST_F(TerminalState, AStopLeavesTheCursorBelowAndAContinueDrawsEverythingAgain) {
    std::string script = "set -m; " + Quoted(APPGEN_PATH) +
                         "; echo shell-after-stop; read line; printf '\\033[2J\\033[Hwritten over\\n'; fg";
    AppRun run(ShellIn(folder_, script));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().Send("Held"));
    ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Held")) << run.S().Dump();

    run.S().SendSignalToForeground(SIGTSTP);
    ASSERT_TRUE(run.S().WaitForScreenContaining("shell-after-stop")) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet());
    // The form scrolled up whole, and the shell's lines came below it.
    int scrolled = run.S().ScrolledLines();
    ASSERT_GE(scrolled, 1) << run.S().Dump();
    EXPECT_EQ(run.S().TextAt(FirstLabelColumn, FirstLabelRow - scrolled, 7), FirstLabel) << run.S().Dump();
    EXPECT_EQ(run.S().TextAt(FirstFieldColumn, FirstLabelRow - scrolled, 4), "Held") << run.S().Dump();
    EXPECT_EQ(run.S().RowText(run.S().Rows() - 1), "shell-after-stop") << run.S().Dump();
    std::optional<termios> stopped = run.S().CurrentTermios();
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopped->c_lflag & ICANON) << "raw mode kept while stopped";
    EXPECT_EQ(run.S().PrivateMode(1003), ModeValue::Off);
    EXPECT_EQ(run.S().PrivateMode(2004), ModeValue::Off);
    EXPECT_EQ(run.S().PrivateMode(7), ModeValue::On);

    ASSERT_TRUE(run.S().Send("\r"));
    ASSERT_TRUE(run.S().WaitForText(FirstLabelColumn, FirstLabelRow, FirstLabel)) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Held")) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet());
    EXPECT_FALSE(run.S().ScreenContains("written over")) << run.S().Dump();
    EXPECT_FALSE(run.S().ScreenContains("shell-after-stop")) << run.S().Dump();
    std::optional<termios> continued = run.S().CurrentTermios();
    ASSERT_TRUE(continued);
    EXPECT_FALSE(continued->c_lflag & ICANON);
    EXPECT_EQ(run.S().PrivateMode(1003), ModeValue::On);
    EXPECT_EQ(run.S().PrivateMode(2004), ModeValue::On);
    EXPECT_EQ(run.S().PrivateMode(7), ModeValue::Off);

    // Typing goes on where it stopped.
    ASSERT_TRUE(run.S().Send("On"));
    EXPECT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "HeldOn")) << run.S().Dump();
    run.S().SendSignalToForeground(SIGTERM);
    EXPECT_TRUE(run.S().WaitForExit()) << run.S().Dump();
    EXPECT_EQ(run.S().TerminalGivenBack(), "") << run.S().Dump();
}

}  // namespace
