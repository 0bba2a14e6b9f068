// The program's terminal side, end to end: the terminal taken at start and
// given back at every kind of end (a normal quit, the ending signals, a
// hung-up terminal), and the refusal to run without a terminal.
#include "tests/harness/terminal_session.h"
#include "tests/support/files.h"
#include "tests/support/keys.h"
#include "tests/support/stalled.h"
#include "tests/e2e/system_call_shim.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

constexpr const char* TitleText = "Application Generator  v1.0";
constexpr int TitleColumn = 28, TitleRow = 20;
constexpr const char* MenuPrompt = "-- Your Choice : ";
constexpr const char* ClosingText = "Now, all you must do is simply";
constexpr int ClosingColumn = 24, ClosingRow = 7;
constexpr int LightRed = 12, Black = 0;

SessionOptions ProgramIn(const ScratchFolder& directory, std::string term = "xterm-256color",
                         int columns = 80, int rows = 25) {
    SessionOptions options = ProgramOptions(APPGEN_PATH);
    options.WorkingDirectory = directory.Path().string();
    options.Environment = {{"TERM", std::move(term)}};
    options.Columns = columns;
    options.Rows = rows;
    return options;
}

class ProgramTest : public ::testing::Test {
protected:
    bool WaitForTitle(TerminalSession& session) { return session.WaitForText(TitleColumn, TitleRow, TitleText); }
    bool WaitForMenu(TerminalSession& session) { return session.WaitForText(1, 1, MenuPrompt); }
    bool WaitForClosing(TerminalSession& session) {
        return session.WaitForText(ClosingColumn, ClosingRow, ClosingText);
    }
    // Title, any key, the menu, Q, the closing screen, any key: the end.
    void QuitFromTheStart(TerminalSession& session) {
        ASSERT_TRUE(WaitForTitle(session)) << session.Dump();
        ASSERT_TRUE(session.Send(" "));
        ASSERT_TRUE(WaitForMenu(session)) << session.Dump();
        ASSERT_TRUE(session.Send("q"));
        ASSERT_TRUE(WaitForClosing(session)) << session.Dump();
        ASSERT_TRUE(session.Send(keys::Enter));
    }

    ScratchFolder directory;
};

TEST_F(ProgramTest, TitleScreenAppearsOnATakenTerminal) {
    TerminalSession session(ProgramIn(directory));
    ASSERT_TRUE(WaitForTitle(session)) << session.Dump();
    Cell first = session.CellAt(TitleColumn, TitleRow);
    EXPECT_EQ(first.Foreground, LightRed);
    EXPECT_EQ(first.Background, Black);
    EXPECT_FALSE(first.Blink);
    EXPECT_TRUE(session.WaitUntil([&] { return !session.Cursor().Visible; })) << "the title shows a cursor";
    EXPECT_EQ(session.RowText(1), "");  // row 1 belongs to the prompts
    EXPECT_FALSE(session.AlternateScreen());

    // Raw mode with the signals off, and the terminal's modes taken.
    std::optional<termios> raw = session.CurrentTermios();
    ASSERT_TRUE(raw);
    EXPECT_FALSE(raw->c_lflag & ICANON);
    EXPECT_FALSE(raw->c_lflag & ECHO);
    EXPECT_FALSE(raw->c_lflag & ISIG);
    EXPECT_FALSE(raw->c_iflag & ICRNL);
    EXPECT_EQ(session.PrivateMode(1006), ModeValue::On);
    EXPECT_EQ(session.PrivateMode(1003), ModeValue::On);
    EXPECT_EQ(session.PrivateMode(2004), ModeValue::On);
    EXPECT_EQ(session.PrivateMode(7), ModeValue::Off);
    EXPECT_EQ(session.PrivateMode(1036), ModeValue::On);
    EXPECT_EQ(session.PrivateMode(1039), ModeValue::On);
    EXPECT_NE(session.TerminalGivenBack(), "");  // not given back while it runs
    EXPECT_EQ(session.ScrolledLines(), 0);
}

struct TerminalKind {
    const char* Term;
    bool LinuxConsole;  // its cursor is shaped by CSI ? n c, not DECSCUSR
};

void PrintTo(const TerminalKind& kind, std::ostream* out) { *out << "TERM=" << kind.Term; }

class NormalEnd : public ProgramTest, public ::testing::WithParamInterface<TerminalKind> {};

