// The terminal's own state, end to end: keys typed ahead kept across the
// start and a return from a stop; a stop that leaves the cursor below the
// screen and a continue that takes the terminal again and draws it whole; a
// terminal left non-blocking.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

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

// After a continue: raw mode and the program's modes are the terminal's again.
void ExpectTheTerminalTakenAgain(AppRun& run) {
    std::optional<termios> continued = run.S().CurrentTermios();
    ASSERT_TRUE(continued);
    EXPECT_FALSE(continued->c_lflag & ICANON) << "raw mode not taken again";
    EXPECT_FALSE(continued->c_lflag & ECHO);
    EXPECT_EQ(run.S().PrivateMode(1003), ModeValue::On);
    EXPECT_EQ(run.S().PrivateMode(1006), ModeValue::On);
    EXPECT_EQ(run.S().PrivateMode(2004), ModeValue::On);
    EXPECT_EQ(run.S().PrivateMode(7), ModeValue::Off);
}

// Typing goes on where it stopped, in the form's first field that holds
// "Held"; then an ending signal ends the program.
void ExpectTypingGoesOnThenEnd(AppRun& run) {
    ASSERT_TRUE(run.S().Send("On"));
    EXPECT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "HeldOn")) << run.S().Dump();
    run.S().SendSignalToForeground(SIGTERM);
    EXPECT_TRUE(run.S().WaitForExit()) << run.S().Dump();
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
    ASSERT_NO_FATAL_FAILURE(ExpectTheTerminalTakenAgain(run));
    ASSERT_NO_FATAL_FAILURE(ExpectTypingGoesOnThenEnd(run));
    EXPECT_EQ(run.S().TerminalGivenBack(), "") << run.S().Dump();
}

// Stopped without a word (SIGSTOP: nothing given back), the program meets
// on its continue a terminal that a shell put back in cooked mode with the
// mouse and bracketed paste switched off: it takes all of it again.
TEST_F(TerminalState, AContinueTakesTheTerminalBackFromWhatAShellMadeOfIt) {
    std::string script = "set -m; " + Quoted(APPGEN_PATH) +
                         "; stty sane; printf '\\033[?1003l\\033[?1006l\\033[?2004l\\033[?7h\\r\\n'; "
                         "echo shell-after-stop; read line; fg";
    AppRun run(ShellIn(folder_, script));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().Send("Held"));
    ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Held")) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet());

    run.S().SendSignalToForeground(SIGSTOP);
    ASSERT_TRUE(run.S().WaitForScreenContaining("shell-after-stop")) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet());
    std::optional<termios> cooked = run.S().CurrentTermios();
    ASSERT_TRUE(cooked);
    ASSERT_TRUE(cooked->c_lflag & ICANON) << "the shell's stty did not take";
    ASSERT_EQ(run.S().PrivateMode(1003), ModeValue::Off);

    ASSERT_TRUE(run.S().Send("\r"));  // the shell's read: then fg, a SIGCONT
    // The form was on the screen all along: the shell's line gone is the sign
    // of the redraw.
    ASSERT_TRUE(run.S().WaitUntil([&] { return !run.S().ScreenContains("shell-after-stop"); })) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForText(FirstLabelColumn, FirstLabelRow, FirstLabel)) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Held")) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet());
    ASSERT_NO_FATAL_FAILURE(ExpectTheTerminalTakenAgain(run));
    ASSERT_NO_FATAL_FAILURE(ExpectTypingGoesOnThenEnd(run));
}

