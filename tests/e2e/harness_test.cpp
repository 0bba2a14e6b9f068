// The end-to-end harness itself, on small shell commands whose output is
// known: cells, colours, the cursor, exit statuses, input, resizing,
// signals, a closed terminal and the terminal-given-back check.
#include "tests/harness/terminal_session.h"
#include "tests/harness/failure_report.h"
#include "tests/support/keys.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include <cerrno>
#include <string>

namespace e2e {
namespace {

// Runs a shell command to its end on a fresh terminal.
class FinishedCommand : public TerminalSession {
public:
    // The command is started by the base class constructor, so size and command must be settled in
    // the initializer list; the body then blocks until the program ends or the wait gives up.
    explicit FinishedCommand(std::string command, int columns = 80, int rows = 25)
        : TerminalSession(WithSize(ShellOptions(std::move(command)), columns, rows)) {
        status = WaitForExit();
    }
    // Static, because it is called before the base class exists. It takes the options by value,
    // changes that copy and hands it to the base.
    static SessionOptions WithSize(SessionOptions options, int columns, int rows) {
        options.Columns = columns;
        options.Rows = rows;
        return options;
    }
    // Empty when the wait ran out. An empty optional is unequal to any exit status, so
    // ASSERT_EQ(run.status, ExitedWith(0)) fails for a hanging command as well as for a wrong exit
    // code.
    std::optional<ExitStatus> status;
};

// Runs a shell command that says "ready" once its traps are set, then idles.
constexpr const char* Idle = "echo ready; while :; do sleep 0.05; done";

TEST(Harness, ReadsTextRowsAndUtf8Cells) {
    // The backslashes are doubled so that the shell's printf, not the C++ compiler, turns the
    // octal escapes into bytes. The three bytes 342 226 210 are one UTF-8 character and must fill
    // one cell: two blanks, "second" in columns 3 to 8 and a blank put it in column 10.
    FinishedCommand run("printf 'first line\\r\\n  second \\342\\226\\210 block\\r\\n'");
    ASSERT_EQ(run.status, ExitedWith(0)) << run.Dump();
    EXPECT_EQ(run.RowText(1), "first line");
    EXPECT_EQ(run.RowText(2), "  second █ block");
    EXPECT_EQ(run.CellAt(10, 2).Text, "█");
    // A cell on the screen that was never written reads as a blank, while one outside the screen
    // reads as an empty string.
    EXPECT_EQ(run.CellAt(80, 2).Text, " ");
    EXPECT_EQ(run.TextAt(3, 2, 6), "second");
    EXPECT_TRUE(run.ScreenContains("█ block"));
    EXPECT_FALSE(run.ScreenContains("third"));
    EXPECT_EQ(run.CellAt(81, 1).Text, "");  // outside the screen
}

TEST(Harness, MapsTerminalColoursToPcColours) {
    // SGR code and the PC colour it stands for: the ANSI order swaps red
    // and blue, and cyan and yellow, against the PC's.
    struct Case {
        int sgr;
        int pc;
    } const foregrounds[] = {{30, 0}, {31, 4}, {32, 2},  {33, 6},  {34, 1},  {35, 5},  {36, 3},  {37, 7},
                             {90, 8}, {91, 12}, {92, 10}, {93, 14}, {94, 9}, {95, 13}, {96, 11}, {97, 15}};
    std::string command = "printf '";
    // A background code is its foreground code plus 10, so each X has one colour for both: 31
    // gives "\033[31;41mX", expected as PC colour 4 twice. The bright codes follow the same rule,
    // 90 going with 100.
    for (const Case& c : foregrounds) command += "\\033[" + std::to_string(c.sgr) + ";" + std::to_string(c.sgr + 10) + "mX";
    // The reset before D takes it back to the terminal's default colours, which a cell reports
    // apart from colour numbers; B is then blue and blinking.
    command += "\\033[0mD\\033[5;34mB\\033[0m'";
    FinishedCommand run(command);
    ASSERT_EQ(run.status, ExitedWith(0)) << run.Dump();

    int column = 1;
    for (const Case& c : foregrounds) {
        Cell cell = run.CellAt(column++, 1);
        EXPECT_EQ(cell.Foreground, c.pc) << "SGR " << c.sgr;
        EXPECT_EQ(cell.Background, c.pc) << "SGR " << c.sgr + 10;
        EXPECT_FALSE(cell.DefaultForeground);
        EXPECT_FALSE(cell.DefaultBackground);
        EXPECT_FALSE(cell.Blink);
    }
    // The sixteen X cells have moved column to 17, where D stands; the increment here leaves 18
    // for B.
    Cell plain = run.CellAt(column++, 1);
    EXPECT_EQ(plain.Text, "D");
    EXPECT_TRUE(plain.DefaultForeground);
    EXPECT_TRUE(plain.DefaultBackground);
    Cell blinking = run.CellAt(column, 1);
    EXPECT_TRUE(blinking.Blink);
    EXPECT_EQ(blinking.Foreground, 1);
}

TEST(Harness, ReadsCursorPlaceVisibilityAndShape) {
    struct Case {
        int request;
        CursorShape shape;
        bool blinking;
    } const cases[] = {{1, CursorShape::Block, true},      {2, CursorShape::Block, false},
                       {3, CursorShape::Underline, true},  {4, CursorShape::Underline, false},
                       {5, CursorShape::Bar, true},        {6, CursorShape::Bar, false}};
    for (const Case& c : cases) {
        // The cursor sequence gives the row first, so 7;12 is row 7, column 12. Each shape gets a
        // fresh terminal, so no request can pass on what an earlier one left.
        FinishedCommand run("printf '\\033[7;12H\\033[" + std::to_string(c.request) + " q'");
        ASSERT_EQ(run.status, ExitedWith(0)) << run.Dump();
        CursorState cursor = run.Cursor();
        EXPECT_EQ(cursor.Column, 12);
        EXPECT_EQ(cursor.Row, 7);
        EXPECT_TRUE(cursor.Visible);
        EXPECT_EQ(cursor.Shape, c.shape) << "DECSCUSR " << c.request;
        EXPECT_EQ(cursor.Blinking, c.blinking) << "DECSCUSR " << c.request;
        EXPECT_EQ(cursor.LastShapeRequest, c.request);
    }

    // Two separate things are set here: ?25l hides the cursor, and ?6c is the Linux console's own
    // cursor request, whose number is kept as sent.
    FinishedCommand hidden("printf '\\033[?25l\\033[?6c'");
    EXPECT_FALSE(hidden.Cursor().Visible);
    EXPECT_EQ(hidden.Cursor().LinuxCursor, 6);
}

TEST(Harness, ReportsExitCodesAndSignals) {
    FinishedCommand exits("exit 3");
    EXPECT_EQ(exits.status, ExitedWith(3));
    // $$ is the shell's own process id, so the session's program itself dies of the signal instead
    // of returning an exit code.
    FinishedCommand killed("kill -TERM $$");
    EXPECT_EQ(killed.status, KilledBy(SIGTERM));
    EXPECT_EQ(Describe(KilledBy(SIGTERM)), "killed by signal 15 (SIGTERM)");
    EXPECT_FALSE(killed.Running());
    // As a failed expectation prints it, in words, optional or not.
    EXPECT_EQ(::testing::PrintToString(KilledBy(SIGABRT)), "killed by signal 6 (SIGABRT)");
    EXPECT_EQ(::testing::PrintToString(std::optional<ExitStatus>(ExitedWith(1))), "(exit code 1)");
}

TEST(Harness, StartsOnItsOwnControllingTerminalWithSizeEnvironmentAndDirectory) {
    // Each row proves one part of the start. ${TMUX-none} prints "none" only if TMUX is unset,
    // /dev/tty opens only with a controlling terminal, and field 6 of /proc/PID/stat is the
    // session id, equal to $$ only for a session leader. That last test also decides the exit
    // code, so its failure shows in the status too.
    SessionOptions options = ShellOptions(
        "stty size; echo \"$TERM $EXTRA ${TMUX-none}\"; pwd; "
        "[ -t 0 ] && [ -t 1 ] && [ -t 2 ] && echo all-tty; "
        "echo through-tty > /dev/tty; "
        "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ] && echo session-leader");
    options.Columns = 60;
    options.Rows = 20;
    options.Environment = {{"EXTRA", "given"}};
    options.WorkingDirectory = "/tmp";
    TerminalSession run(options);
    ASSERT_EQ(run.WaitForExit(), ExitedWith(0)) << run.Dump();
    EXPECT_EQ(run.Columns(), 60);
    EXPECT_EQ(run.Rows(), 20);
    // stty prints rows before columns, the reverse of the order in which the options are set
    // above.
    EXPECT_EQ(run.RowText(1), "20 60");
    EXPECT_EQ(run.RowText(2), "xterm-256color given none");
    EXPECT_EQ(run.RowText(3), "/tmp");
    EXPECT_EQ(run.RowText(4), "all-tty");
    EXPECT_EQ(run.RowText(5), "through-tty");
    EXPECT_EQ(run.RowText(6), "session-leader");
}

TEST(Harness, TermCanBeChosen) {
    SessionOptions options = ShellOptions("echo $TERM");
    // A TERM given in Environment must win over the xterm-256color that a session otherwise starts
    // with.
    options.Environment = {{"TERM", "linux"}};
    TerminalSession run(options);
    ASSERT_TRUE(run.WaitForExit());
    EXPECT_EQ(run.RowText(1), "linux");
}

TEST(Harness, StandardInputCanBeOtherThanTheTerminal) {
    SessionOptions options = ShellOptions("[ -t 0 ] || echo input-not-tty; [ -t 2 ] && echo error-tty");
    // Only standard input is taken off the terminal; the first row is still read from the screen,
    // so standard output stays there, and the second row shows the same for standard error.
    options.StdinIsTerminal = false;
    TerminalSession run(options);
    ASSERT_EQ(run.WaitForExit(), ExitedWith(0));
    EXPECT_EQ(run.RowText(1), "input-not-tty");
    EXPECT_EQ(run.RowText(2), "error-tty");
}

TEST(Harness, SendsKeysThroughTheLineDiscipline) {
    TerminalSession run(ShellOptions("read line; echo \"got:$line\""));
    // The terminal is in its line mode here, so read returns only when the line end arrives. Input
    // sent before the shell reads it waits in the kernel.
    ASSERT_TRUE(run.Send("abc" + std::string(keys::Enter)));
    ASSERT_EQ(run.WaitForExit(), ExitedWith(0)) << run.Dump();
    EXPECT_EQ(run.RowText(1), "abc");  // the terminal's own echo
    EXPECT_EQ(run.RowText(2), "got:abc");
}

TEST(Harness, SendsRawBytesUnchanged) {
    // Raw mode, as the program sets it: every byte reaches the program as sent.
    TerminalSession run(ShellOptions("stty raw -echo; echo ready; head -c 9 | od -An -tx1; stty sane"));
    // "ready" is printed after stty, so seeing it means raw mode is on. Sent earlier, the \x03
    // below could be taken as Ctrl-C and interrupt the command instead of reaching it.
    ASSERT_TRUE(run.WaitForRowContaining(1, "ready"));
    // These are exactly the nine bytes head waits for: three for Shift-Tab, five for F10 and one
    // for Ctrl-C. One fewer and head would go on waiting.
    ASSERT_TRUE(run.Send(std::string(keys::ShiftTab) + keys::F(10) + "\x03"));
    EXPECT_TRUE(run.WaitForScreenContaining("1b 5b 5a 1b 5b 32 31 7e 03")) << run.Dump();
}

TEST(Harness, SendsMoreInputThanTheTerminalBuffers) {
    // Far more than the kernel keeps of unread terminal input, so Send can finish only by writing
    // on as head drains it. wc then shows whether a byte was lost.
    constexpr int Bytes = 200000;
    TerminalSession run(ShellOptions("stty raw -echo; echo ready; head -c " + std::to_string(Bytes) +
                                     " | wc -c; stty sane"));
    // Raw mode must be on first: in line mode the kernel cuts off a line this long that has no
    // line end.
    ASSERT_TRUE(run.WaitForRowContaining(1, "ready"));
    ASSERT_TRUE(run.Send(std::string(Bytes, 'x')));
    ASSERT_EQ(run.WaitForExit(), ExitedWith(0));
    EXPECT_TRUE(run.ScreenContains(std::to_string(Bytes))) << run.Dump();
}

TEST(Harness, ReadsAllOutputUpToTheExit) {
    FinishedCommand run("head -c 300000 /dev/zero | tr '\\0' x; printf END");
    ASSERT_EQ(run.status, ExitedWith(0));
    // The output holds no newline, so the terminal adds no carriage returns and the count is
    // exact: 300000 times x and the three bytes of END. Finding END last shows that the output
    // still waiting at the exit was read too.
    EXPECT_EQ(run.Output().size(), 300000u + 3u);
    EXPECT_EQ(run.Output().substr(run.Output().size() - 3), "END");
}

TEST(Harness, KeepsTheRawBytes) {
    FinishedCommand run("printf '\\033[1mA\\033[0m'");
    EXPECT_EQ(run.Output(), "\x1b[1mA\x1b[0m");
    EXPECT_TRUE(run.CellAt(1, 1).Bold);
}

TEST(Harness, AnswersTerminalQueriesAsATerminalWould) {
    // The request ESC[6n asks for the cursor's place, and the reply ESC[3;7R is the six bytes head
    // reads. tr turns its escape into E so that the reply shows as text; with echo off, the
    // terminal does not print the reply itself.
    TerminalSession run(ShellOptions(
        "stty raw -echo; printf '\\033[3;7H\\033[6n'; head -c 6 | tr '\\033' E; stty sane"));
    ASSERT_EQ(run.WaitForExit(), ExitedWith(0)) << run.Dump();
    EXPECT_TRUE(run.ScreenContains("E[3;7R")) << run.Dump();
}

TEST(Harness, ResizesTheTerminalWithSigwinch) {
    TerminalSession run(ShellOptions(std::string("trap 'stty size; exit 0' WINCH; ") + Idle));
    // The trap is set before "ready" is printed. A resize before that would be ignored, as
    // SIGWINCH is by default, and the loop would never end. The loop's short sleeps matter as
    // well: a shell runs a trap only after its current command returns.
    ASSERT_TRUE(run.WaitForRowContaining(1, "ready"));
    run.Resize(72, 20);
    ASSERT_EQ(run.WaitForExit(), ExitedWith(0)) << run.Dump();
    EXPECT_EQ(run.Columns(), 72);
    EXPECT_EQ(run.Rows(), 20);
    EXPECT_EQ(run.RowText(2), "20 72");
}

TEST(Harness, SendsSignals) {
    TerminalSession run(ShellOptions(std::string("trap 'echo caught; exit 5' USR1; ") + Idle));
    // Without this wait the signal could come before the trap is set, and SIGUSR1 would then kill
    // the shell by default.
    ASSERT_TRUE(run.WaitForRowContaining(1, "ready"));
    EXPECT_TRUE(run.Running());
    run.SendSignal(SIGUSR1);
    EXPECT_EQ(run.WaitForExit(), ExitedWith(5));
    EXPECT_EQ(run.RowText(2), "caught");
}

TEST(Harness, ProgramStartsWithSignalsInTheirDefaultState) {
    // A test runner started in the background ignores SIGINT; its programs must not.
    struct sigaction ignore {}, previous{};
    // An ignored signal stays ignored across fork and exec, so the program would inherit this
    // setting unless the harness resets it before starting the program.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &previous);
    TerminalSession run(ProgramOptions("/bin/sleep", {"30"}));
    // Put back as soon as the program has started, before any assertion can leave the test, so
    // that the runner's own handling of SIGINT does not stay changed for later tests.
    sigaction(SIGINT, &previous, nullptr);
    ASSERT_TRUE(run.WaitForQuiet(Milliseconds{100}));
    run.SendSignal(SIGINT);
    EXPECT_EQ(run.WaitForExit(), KilledBy(SIGINT));
}

TEST(Harness, ClosingTheTerminalHangsUpTheProgram) {
    // The shell is blocked in read when the terminal goes. Exit code 9 would mean that read merely
    // ended and the shell lived on; the test wants the hang-up signal to end it.
    TerminalSession run(ShellOptions("echo ready; read line; echo \"read ended: $?\" >&2; exit 9"));
    ASSERT_TRUE(run.WaitForRowContaining(1, "ready"));
    run.CloseTerminal();
    EXPECT_TRUE(run.TerminalClosed());
    EXPECT_FALSE(run.Send("x"));
    std::optional<ExitStatus> status = run.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, KilledBy(SIGHUP));
    // With the terminal closed its state cannot be compared, and the check must say so rather than
    // return the empty string that means all is given back.
    EXPECT_NE(run.TerminalGivenBack().find("terminal is closed"), std::string::npos);
}

TEST(Harness, WaitsTimeOutOnAProgramThatSaysNothing) {
    TerminalSession run(ProgramOptions("/bin/sleep", {"30"}));
    // A wait that runs out returns false or an empty optional and leaves the program running, so
    // several can follow one another on one session.
    EXPECT_FALSE(run.WaitForScreenContaining("never", Milliseconds{150}));
    EXPECT_FALSE(run.WaitForExit(Milliseconds{150}));
    EXPECT_TRUE(run.WaitForQuiet(Milliseconds{100}));
    EXPECT_TRUE(run.Running());
}

TEST(Harness, EndingASessionKillsAndReapsItsProgram) {
    // Declared outside the block because the session is destroyed at the block's end, and the
    // process is looked up only after that.
    pid_t pid;
    {
        TerminalSession run(ShellOptions(Idle));
        ASSERT_TRUE(run.WaitForRowContaining(1, "ready"));
        pid = run.Pid();
    }
    // Cleared so that an ESRCH left by an earlier call cannot satisfy the check below. Signal 0
    // sends nothing and only asks whether the process exists; for a zombie kill would still
    // succeed.
    errno = 0;
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);  // reaped, not a zombie
}

