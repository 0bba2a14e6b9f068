// The POSIX terminal, a line of the terminal session.
#include "posix/terminal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>

#include "posix/signals.h"
#include "posix/terminfo.h"
#include "support/descriptors.h"
#include "support/wakeups.h"
#include "terminal/delivery.h"
#include "terminal/sequences.h"

namespace {

// The modes of sequence::TakeModes, given back at the end: each as the
// terminal said it was at the start, or as a terminal has it by default
// where it said nothing. The modes turned off go first: turning off any of
// the three mouse tracking modes turns off whichever is on, so the one the
// terminal had must be turned on after.
struct ModeGivenBack {
    int Mode;
    bool SetByDefault;
};
constexpr ModeGivenBack ModesGivenBack[] = {{1000, false}, {1002, false}, {1003, false}, {1006, false},
                                            {2004, false}, {1036, false}, {1039, false}, {7, true}};

// What the terminal is asked of itself at the start (sequence::StateQuestions,
// a direct colour set and asked back, the device attributes). Nothing waits
// for the answers: they decide only how the terminal is given back and
// whether the screen is drawn again in the PC's own colours.
// How long after the start the terminal's answers may still come cut
// between reads.
constexpr int LateAnswersMs = 10000;

// The terminal the signal handlers act on.
PosixTerminal* Handled = nullptr;

// The state the terminal told for a mode: 'h' set, 'l' reset, 0 not told.
char ToldState(const TerminalAnswers& answers, int mode) {
    for (std::size_t i = 0; i < answers.ModeCount; ++i) {
        if (answers.Modes[i].Mode != mode) continue;
        int state = answers.Modes[i].State;
        return state == 1 || state == 3 ? 'h' : state == 2 || state == 4 ? 'l' : 0;
    }
    return 0;
}

// Builds the give-back sequence from what the terminal has told so far. A
// frame cut short by a signal is ended first with ASCII switched in.
std::string GiveBackFromAnswers(const TerminalAnswers& answers, const TerminalKind& kind) {
    std::string text(sequence::LineDrawingOut);
    for (char pass : {'l', 'h'}) {
        for (const ModeGivenBack& mode : ModesGivenBack) {
            char state = ToldState(answers, mode.Mode);
            if (state == 0) state = mode.SetByDefault ? 'h' : 'l';
            if (state == pass) text += "\x1b[?" + std::to_string(mode.Mode) + state;
        }
    }
    text += sequence::ResetColours;
    if (answers.CursorStyle >= 0) text += "\x1b[" + std::to_string(answers.CursorStyle) + " q";
    else text += kind.LinuxConsole ? sequence::DefaultConsoleCursorShape : sequence::DefaultCursorShape;
    text += sequence::ShowCursor;
    return text;
}

void GiveBackOnSignal(bool ending) {
    if (Handled) Handled->GiveBackFromSignal(ending);
}

void TakeAgainOnSignal() {
    if (Handled) Handled->TakeAgainFromSignal();
}

}  // namespace

// --- Writing (all of it safe inside a signal handler) ---------------------

bool PosixTerminal::Write(std::string_view bytes, int timeoutMs) {
    WriteLimits limits;
    if (timeoutMs >= 0) limits.DeadlineMs = MonotonicMs() + timeoutMs;
    return WriteAll(OutputFd, bytes.data(), bytes.size(), limits);
}

// Never past the deadline, a stalled terminal's unread output thrown away
// at half of it.
void PosixTerminal::WriteBefore(long long deadlineMs, std::string_view bytes) {
    WriteAll(OutputFd, bytes.data(), bytes.size(), WriteLimits{deadlineMs, deadlineMs - GiveBackWriteMs / 2});
}

bool PosixTerminal::SetMode(const termios& mode) { return SetTerminalMode(InputFd, mode); }

// Typed-ahead keys go with the program: the shell must not run them. The
// terminal's output is not waited on, since it may never drain. A frame cut
// short by a signal has its synchronized update closed first (only then,
// since a terminal logs a close of nothing).
void PosixTerminal::LeaveRawMode(long long deadlineMs) {
    if (UpdateOpen) WriteBefore(deadlineMs, sequence::EndUpdate);
    UpdateOpen = 0;
    WriteBefore(deadlineMs, GiveBackText[GiveBackShown]);
    tcflush(InputFd, TCIFLUSH);
    SetMode(Original);
}

void PosixTerminal::GiveBackFromSignal(bool ending) {
    if (!Taken) return;
    long long deadline = MonotonicMs() + GiveBackWriteMs;
    if (UpdateOpen) WriteBefore(deadline, sequence::EndUpdate);
    UpdateOpen = 0;
    char below[32];
    WriteBefore(deadline, std::string_view(below, BelowScreen(below, sizeof below)));
    if (ending) Taken = 0;
    LeaveRawMode(deadline);
}