// A terminal left non-blocking takes the screen more slowly than the
// program writes it while its reader stalls: what it could not take yet is
// written when it can, and nothing is taken as drawn that was not.
TEST_F(TerminalState, ANonBlockingTerminalWithAStalledReaderGetsTheWholeScreen) {
    SessionOptions options = ProgramIn(folder_.Path());
    options.NonBlocking = true;
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().Send("Stalled"));
    ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Stalled")) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet());
    // Whole-screen redraws (each asked for as a resize asks), many times
    // what the terminal holds, none read; then keys whose echo must come
    // through once the reader reads again.
    for (int i = 0; i < 60; ++i) {
        run.S().SendSignal(SIGWINCH);
        usleep(10000);
    }
    ASSERT_TRUE(run.S().Send("On"));
    usleep(300000);
    EXPECT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "StalledOn ")) << run.S().Dump();
    EXPECT_TRUE(run.S().WaitForCursor(FirstFieldColumn + 9, FirstLabelRow)) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet());
    EXPECT_EQ(run.S().TextAt(FirstLabelColumn, FirstLabelRow, 7), FirstLabel) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("NON"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

// Started in the background by a shell with job control, the program
// waits, stopped, until it is brought to the foreground, then runs as if
// started there: the title, the menu, the end, and the terminal given back.
TEST_F(TerminalState, StartedInTheBackgroundItWaitsForTheForeground) {
    AppRun run(ShellIn(folder_, "set -m; " + Quoted(APPGEN_PATH) +
                                    " & sleep 0.5; jobs -l >jobs.txt; fg %1 >/dev/null; echo \"status $?\""));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    EXPECT_NE(FileBytes(folder_.Path() / "jobs.txt").find("Stopped"), std::string::npos)
        << "not stopped in the background: " << FileBytes(folder_.Path() / "jobs.txt");
    ASSERT_TRUE(run.S().Send("q"));
    ASSERT_TRUE(run.S().WaitForText(ClosingColumn, ClosingRow, ClosingText)) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(" "));
    ASSERT_TRUE(run.S().WaitForScreenContaining("status 0")) << run.S().Dump();
    EXPECT_EQ(run.S().WaitForExit(), ExitedWith(0)) << run.S().Dump();
    EXPECT_EQ(run.S().TerminalGivenBack(), "") << run.S().Dump();
}

// --- What the terminal says of itself -------------------------------------------

struct AnsweringTerminal {
    const char* Name;
    SessionOptions::StateAnswers Answers;
    ModeValue MetaSendsEscapeAfter;  // mode 1036
    int ShapeAfter;                  // the last DECSCUSR
    std::vector<std::pair<int, int>> Told = {};  // DECRQM states told instead of the xterm's
    ModeValue AutoWrapAfter = ModeValue::On;     // mode 7
};

void PrintTo(const AnsweringTerminal& terminal, std::ostream* out) { *out << terminal.Name; }

class StateAnswered : public TerminalState, public ::testing::WithParamInterface<AnsweringTerminal> {};

// The modes and the cursor style are given back as the terminal told them
// at the start; where it told nothing, as a terminal has them by default.
TEST_P(StateAnswered, TheTerminalIsGivenBackAsItSaidItWas) {
    SessionOptions options = ProgramIn(folder_.Path());
    options.Answers = GetParam().Answers;
    options.ModeStatesTold = GetParam().Told;
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    EXPECT_EQ(run.S().PrivateMode(1036), ModeValue::On) << "taken while it runs" << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    EXPECT_EQ(run.S().PrivateMode(1036), GetParam().MetaSendsEscapeAfter);
    EXPECT_EQ(run.S().PrivateMode(1039), ModeValue::Off);
    EXPECT_EQ(run.S().PrivateMode(2004), ModeValue::Off);
    EXPECT_EQ(run.S().PrivateMode(7), GetParam().AutoWrapAfter);
    EXPECT_EQ(run.S().Cursor().LastShapeRequest, GetParam().ShapeAfter);
    EXPECT_EQ(run.S().TerminalGivenBack(), "") << run.S().Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, StateAnswered,
    ::testing::Values(AnsweringTerminal{"Xterm", SessionOptions::StateAnswers::LikeXterm, ModeValue::On, 2},
                      AnsweringTerminal{"Libvterm", SessionOptions::StateAnswers::Emulator, ModeValue::Off, 1},
                      AnsweringTerminal{"Silent", SessionOptions::StateAnswers::Nothing, ModeValue::Off, 0},
                      // 3 is "permanently set", 4 "permanently reset": set and reset all the same
                      AnsweringTerminal{"Permanent", SessionOptions::StateAnswers::LikeXterm, ModeValue::On, 2,
                                        {{1036, 3}, {7, 4}}, ModeValue::Off}),
    [](const ::testing::TestParamInfo<AnsweringTerminal>& info) { return std::string(info.param.Name); });