TEST_P(NormalEnd, LeavesTheClosingScreenAndGivesTheTerminalBack) {
    TerminalSession session(ProgramIn(directory, GetParam().Term));
    QuitFromTheStart(session);
    ASSERT_EQ(session.WaitForExit(), ExitedWith(0)) << session.Dump();

    EXPECT_TRUE(session.ScreenContains(ClosingText)) << session.Dump();
    EXPECT_EQ(session.TextAt(ClosingColumn, ClosingRow, 30), ClosingText);
    CursorState cursor = session.Cursor();
    EXPECT_EQ(cursor.Column, 1);
    EXPECT_EQ(cursor.Row, 5);
    EXPECT_TRUE(cursor.Visible);
    // The cursor shape is given back in the terminal's own way, and only that
    // way: the Linux console's default; elsewhere the style the terminal told
    // it had (the test terminal: a blinking block, 1).
    EXPECT_EQ(cursor.LinuxCursor, GetParam().LinuxConsole ? 0 : -1);
    EXPECT_EQ(cursor.LastShapeRequest, GetParam().LinuxConsole ? -1 : 1);
    EXPECT_EQ(session.TerminalGivenBack(), "") << session.Dump();
    EXPECT_EQ(session.ScrolledLines(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terms, NormalEnd,
                         ::testing::Values(TerminalKind{"xterm-256color", false}, TerminalKind{"linux", true},
                                           TerminalKind{"screen-256color", false}),
                         [](const ::testing::TestParamInfo<TerminalKind>& info) {
                             std::string name = info.param.Term;
                             std::erase(name, '-');
                             return name;
                         });

TEST_F(ProgramTest, TypedCtrlCIsJustAKey) {
    TerminalSession session(ProgramIn(directory));
    ASSERT_TRUE(WaitForTitle(session)) << session.Dump();
    ASSERT_TRUE(session.Send(keys::CtrlC));
    EXPECT_TRUE(WaitForMenu(session)) << session.Dump();
    EXPECT_TRUE(session.Running());
}

class EndingSignal : public ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignal, GivesTheTerminalBack) {
    TerminalSession session(ProgramIn(directory));
    ASSERT_TRUE(WaitForTitle(session)) << session.Dump();
    ASSERT_TRUE(session.Send(" "));
    ASSERT_TRUE(WaitForMenu(session)) << session.Dump();
    ASSERT_TRUE(session.WaitForQuiet()) << session.Dump();  // the whole menu is out
    session.SendSignal(GetParam());
    // Well within this, even under the sanitizers: the give-back is bounded.
    constexpr Milliseconds SignalEnd{3000};
    ASSERT_EQ(session.WaitForExit(SignalEnd), KilledBy(GetParam())) << session.Dump();
    EXPECT_EQ(session.TerminalGivenBack(), "") << session.Dump();
    // The screen stays, with the shell's prompt to come below it.
    EXPECT_TRUE(session.ScreenContains("A)nsi Artist")) << session.Dump();
}

// Every catchable signal whose default action ends a process, but SIGPIPE
// and SIGXFSZ, which the program ignores: the real-time ones as the C
// library counts them, the Linux-only ones where they exist.
std::vector<int> EndingSignals() {
    std::vector<int> all = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS, SIGFPE,
                            SIGUSR1, SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM,
                            SIGPROF, SIGIO,     SIGSYS};
#ifdef SIGPWR
    all.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    all.push_back(SIGSTKFLT);
#endif
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) all.push_back(s);
    return all;
}

std::string SignalName(int signal) {
    if (signal >= SIGRTMIN) return "SIGRTMIN_PLUS_" + std::to_string(signal - SIGRTMIN);
    return std::string("SIG") + sigabbrev_np(signal);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::ValuesIn(EndingSignals()),
                         [](const ::testing::TestParamInfo<int>& info) { return SignalName(info.param); });

using stalled::BlockedWriting;

// Whole-screen redraws, as a resize asks for, until the terminal (that has
// stopped reading) is full and the program waits to write; false if it never does.
bool RedrawUntilBlocked(TerminalSession& session) {
    for (int i = 0; i < 400; ++i) {
        session.SendSignal(SIGWINCH);
        if (session.WaitUntil([&] { return BlockedWriting(session.Pid()); }, Milliseconds{20})) return true;
    }
    return false;
}

struct StalledCase {
    const char* Name;
    int Signal;
    bool AtMenu;
};
void PrintTo(const StalledCase& c, std::ostream* out) { *out << c.Name; }

class EndingSignalWhileStalled : public ProgramTest, public ::testing::WithParamInterface<StalledCase> {};