// Keys typed ahead (before a return from a stop has been noticed) are kept:
// raw mode is set at once, not flushed.
void PosixTerminal::TakeAgainFromSignal() {
    if (!Taken || !SetMode(Raw)) return;
    if (ModesTaken) WriteBefore(MonotonicMs() + GiveBackWriteMs, sequence::TakeModes);
}

void PosixTerminal::BuildGiveBack() {
    const TerminalAnswers& answers = AnswersHeard();
    if (answers.Changes == AnswersBuiltFrom) return;
    AnswersBuiltFrom = answers.Changes;
    std::string text = GiveBackFromAnswers(answers, Kind);
    int next = 1 - GiveBackShown;
    std::size_t size = std::min(text.size(), GiveBackRoom - 1);
    std::memcpy(GiveBackText[next], text.data(), size);
    GiveBackText[next][size] = '\0';
    GiveBackShown = next;
}

// --- Taking and giving back ---------------------------------------------------

bool PosixTerminal::Open(std::string& problem) {
    if (!isatty(InputFd) || !isatty(OutputFd) || tcgetattr(InputFd, &Original) != 0) {
        problem = "this program runs in a terminal; standard input and output must be one";
        return false;
    }
    TerminalKind kind = ReadTerminalKind(Overrides, TerminfoColours(std::getenv("TERM")));
    if (!kind.Problem.empty()) {
        problem = kind.Problem;
        return false;
    }
    StartPresenter(kind);
    Raw = RawModeOf(Original);
    return true;
}

// Started in the background (appgen &), the program is stopped here by the
// terminal until it is brought to the foreground, and then goes on.
bool PosixTerminal::Take(std::string& problem) {
    Handled = this;
    InstallSignalHandlers(TerminalActions{GiveBackOnSignal, TakeAgainOnSignal});
    BuildGiveBack();
    Taken = 1;
    if (!SetMode(Raw)) {
        int error = errno;
        Taken = 0;
        problem = std::string("the terminal refused raw mode: ") + std::strerror(error);
        return false;
    }
    ReadSize();
    AskStateAndTakeModes();
    ModesTaken = 1;
    return true;
}

void PosixTerminal::GiveBack(bool belowScreen) {
    if (!Taken) return;
    long long deadline = MonotonicMs() + GiveBackWriteMs;
    LeaveRawMode(deadline);
    Taken = 0;
    if (!belowScreen) return;
    // An end the applicant did not choose leaves the screen as it was, with
    // the shell's prompt below it rather than over it.
    char below[32];
    WriteBefore(deadline, std::string_view(below, BelowScreen(below, sizeof below)));
}

// Asks the terminal of its state, and takes the modes at once: the terminal
// answers in the order it was asked, so the modes it tells are those it had
// before. The answers are read with the keys, whenever they come. The Linux
// console answers none of these questions and would show some.
void PosixTerminal::AskStateAndTakeModes() {
    std::string out;
    if (!Kind.LinuxConsole) {
        out = sequence::StateQuestions;
        if (Kind.AsksTrueColour) {
            out += "\x1b[38;2;" + std::to_string(DirectColourProbe.Red) + ';' +
                   std::to_string(DirectColourProbe.Green) + ';' + std::to_string(DirectColourProbe.Blue) + 'm';
            out += sequence::ColoursQuestion;
        }
        out += sequence::AttributesQuestion;
        AwaitAnswers(true);
        AskedAtMs = NowMs();
    }
    out += sequence::TakeModes;
    Write(out, -1);
}

// --- Size ---------------------------------------------------------------------

void PosixTerminal::ReadSize() {
    int columns = Columns, rows = Rows;
    WindowSizeOf(OutputFd, columns, rows);
    SetSize(columns, rows);
}

// A resize, or a return from a stop: the whole screen again.
bool PosixTerminal::TakeRedraw(int& columns, int& rows) {
    if (TakeRedrawRequest()) ReadSize();
    return ByteLine::TakeRedraw(columns, rows);
}

// --- Input ----------------------------------------------------------------------

LineWait PosixTerminal::Wait(int timeoutMs, bool wantInput) { return WaitOnDescriptor(InputFd, timeoutMs, wantInput); }

long PosixTerminal::Read(std::uint8_t* bytes, std::size_t room) { return ReadSome(InputFd, bytes, room); }

// A terminal that has not answered long after the start will not.
void PosixTerminal::StopAwaitingAnswers() {
    if (NowMs() - AskedAtMs <= LateAnswersMs) return;
    if (!AnswersHeard().AttributesCame) AwaitAnswers(false);
    if (AnswersHeard().PositionRow == 0) AwaitPosition(false);
}

void PosixTerminal::AfterWait() {
    BuildGiveBack();
    TakeTrueColour();
    StopAwaitingAnswers();
}