// Answers that come after the start stopped waiting for them, while the
// title and then a form are on the screen, are no keys: the title stays,
// the field stays empty and silent. They are still what is given back.
TEST_F(TerminalState, LateAnswersAreSwallowedAndStillGivenBack) {
    SessionOptions options = ProgramIn(folder_.Path());
    options.Answers = SessionOptions::StateAnswers::LikeXterm;
    options.AnswerDelay = Milliseconds{2000};
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().WaitForQuiet(Milliseconds{3000}));  // the answers came meanwhile
    EXPECT_EQ(run.S().TextAt(FirstFieldColumn, FirstLabelRow, 8), "        ") << run.S().Dump();
    EXPECT_EQ(run.S().Bells(), 0);
    ASSERT_TRUE(run.S().Send("ok"));
    EXPECT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "ok ")) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("LAT"));
    EXPECT_EQ(ApplicationInFile(FileBytes(folder_.Path() / "ORZACODE.LAT")).Handle.Str(), "ok");
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    EXPECT_EQ(run.S().PrivateMode(1036), ModeValue::On);
    EXPECT_EQ(run.S().Cursor().LastShapeRequest, 2);
}

// Late answers cut after their Esc [ or Esc P, as over a slow line, are
// still answers: no Alt key, no text typed into the field.
TEST_F(TerminalState, LateAnswersCutBetweenReadsAreStillAnswers) {
    SessionOptions options = ProgramIn(folder_.Path());
    options.Answers = SessionOptions::StateAnswers::LikeXterm;
    options.AnswerDelay = Milliseconds{1500};
    options.SplitAnswers = true;
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().WaitForQuiet(Milliseconds{4500}));  // all the answers came meanwhile
    EXPECT_EQ(run.S().TextAt(FirstFieldColumn, FirstLabelRow, 8), "        ") << run.S().Dump();
    EXPECT_EQ(run.S().Bells(), 0);
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("CUT"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    EXPECT_EQ(run.S().PrivateMode(1036), ModeValue::On);
    EXPECT_EQ(run.S().Cursor().LastShapeRequest, 2);
}

// The first screen does not wait for the terminal's answers: with answers
// that come a while after the questions (less than the half second the
// start once waited), the whole title is out before the first of them, and
// what is given back is still what they told.
TEST_F(TerminalState, TheFirstScreenIsDrawnBeforeTheAnswersCome) {
    SessionOptions options = ProgramIn(folder_.Path());
    options.Answers = SessionOptions::StateAnswers::LikeXterm;
    options.AnswerDelay = Milliseconds{400};
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.WaitForTitle());
    ASSERT_TRUE(run.S().WaitUntil([&] { return run.S().OutputBeforeFirstAnswer() != std::string::npos; }));
    std::string beforeAnswers = run.S().Output().substr(0, run.S().OutputBeforeFirstAnswer());
    EXPECT_NE(beforeAnswers.find("Generator"), std::string::npos)
        << "the title waited for the answers: " << beforeAnswers.size() << " bytes before them";
    EXPECT_NE(beforeAnswers.find("\x1b[?2026l"), std::string::npos) << "the title's frame was not finished";
    ASSERT_TRUE(run.S().Send(" "));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    EXPECT_EQ(run.S().PrivateMode(1036), ModeValue::On);
    EXPECT_EQ(run.S().Cursor().LastShapeRequest, 2);
    EXPECT_EQ(run.S().TerminalGivenBack(), "") << run.S().Dump();
}