// A terminal that stopped reading (a stalled link, a paused terminal), the
// program blocked writing a screen to it: an ending signal still ends the
// program as the signal would, and the terminal, reading again, is given
// back.
TEST_P(EndingSignalWhileStalled, EndsTheProgramAndTheTerminalIsGivenBack) {
    const StalledCase& c = GetParam();
    TerminalSession session(ProgramIn(directory));
    ASSERT_TRUE(WaitForTitle(session)) << session.Dump();
    if (c.AtMenu) {
        ASSERT_TRUE(session.Send(" "));
        ASSERT_TRUE(WaitForMenu(session)) << session.Dump();
    }
    session.PauseReading(true);
    ASSERT_TRUE(RedrawUntilBlocked(session)) << "the program never had to wait for the terminal";
    session.SendSignal(c.Signal);
    // The program's own bound on the give-back is a fraction of this.
    EXPECT_EQ(session.WaitForExit(Milliseconds{5000}), KilledBy(c.Signal)) << "the program is still running";
    session.PauseReading(false);
    ASSERT_TRUE(session.WaitForQuiet());
    EXPECT_EQ(session.TerminalGivenBack(), "") << session.Dump();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalWhileStalled,
                         ::testing::Values(StalledCase{"TermAtTheTitle", SIGTERM, false},
                                           StalledCase{"HupAtTheTitle", SIGHUP, false},
                                           StalledCase{"IntAtTheTitle", SIGINT, false},
                                           StalledCase{"TermAtTheMenu", SIGTERM, true}),
                         [](const ::testing::TestParamInfo<StalledCase>& info) { return std::string(info.param.Name); });

// A client that stopped reading holds no session past the idle limit: the
// program, blocked on a full terminal, ends when the limit comes, as when
// it waits for a key.
TEST_F(ProgramTest, AStalledTerminalEndsAtTheIdleLimit) {
    SessionOptions options = ProgramIn(directory);
    options.Arguments = {"--idle-timeout=2"};
    TerminalSession session(options);
    ASSERT_TRUE(WaitForTitle(session)) << session.Dump();
    session.PauseReading(true);
    ASSERT_TRUE(RedrawUntilBlocked(session)) << "the program never had to wait for the terminal";
    // The limit (2 s from the last key), the give-back's bound, and room.
    std::optional<ExitStatus> status = session.WaitForExit(Milliseconds{5000});
    session.PauseReading(false);
    ASSERT_TRUE(status) << "the program is still running, held by the stalled terminal";
    EXPECT_EQ(*status, ExitedWith(0));
}