TEST(Harness, StartFailureIsReported) {
    EXPECT_THROW(TerminalSession(ProgramOptions("/nonexistent/program")), std::runtime_error);
    SessionOptions options = ShellOptions("true");
    options.WorkingDirectory = "/nonexistent/directory";
    // The braces are needed: TerminalSession(options) as a statement would declare a new variable
    // called options instead of starting a session with these.
    EXPECT_THROW(TerminalSession{options}, std::runtime_error);
}

TEST(Harness, TermiosRestoredIsGivenBack) {
    // stty -g prints all settings as one word that stty accepts back, so the last command restores
    // exactly what the first one saved.
    FinishedCommand run("saved=$(stty -g); stty raw -echo; stty \"$saved\"");
    ASSERT_EQ(run.status, ExitedWith(0));
    EXPECT_EQ(run.TerminalGivenBack(), "");
}

TEST(Harness, TermiosLeftChangedIsCaught) {
    // raw switches off ICANON and OPOST but leaves ECHO alone, hence the separate -echo. The
    // report must name each flag, not just the changed field.
    FinishedCommand run("stty raw -echo");
    ASSERT_EQ(run.status, ExitedWith(0));
    std::string report = run.TerminalGivenBack();
    EXPECT_NE(report.find("c_lflag"), std::string::npos) << report;
    EXPECT_NE(report.find("ICANON now off"), std::string::npos) << report;
    EXPECT_NE(report.find("ECHO now off"), std::string::npos) << report;
    EXPECT_NE(report.find("OPOST now off"), std::string::npos) << report;
}