// A terminal that says, late, that it keeps 24-bit colour gets the screen
// again in the PC's own colours; one that rounds it keeps its palette's;
// inside screen the answer (the outer terminal's) is not taken.
TEST_F(TerminalState, ALateAnswerOfDirectColourRedrawsInThePcsColours) {
    struct Case {
        const char* Name;
        const char* Term;
        bool Keeps;
        bool Direct;
    };
    for (Case c : {Case{"keeps", "xterm-256color", true, true}, Case{"rounds", "xterm-256color", false, false},
                   Case{"inside screen", "screen-256color", true, false}}) {
        ScratchFolder folder;
        SessionOptions options = ProgramIn(folder.Path(), c.Term);
        options.Answers = SessionOptions::StateAnswers::LikeXterm;
        options.AnswerDelay = Milliseconds{300};
        options.KeepsDirectColour = c.Keeps;
        AppRun run(options);
        ASSERT_NO_FATAL_FAILURE(run.WaitForTitle());
        ASSERT_TRUE(run.S().WaitUntil([&] { return run.S().OutputBeforeFirstAnswer() != std::string::npos; }));
        ASSERT_TRUE(run.S().WaitForQuiet(Milliseconds{500}));
        Cell logo = run.S().CellAt(TitleColumn, TitleRow);
        EXPECT_EQ(logo.DirectForeground, c.Direct) << c.Name << "\n" << run.S().Dump();
        EXPECT_TRUE(run.S().ScreenContains(TitleText)) << c.Name;
        ASSERT_TRUE(run.S().Send(" "));
        ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
        ASSERT_NO_FATAL_FAILURE(run.Quit());
        EXPECT_EQ(run.S().TerminalGivenBack(), "") << c.Name;
    }
}

// An ending signal in a form (blue on the whole screen) leaves the line
// below the screen, where the shell's prompt and its "Terminated" go, in the
// terminal's own colours, and closes no synchronized update it never opened.
TEST_F(TerminalState, AnEndingSignalInAFormLeavesNoColouredLineBehind) {
    AppRun run(ProgramIn(folder_.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().WaitForQuiet());
    run.S().SendSignal(SIGTERM);
    ASSERT_EQ(run.S().WaitForExit(), KilledBy(SIGTERM)) << run.S().Dump();
    int row = run.S().Cursor().Row;
    for (int column = 1; column <= run.S().Columns(); ++column)
        ASSERT_TRUE(run.S().CellAt(column, row).DefaultBackground) << "column " << column << "\n" << run.S().Dump();
    auto count = [&](std::string_view sequence) {
        const std::string& output = run.S().Output();
        std::size_t n = 0;
        for (std::size_t at = output.find(sequence); at != std::string::npos; at = output.find(sequence, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\x1b[?2026l"), count("\x1b[?2026h")) << "an update closed that was not open";
    EXPECT_EQ(run.S().TerminalGivenBack(), "") << run.S().Dump();
}

// An answer that comes while the title waits for a key is no key press.
TEST_F(TerminalState, ALateAnswerAtTheTitleIsNoKeyPress) {
    SessionOptions options = ProgramIn(folder_.Path());
    options.Answers = SessionOptions::StateAnswers::LikeXterm;
    options.AnswerDelay = Milliseconds{1000};
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.WaitForTitle());
    ASSERT_TRUE(run.S().WaitForQuiet(Milliseconds{1500}));
    EXPECT_TRUE(run.S().ScreenContains(TitleText)) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(" "));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

}  // namespace

namespace {

struct MouseBefore {
    const char* Name;
    const char* SetUp;  // what another program left on
    int ModeAfter;      // libvterm's VTERM_PROP_MOUSE_*
};
void PrintTo(const MouseBefore& c, std::ostream* out) { *out << c.Name; }

class MouseModesBefore : public TerminalState, public ::testing::WithParamInterface<MouseBefore> {};

// Mouse reporting that the terminal had on before the program, in each of
// its three tracking modes and either encoding, is on again after it, as
// the terminal said it was.
TEST_P(MouseModesBefore, AreGivenBackEachAsItWas) {
    SessionOptions options = ProgramIn(folder_.Path());
    options.SetUpBefore = GetParam().SetUp;
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    EXPECT_EQ(run.S().MouseMode(), 3) << "any motion, while it runs";
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    EXPECT_EQ(run.S().MouseMode(), GetParam().ModeAfter);
    EXPECT_EQ(run.S().TerminalGivenBack(), "") << run.S().Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MouseModesBefore,
    ::testing::Values(MouseBefore{"Buttons", "\x1b[?1000h", 1}, MouseBefore{"DragInSgr", "\x1b[?1002h\x1b[?1006h", 2},
                      MouseBefore{"Motion", "\x1b[?1003h", 3}, MouseBefore{"None", "", 0}),
    [](const ::testing::TestParamInfo<MouseBefore>& info) { return std::string(info.param.Name); });

}  // namespace