// The process's state letter, as the kernel tells it ('T': stopped).
char ProcessState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// Keys typed while the program ends go with it: the shell after it must
// not run them. The program is stopped, keys are typed into its terminal,
// and it is ended; what waits on the terminal afterwards is read in raw
// mode through a descriptor of the terminal held meanwhile.
TEST_F(ProgramTest, KeysTypedWhileTheProgramEndsAreNotLeftForTheShell) {
    TerminalSession session(ProgramIn(directory));
    ASSERT_TRUE(WaitForTitle(session)) << session.Dump();
    ASSERT_TRUE(session.Send(" "));
    ASSERT_TRUE(WaitForMenu(session)) << session.Dump();
    ASSERT_TRUE(session.WaitForQuiet()) << session.Dump();
    int terminal = open(("/proc/" + std::to_string(session.Pid()) + "/fd/0").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    session.SendSignal(SIGSTOP);
    ASSERT_TRUE(session.WaitUntil([&] { return ProcessState(session.Pid()) == 'T'; })) << "not stopped";
    ASSERT_TRUE(session.Send("rm -rf typed-ahead\r"));
    session.SendSignal(SIGTERM);
    session.SendSignal(SIGCONT);
    EXPECT_EQ(session.WaitForExit(Milliseconds{3000}), KilledBy(SIGTERM)) << session.Dump();
    termios raw{};
    ASSERT_EQ(tcgetattr(terminal, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
    int waiting = -1;
    ASSERT_EQ(ioctl(terminal, FIONREAD, &waiting), 0);
    close(terminal);
    EXPECT_EQ(waiting, 0) << "typed-ahead bytes were left for the shell";
}

// A signal that comes while a frame is written (a resize) interrupts the
// write before a byte went out: the write is made again, and the screen is
// whole, here every other write to the terminal interrupted.
TEST_F(ProgramTest, WritesInterruptedBySignalsAreMadeAgain) {
    TerminalSession session(WithShim(ProgramIn(directory), {{"SHIM_INTERRUPT_TERMINAL_WRITES", "1"}}));
    QuitFromTheStart(session);
    ASSERT_EQ(session.WaitForExit(), ExitedWith(0)) << session.Dump();
    EXPECT_EQ(session.TextAt(ClosingColumn, ClosingRow, 30), ClosingText);
    EXPECT_EQ(session.TerminalGivenBack(), "") << session.Dump();
}

TEST_F(ProgramTest, AKillLeavesTheTerminalTakenAndTheCheckSaysSo) {
    // Nothing can give the terminal back after SIGKILL: the check must see it.
    TerminalSession session(ProgramIn(directory));
    ASSERT_TRUE(WaitForTitle(session)) << session.Dump();
    session.SendSignal(SIGKILL);
    ASSERT_EQ(session.WaitForExit(), KilledBy(SIGKILL));
    std::string report = session.TerminalGivenBack();
    EXPECT_NE(report.find("ICANON now off"), std::string::npos) << report;
    EXPECT_NE(report.find("mouse"), std::string::npos) << report;
    EXPECT_NE(report.find("auto-wrap"), std::string::npos) << report;
    EXPECT_NE(report.find("bracketed paste"), std::string::npos) << report;
}

TEST_F(ProgramTest, EndsWhenTheTerminalIsClosed) {
    TerminalSession session(ProgramIn(directory));
    ASSERT_TRUE(WaitForTitle(session)) << session.Dump();
    ASSERT_TRUE(session.Send(" "));
    ASSERT_TRUE(WaitForMenu(session)) << session.Dump();
    session.CloseTerminal();
    std::optional<ExitStatus> status = session.WaitForExit();
    ASSERT_TRUE(status) << "the program goes on after its terminal closed";
    // The hang-up signal, or the read that fails first.
    EXPECT_TRUE(*status == KilledBy(SIGHUP) || *status == ExitedWith(1)) << Describe(*status);
}

TEST_F(ProgramTest, RefusesToRunWithoutATerminal) {
    DetachedRun run = RunWithoutTerminal(ProgramIn(directory), "q\r");
    ASSERT_TRUE(run.Status) << "the program did not end";
    EXPECT_EQ(*run.Status, ExitedWith(1));
    EXPECT_NE(run.Stderr, "");
    EXPECT_NE(run.Stderr.find("terminal"), std::string::npos) << run.Stderr;
    EXPECT_EQ(run.Stdout, "");
}

TEST_F(ProgramTest, RefusesInputThatIsNotTheTerminalAndLeavesTheTerminalAlone) {
    SessionOptions options = ProgramIn(directory);
    options.StdinIsTerminal = false;
    TerminalSession session(options);
    ASSERT_EQ(session.WaitForExit(), ExitedWith(1)) << session.Dump();
    EXPECT_TRUE(session.ScreenContains("terminal")) << session.Dump();  // the message, on standard error
    EXPECT_EQ(session.Output().find('\x1b'), std::string::npos) << "the terminal was touched";
    EXPECT_EQ(session.TerminalGivenBack(), "");
}

TEST_F(ProgramTest, RefusedRawModeIsReportedAndLeavesTheTerminalAlone) {
    TerminalSession session(WithShim(ProgramIn(directory), {{"SHIM_REFUSE_RAW_MODE", "1"}}));
    ASSERT_EQ(session.WaitForExit(), ExitedWith(1)) << session.Dump();
    EXPECT_TRUE(session.ScreenContains("raw mode")) << session.Dump();  // the message, on standard error
    EXPECT_EQ(session.Output().find('\x1b'), std::string::npos) << "the terminal was touched";
    EXPECT_EQ(session.TerminalGivenBack(), "") << session.Dump();
}

TEST_F(ProgramTest, RunsOnA24RowTerminal) {
    TerminalSession session(ProgramIn(directory, "xterm-256color", 80, 24));
    ASSERT_TRUE(WaitForTitle(session)) << session.Dump();
    QuitFromTheStart(session);
    ASSERT_EQ(session.WaitForExit(), ExitedWith(0)) << session.Dump();
    EXPECT_EQ(session.TerminalGivenBack(), "") << session.Dump();
}

// Too small by either side alone, by one cell, or by both.
class TooSmall : public ProgramTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(TooSmall, TheProgramWaitsUntilTheTerminalGrows) {
    auto [columns, rows] = GetParam();
    TerminalSession session(ProgramIn(directory, "xterm-256color", columns, rows));
    ASSERT_TRUE(session.WaitUntil([&] { return session.ScreenText() != ""; })) << session.Dump();
    ASSERT_TRUE(session.WaitForQuiet());
    EXPECT_FALSE(session.ScreenContains(TitleText)) << session.Dump();
    EXPECT_TRUE(session.ScreenContains("needs a terminal of at least 80 x 24")) << session.Dump();
    session.Resize(80, 25);
    EXPECT_TRUE(WaitForTitle(session)) << session.Dump();
    QuitFromTheStart(session);
    ASSERT_EQ(session.WaitForExit(), ExitedWith(0)) << session.Dump();
    EXPECT_EQ(session.TerminalGivenBack(), "") << session.Dump();
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooSmall,
                         ::testing::Values(std::pair{60, 20}, std::pair{79, 24}, std::pair{80, 23}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace e2e