// A terminal not given back is told with how the reading ended and the
// program's last bytes, for a log that shows only the report.
TEST(Harness, ATerminalNotGivenBackSaysWhatCameLast) {
    // The mouse mode is left on only to make the check fail, since a terminal given back yields an
    // empty report with no last bytes in it.
    FinishedCommand run("printf 'last\\033[?1003h'");
    ASSERT_EQ(run.status, ExitedWith(0));
    std::string report = run.TerminalGivenBack();
    // On Linux, reading a pseudo-terminal whose program side has been closed fails with this
    // error, so here it marks the normal end of the output.
    EXPECT_NE(report.find("reading ended by Input/output error, the program's end"), std::string::npos) << report;
    EXPECT_NE(report.find("the last bytes read: last\\e[?1003h)"), std::string::npos) << report;
}

TEST(Harness, TerminalStateLeftChangedIsCaught) {
    // What the program leaves behind, and a word the check must report it with.
    struct Case {
        const char* leftBehind;
        const char* reported;
    } const cases[] = {
        {"\\033[?1003h", "mouse"},
        {"\\033[?1006h", "SGR mouse encoding"},
        {"\\033[?2004h", "bracketed paste"},
        {"\\033[?7l", "auto-wrap"},
        {"\\033[?25l", "cursor is left hidden"},
        {"\\033[2 q", "cursor shape"},
        {"\\033[?6c", "Linux console cursor"},
        {"\\033[?1049h", "alternate screen"},
        {"\\033[?2026h", "synchronized update"},
        {"\\033[?1036h", "meta sends escape"},
        {"\\033[?1039h", "alt sends escape"},
        {"\\033[44m", "colours"},
        {"\\033[5m", "blink"},
        {"\\033[?1;2004h", "bracketed paste"},  // several modes in one sequence
    };
    for (const Case& c : cases) {
        // A new terminal for each case, so that a mode left on by one cannot account for the
        // report of the next.
        FinishedCommand run(std::string("printf '") + c.leftBehind + "'");
        ASSERT_EQ(run.status, ExitedWith(0));
        std::string report = run.TerminalGivenBack();
        EXPECT_NE(report.find(c.reported), std::string::npos) << c.leftBehind << " gave: " << report;
    }
}

TEST(Harness, TerminalStateSetAndGivenBackPasses) {
    // Each entry changes something and undoes it, not always in reverse order. Text may stay on
    // the screen, as the X does; what counts is the state: modes, cursor and colours.
    const char* givenBack[] = {
        "\\033[?1003h\\033[?1006h\\033[?1003l\\033[?1006l",
        "\\033[?7l\\033[?2004h\\033[?7h\\033[?2004l",
        "\\033[?25l\\033[?25h\\033[4 q\\033[0 q",
        "\\033[?6c\\033[?0c",
        "\\033[?1036s\\033[?1036h\\033[?1036r",  // saved and restored
        "\\033[31;44;5mX\\033[0m",
        "\\033[?2026hX\\033[?2026l",
    };
    for (const char* sequence : givenBack) {
        FinishedCommand run(std::string("printf '") + sequence + "'");
        ASSERT_EQ(run.status, ExitedWith(0));
        EXPECT_EQ(run.TerminalGivenBack(), "") << sequence;
    }
}

TEST(Harness, TracksModesSplitAcrossWrites) {
    // The pause makes it likely that the two halves arrive in separate reads, so the mode tracker
    // must keep an unfinished sequence until the rest comes.
    FinishedCommand run("printf '\\033[?20'; sleep 0.1; printf '04h'");
    ASSERT_EQ(run.status, ExitedWith(0));
    EXPECT_EQ(run.PrivateMode(2004), ModeValue::On);
    // Untouched is a value of its own: a mode the program never mentioned is told apart from one
    // it switched off.
    EXPECT_EQ(run.PrivateMode(7), ModeValue::Untouched);
    EXPECT_EQ(run.Output(), "\x1b[?2004h");
}

TEST(Harness, CountsBellsAndScrolledLines) {
    FinishedCommand run("printf '\\a\\a'; i=0; while [ $i -lt 30 ]; do echo line $i; i=$((i+1)); done", 80, 24);
    ASSERT_EQ(run.status, ExitedWith(0));
    EXPECT_EQ(run.Bells(), 2);
    EXPECT_EQ(run.ScrolledLines(), 7);  // 30 lines and the empty last one on 24 rows
    // The lines count from 0, so the seven that scrolled away are 0 to 6.
    EXPECT_EQ(run.RowText(1), "line 7");
}

// Run only by the test below, in a process of its own: it fails twice.
TEST(Harness, DISABLED_FailsOnPurposeWithATerminalOpen) {
    // The session must still be open when the failures below are added, as the report shows the
    // terminals open at that moment.
    FinishedCommand run("printf 'shown \\033[1mbold\\033[0m\\r\\n'");
    ADD_FAILURE() << "the first failure on purpose";
    ADD_FAILURE() << "the second failure on purpose";
}

// Every failure shows what the terminal showed and what it was sent, once
// for each session however often the test fails, without a second run.
TEST(Harness, AFailureShowsTheScreenAndTheBytesOfEachTerminal) {
    // Our process id is written into the path because /proc/self would mean whichever process
    // opens it, and popen puts a shell in between. The child is thus this same test program,
    // filtered to the one disabled test.
    std::string command = "/proc/" + std::to_string(getpid()) +
                          "/exe --gtest_also_run_disabled_tests "
                          "--gtest_filter=Harness.DISABLED_FailsOnPurposeWithATerminalOpen 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string report;
    char buffer[4096];
    // The buffer has no terminating zero, so the count goes along with it. Reading to the end
    // before pclose keeps the child from blocking on a full pipe.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, child)) > 0;) report.append(buffer, n);
    EXPECT_NE(pclose(child), 0) << "the test on purpose failed";
    EXPECT_NE(report.find("the first failure on purpose"), std::string::npos) << report;
    std::size_t screen = report.find("--- the terminal at this failure: screen 80x25");
    ASSERT_NE(screen, std::string::npos) << report;
    // The search starts one past the first heading, so any hit is a second copy; the child fails
    // twice but may show its terminal only once.
    EXPECT_EQ(report.find("--- the terminal at this failure", screen + 1), std::string::npos) << "once: " << report;
    EXPECT_NE(report.find(" 1|shown bold\n", screen), std::string::npos) << report;
    // The line end as the terminal took it, its newline turned to CR LF.
    EXPECT_NE(report.find("shown \\e[1mbold\\e[0m\\r\\r\\n", screen), std::string::npos) << report;
}

TEST(Harness, EscapedBytesKeepTheirTailAndShowEveryByte) {
    // A newline is shown as \n and followed by a real line break, so long output stays readable; a
    // backslash is doubled to tell it from an escape.
    EXPECT_EQ(EscapedTail("a\x1b[2J\r\n\x7f\\z", 100), "a\\e[2J\\r\\n\n\\x7f\\\\z");
    EXPECT_EQ(EscapedTail("0123456789", 4), "6789");
}

TEST(Harness, RunsWithoutAnyTerminal) {
    // Exit code 7 is reached only if all three tests fail: input and output are no terminals and
    // /dev/tty cannot be opened. Any success ends the chain with 0. The shell's complaint about
    // /dev/tty is discarded, so standard error holds just "oops".
    DetachedRun run = RunWithoutTerminal(
        ShellOptions("cat; echo oops >&2; [ -t 0 ] || [ -t 1 ] || (: < /dev/tty) 2>/dev/null || exit 7"),
        "piped input");
    ASSERT_TRUE(run.Status);
    EXPECT_EQ(*run.Status, ExitedWith(7));
    EXPECT_EQ(run.Stdout, "piped input");
    EXPECT_EQ(run.Stderr, "oops\n");
}

}  // namespace
}  // namespace e2e
