// The terminal beneath the stand-in PC.
#include "terminal/terminal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "door/door.h"
#include "terminal/delivery.h"
#include "terminal/idle.h"
#include "terminal/keydecode.h"
#include "pc/pc.h"
#include "terminal/presenter.h"
#include "terminal/sequences.h"
#include "posix/signals.h"
#include "posix/terminfo.h"
#include "terminal/termkind.h"

namespace {

// The modes of sequence::TakeModes, given back at the end: each as the
// terminal said it was at the start, or as a terminal has it by default
// where it said nothing. The modes turned off go first: turning off any of
// the three mouse tracking modes turns off whichever is on, so the one the
// terminal had must be turned on after. A frame cut short by a signal is
// ended first: its synchronized update closed (only then, since a terminal
// logs a close of nothing) and ASCII switched in.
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

// Each tone its bell, but tones that come much faster than frames (a flood
// of refused keys) a few bells a frame, not a megabyte of them.
constexpr int MostBellsAFrame = 8;
// Room for the sequence that gives the terminal back.
constexpr std::size_t GiveBackRoom = 256;

// The terminal's whole state, in one record, read and written through it by
// normal code and by the signal handlers alike; the flags the handlers
// change are sig_atomic_t.
struct PosixTerminalState {
    // Standard input and output, or the door's line (door/door.h).
    int InputFd = STDIN_FILENO;
    int OutputFd = STDOUT_FILENO;
    volatile sig_atomic_t Taken = 0;
    // The start-up modes are sent again only once they have been sent at
    // the start: the terminal is asked of its own modes before it.
    volatile sig_atomic_t ModesTaken = 0;
    // A frame's synchronized update is on its way out and not yet closed.
    volatile sig_atomic_t UpdateOpen = 0;
    termios Original{};
    termios Raw{};
    TerminalKind Kind;  // learned once, at the start
    PresenterState Presenter;
    int BellsPending = 0;  // rung since the last frame, sent with the next
    // The size as last learned; too small for the screen, the notice is
    // shown once instead of it.
    int Columns = MinimumTerminalColumns, Rows = MinimumTerminalRows;
    bool TooSmall = false;
    bool NoticeShown = false;
    bool DoorSizeTold = false;  // by NAWS
    std::chrono::steady_clock::time_point LastByte;  // read, for the decoder's deadline
    // The sequence that gives the terminal back, built from the answers in
    // normal code and read by the signal handlers: two copies, so that a
    // handler always finds a whole one.
    char GiveBack[2][GiveBackRoom]{};
    volatile sig_atomic_t GiveBackShown = 0;
    std::uint64_t AnswersBuiltFrom = ~std::uint64_t{0};  // the answers' change count it was built from
    std::chrono::steady_clock::time_point AskedAt;  // the terminal's state, for its late answers
};
PosixTerminalState Terminal;

// --- Output ---------------------------------------------------------------

// write() until everything is out; a closed terminal simply loses it. A
// terminal left non-blocking by whoever started the program is waited on
// until it takes more, as a blocking one would be.
void WriteToTerminal(const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(Terminal.OutputFd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{Terminal.OutputFd, POLLOUT, 0};
            if (poll(&writable, 1, -1) < 0 && errno != EINTR) return;
            continue;
        }
        if (n <= 0) return;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}


// --- Taking and giving back (all of it safe inside a signal handler) -----

// A terminal that stopped reading (a stalled link, a paused terminal) must
// not hold the program when it is given back or taken again: those writes
// wait this long at most, all told. When the terminal has taken nothing for
// the first half of it, what it has not read of the last frame is thrown
// away to make room; what still does not fit is lost, and the program goes
// on (or ends) regardless.
constexpr long long GiveBackWriteMs = 300;

long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes without ever blocking past the deadline: the descriptor is made
// non-blocking for the while (and put back as it was, since the shell
// shares it).
void WriteBefore(long long deadline, const char* bytes, std::size_t size) {
    int flags = fcntl(Terminal.OutputFd, F_GETFL);
    if (flags < 0 || fcntl(Terminal.OutputFd, F_SETFL, flags | O_NONBLOCK) != 0) return;
    long long throwAwayAt = deadline - GiveBackWriteMs / 2;
    bool staleThrownAway = false;
    while (size > 0) {
        ssize_t n = write(Terminal.OutputFd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            long long now = NowMs();
            if (now >= deadline) break;
            if (!staleThrownAway && now >= throwAwayAt) {
                tcflush(Terminal.OutputFd, TCOFLUSH);
                staleThrownAway = true;
                continue;
            }
            pollfd writable{Terminal.OutputFd, POLLOUT, 0};
            poll(&writable, 1, static_cast<int>((staleThrownAway ? deadline : throwAwayAt) - now));
            continue;
        }
        break;
    }
    fcntl(Terminal.OutputFd, F_SETFL, flags);
}

void WriteSequenceBefore(long long deadline, std::string_view bytes) {
    WriteBefore(deadline, bytes.data(), bytes.size());
}

// A frame cut short by a signal: its synchronized update closed.
void EndOpenUpdate(long long deadline) {
    if (Terminal.UpdateOpen) WriteSequenceBefore(deadline, sequence::EndUpdate);
    Terminal.UpdateOpen = 0;
}

// termios calls that a signal may interrupt (a stop and a continue, say)
// are made again.
bool SetTerminalMode(int when, const termios& mode) {
    while (tcsetattr(Terminal.InputFd, when, &mode) != 0)
        if (errno != EINTR) return false;
    return true;
}

// Keys typed ahead (while the program starts, or before a return from a
// stop has been noticed) are kept: raw mode is set at once, not flushed.
// Started in the background (appgen &), the program is stopped here by the
// terminal until it is brought to the foreground, and then goes on.
// A door's line is the board's: its modes are never set.
bool SetRawMode() { return !DoorChosen() && SetTerminalMode(TCSANOW, Terminal.Raw); }

// False when the terminal refused raw mode; the modes are then not sent.
bool EnterRawMode(long long deadline) {
    if (!SetRawMode()) return false;
    if (Terminal.ModesTaken) WriteSequenceBefore(deadline, sequence::TakeModes);
    return true;
}

// Typed-ahead keys go with the program; the terminal's output is not
// waited on, since it may never drain.
void LeaveRawMode(long long deadline) {
    EndOpenUpdate(deadline);
    WriteSequenceBefore(deadline, Terminal.GiveBack[Terminal.GiveBackShown]);
    if (DoorChosen()) return;
    tcflush(Terminal.InputFd, TCIFLUSH);
    SetTerminalMode(TCSANOW, Terminal.Original);
}

// --- The terminal's own state ----------------------------------------------

// The state the terminal told for a mode: 'h' set, 'l' reset, 0 not told.
char ToldState(const TerminalAnswers& answers, int mode) {
    for (std::size_t i = 0; i < answers.ModeCount; ++i) {
        if (answers.Modes[i].Mode != mode) continue;
        int state = answers.Modes[i].State;
        return state == 1 || state == 3 ? 'h' : state == 2 || state == 4 ? 'l' : 0;
    }
    return 0;
}

// What a door gives its caller's terminal back: only the colours and the
// cursor, for it changed nothing else.
std::string DoorGiveBack() { return std::string(sequence::ResetColours) + std::string(sequence::ShowCursor); }

// Builds the give-back sequence from what the terminal has told so far.
std::string GiveBackFromAnswers(const TerminalAnswers& answers) {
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
    else text += Terminal.Kind.LinuxConsole ? sequence::DefaultConsoleCursorShape : sequence::DefaultCursorShape;
    text += sequence::ShowCursor;
    return text;
}

void BuildGiveBack() {
    const TerminalAnswers& answers = AnswersHeard();
    if (answers.Changes == Terminal.AnswersBuiltFrom) return;
    Terminal.AnswersBuiltFrom = answers.Changes;
    std::string text = DoorChosen() ? DoorGiveBack() : GiveBackFromAnswers(answers);
    int next = 1 - Terminal.GiveBackShown;
    std::size_t size = std::min(text.size(), GiveBackRoom - 1);
    std::memcpy(Terminal.GiveBack[next], text.data(), size);
    Terminal.GiveBack[next][size] = '\0';
    Terminal.GiveBackShown = next;
}

// An end or a stop by signal leaves the screen as it was, with the shell's
// prompt (or its "Stopped" line) below it rather than over it. The colours
// are reset before the line feed, which would fill the new line with the
// current background.
void MoveBelowScreen(long long deadline) {
    EndOpenUpdate(deadline);
    WriteSequenceBefore(deadline, sequence::ResetColours);
    char text[32];
    int row = Terminal.Rows < PcScreenRows ? Terminal.Rows : PcScreenRows;
    int n = 0;
    text[n++] = '\x1b';
    text[n++] = '[';
    if (row >= 10) text[n++] = static_cast<char>('0' + row / 10);
    text[n++] = static_cast<char>('0' + row % 10);
    const char tail[] = ";1H\r\n";
    for (const char* t = tail; *t; ++t) text[n++] = *t;
    WriteBefore(deadline, text, static_cast<std::size_t>(n));
}

// --- Size -------------------------------------------------------------------

void SetTerminalSize(int columns, int rows) {
    Terminal.Columns = columns;
    Terminal.Rows = rows;
    Terminal.TooSmall = Terminal.Columns < MinimumTerminalColumns || Terminal.Rows < MinimumTerminalRows;
    Terminal.Presenter.TerminalColumns = Terminal.Columns;
    Terminal.Presenter.TerminalRows = Terminal.Rows;
    InvalidatePresenter(Terminal.Presenter);
    Terminal.NoticeShown = false;
}

void ReadTerminalSize() {
    winsize size{};
    if (ioctl(Terminal.OutputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
        SetTerminalSize(size.ws_col, size.ws_row);
    else
        SetTerminalSize(Terminal.Columns, Terminal.Rows);
}

void TakeSignalFlags() {
    if (TakeResizeRequest()) ReadTerminalSize();
}

// --- The door's input --------------------------------------------------------

// The caller's bytes as typed: the door's replies go back at once, and a
// size the caller's client tells is taken as a resize.
std::size_t TakeDoorInput(std::uint8_t* bytes, std::size_t size) {
    DoorLine& line = ChosenDoorLine();
    std::string replies;
    size = UnframeDoorInput(line, bytes, size, replies);
    if (!replies.empty()) WriteToTerminal(replies.data(), replies.size());
    // The answer to Are You There went over the screen: all of it again.
    if (line.Decoder.AnsweredAreYouThere) InvalidatePresenter(Terminal.Presenter);
    line.Decoder.AnsweredAreYouThere = false;
    int columns = 0, rows = 0;
    if (TakeToldSize(line, columns, rows)) {
        Terminal.DoorSizeTold = true;
        SetTerminalSize(columns, rows);
    }
    return size;
}

// --- Input ------------------------------------------------------------------

[[noreturn]] void TerminalClosed() {
    RemoveUnfinishedFile();
    if (Terminal.Taken) {
        LeaveRawMode(NowMs() + GiveBackWriteMs);
        Terminal.Taken = 0;
    }
    throw TerminalGone{};
}

// Keys typed while the screen cannot be seen would act blind.
KeptKeys KeptKeysNow() { return Terminal.TooSmall ? KeptKeys::None : KeptKeys::All; }

// The terminal is read only while the PC's own buffer has room: a flood of
// keys (a held key, a paste on a terminal without bracketed paste) waits in
// the terminal instead of being thrown away, and a key typed after it is
// still read. A sequence begun, or a bracketed paste, is read on, so that
// an Esc is never taken for a lone one and pasted text takes no room.
bool ReadingInput() { return KeyPairsWaiting() < BiosKeyBufferKeys || DecoderWaitLength() >= 0; }

int MillisecondsSince(std::chrono::steady_clock::time_point then) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - then).count());
}

// The decoder's deadline, counted from the last byte read.
bool DecoderDue() {
    int decoderWait = DecoderWaitLength();
    return decoderWait >= 0 && MillisecondsSince(Terminal.LastByte) >= decoderWait;
}

// The poll's wait: the caller's, cut to the decoder's deadline; none when
// held events were just released, since they are what the caller waits for.
int WaitLength(int timeoutMs, bool released) {
    int wait = released ? 0 : timeoutMs;
    int decoderWait = DecoderWaitLength();
    if (decoderWait >= 0) {
        int left = decoderWait - MillisecondsSince(Terminal.LastByte);
        if (left < 0) left = 0;
        if (wait < 0 || wait > left) wait = left;
    }
    return wait;
}

// What one poll found.
struct PollResult {
    bool Interrupted = false;  // by a signal: nothing to handle
    bool Readable = false;
    bool HungUp = false;
};

PollResult PollOnce(int waitMs) {
    int wake = SignalWakeDescriptor();
    short input = ReadingInput() ? POLLIN : 0;
    pollfd fds[2] = {{Terminal.InputFd, input, 0}, {wake, POLLIN, 0}};
    PollResult result;
    if (poll(fds, wake >= 0 ? 2 : 1, waitMs) < 0) {
        result.Interrupted = true;
        return result;
    }
    if (fds[1].revents & POLLIN) DrainSignalWakes();
    result.Readable = (fds[0].revents & POLLIN) != 0;
    result.HungUp = !result.Readable && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return result;
}

// A terminal that said it keeps 24-bit colour gets the PC's own colours
// from now on: the whole screen again.
void TakeColourAnswer() {
    if (!Terminal.Kind.AsksTrueColour || AnswersHeard().DirectColour != 1) return;
    Terminal.Kind.AsksTrueColour = false;
    Terminal.Kind.TrueColour = true;
    Terminal.Presenter.Kind = Terminal.Kind;
    InvalidatePresenter(Terminal.Presenter);
}

// Reads what the terminal has sent; false when nothing was there.
bool ReadTerminal() {
    std::uint8_t bytes[4096];
    ssize_t n = read(Terminal.InputFd, bytes, sizeof bytes);
    if (n == 0) TerminalClosed();
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) return false;
        TerminalClosed();
    }
    if (MillisecondsSince(Terminal.LastByte) >= LateTailWindowMs(EscWaitMs)) ForgetLateKeyTail();
    Terminal.LastByte = std::chrono::steady_clock::now();
    NoteInput();
    std::size_t size = static_cast<std::size_t>(n);
    if (DoorChosen()) size = TakeDoorInput(bytes, size);
    DeliverBytes(bytes, size, KeptKeysNow());
    BuildGiveBack();
    TakeColourAnswer();
    return true;
}

// Asks the terminal of its state, and takes the modes at once: the terminal
// answers in the order it was asked, so the modes it tells are those it had
// before. The answers are read with the keys, whenever they come. The Linux
// console answers none of these questions and would show some.
void AskTerminalStateAndTake() {
    std::string out;
    if (!Terminal.Kind.LinuxConsole) {
        out = sequence::StateQuestions;
        if (Terminal.Kind.AsksTrueColour) {
            out += "\x1b[38;2;" + std::to_string(DirectColourProbe.Red) + ';' +
                   std::to_string(DirectColourProbe.Green) + ';' + std::to_string(DirectColourProbe.Blue) + 'm';
            out += sequence::ColoursQuestion;
        }
        out += sequence::AttributesQuestion;
        AwaitAnswers(true);
        Terminal.AskedAt = std::chrono::steady_clock::now();
    }
    out += sequence::TakeModes;
    WriteToTerminal(out.data(), out.size());
}

// Reads until answered() or the wait is over: keys typed meanwhile are
// kept, answers are never keys.
void ReadUntilAnswered(bool (*answered)(), int waitMs) {
    Terminal.AskedAt = std::chrono::steady_clock::now();
    auto deadline = Terminal.AskedAt + std::chrono::milliseconds(waitMs);
    while (!answered()) {
        int left = -MillisecondsSince(deadline);
        if (left <= 0) return;
        pollfd input{Terminal.InputFd, POLLIN, 0};
        int ready = poll(&input, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        if (input.revents & POLLIN) ReadTerminal();
        else TerminalClosed();
    }
}

// A terminal that has not answered long after the start will not.
void StopAwaitingAnswers() {
    if (MillisecondsSince(Terminal.AskedAt) <= LateAnswersMs) return;
    if (!AnswersHeard().AttributesCame) AwaitAnswers(false);
    if (AnswersHeard().PositionRow == 0) AwaitPosition(false);
}

// Nothing came for the idle limit: the terminal is given back with the
// cursor below the screen, and main ends the session; an application not
// yet written stays unwritten.
[[noreturn]] void EndIdleSession() {
    RestoreTerminal();
    MoveBelowScreen(NowMs() + GiveBackWriteMs);
    throw IdleSessionEnded{IdleLimitSeconds()};
}

void HandlePollResult(const PollResult& result) {
    if (result.Interrupted) return;
    if (result.HungUp) TerminalClosed();
    bool got = result.Readable && ReadTerminal();
    if (!got && DecoderDue()) SettleDecoder(KeptKeysNow());
    StopAwaitingAnswers();
}

// --- The door's line -------------------------------------------------------

// The caller's size: as the client told it, else as the cursor's position
// answered, else the smallest the screen needs.
void LearnDoorSize() {
    if (Terminal.DoorSizeTold) return;
    const TerminalAnswers& answers = AnswersHeard();
    if (answers.PositionRow > 0) SetTerminalSize(answers.PositionColumn, answers.PositionRow);
    else SetTerminalSize(MinimumTerminalColumns, MinimumTerminalRows);
}

// A door learns the size once: a caller too small for the screen is told
// so and given back, and the door ends with the reason, since it may never
// hear of a larger one.
bool CallerFits(std::string& problem) {
    if (!Terminal.TooSmall) return true;
    FlushScreen();
    LeaveRawMode(NowMs() + GiveBackWriteMs);
    Terminal.Taken = 0;
    problem = "the caller's screen is " + std::to_string(Terminal.Columns) + " x " + std::to_string(Terminal.Rows) +
              ", smaller than " + std::to_string(MinimumTerminalColumns) + " x " +
              std::to_string(MinimumTerminalRows);
    return false;
}

void BuildRawMode() {
    Terminal.Raw = Terminal.Original;
    Terminal.Raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | IXOFF | INLCR | IGNCR);
    Terminal.Raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    Terminal.Raw.c_cflag |= CS8;
    // Signals off: Ctrl-C, Ctrl-Z and Ctrl-\ arrive as keys, as on the PC.
    Terminal.Raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    Terminal.Raw.c_cc[VMIN] = 1;
    Terminal.Raw.c_cc[VTIME] = 0;
}

// For the signal handlers: give the terminal back with the cursor put
// below the screen, so that the shell's prompt does not land on it
// (ending: for good), and take it again after a stop.
void GiveTerminalBackFromSignal(bool ending) {
    if (!Terminal.Taken) return;
    long long deadline = NowMs() + GiveBackWriteMs;
    MoveBelowScreen(deadline);
    if (ending) Terminal.Taken = 0;
    LeaveRawMode(deadline);
}

void TakeTerminalAgainFromSignal() {
    if (Terminal.Taken) EnterRawMode(NowMs() + GiveBackWriteMs);
}

// The door on its line: no terminal modes, no questions but the size's.
bool StartDoorTerminal(const PcConfig& machine, std::string& problem) {
    const DoorLine& line = ChosenDoorLine();
    Terminal.InputFd = line.InputFd;
    Terminal.OutputFd = line.OutputFd;
    Terminal.Kind = DoorTerminalKind();
    // A caller gone is a hang-up, seen by the next read, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    StartPc(machine);
    ResetPresenter(Terminal.Presenter, MinimumTerminalColumns, MinimumTerminalRows, Terminal.Kind);
    ResetDelivery(Terminal.Kind.Characters);
    InstallSignalHandlers(TerminalActions{GiveTerminalBackFromSignal, TakeTerminalAgainFromSignal});
    BuildGiveBack();
    Terminal.Taken = 1;
    std::string opening = DoorOpening();
    WriteToTerminal(opening.data(), opening.size());
    AwaitPosition(true);
    ReadUntilAnswered([] { return Terminal.DoorSizeTold || AnswersHeard().PositionRow > 0; }, DoorSizeWaitMs);
    LearnDoorSize();
    return CallerFits(problem);
}

}  // namespace

bool StartTerminal(const PcConfig& machine, const TerminalOverrides& overrides, std::string& problem) {
    if (DoorChosen()) return StartDoorTerminal(machine, problem);
    if (!isatty(Terminal.InputFd) || !isatty(Terminal.OutputFd) ||
        tcgetattr(Terminal.InputFd, &Terminal.Original) != 0) {
        problem = "this program runs in a terminal; standard input and output must be one";
        return false;
    }
    Terminal.Kind = ReadTerminalKind(overrides, TerminfoColours(std::getenv("TERM")));
    if (!Terminal.Kind.Problem.empty()) {
        problem = Terminal.Kind.Problem;
        return false;
    }
    StartPc(machine);
    ResetPresenter(Terminal.Presenter, MinimumTerminalColumns, MinimumTerminalRows, Terminal.Kind);
    ResetDelivery(Terminal.Kind.Characters);
    BuildRawMode();
    InstallSignalHandlers(TerminalActions{GiveTerminalBackFromSignal, TakeTerminalAgainFromSignal});
    BuildGiveBack();
    Terminal.Taken = 1;
    if (!SetRawMode()) {
        int error = errno;
        Terminal.Taken = 0;
        problem = std::string("the terminal refused raw mode: ") + std::strerror(error);
        return false;
    }
    ReadTerminalSize();
    AskTerminalStateAndTake();
    Terminal.ModesTaken = 1;
    return true;
}

void RestoreTerminal() {
    if (!Terminal.Taken) return;
    FlushScreen();
    LeaveRawMode(NowMs() + GiveBackWriteMs);
    Terminal.Taken = 0;
}

void FlushScreen() {
    if (!Terminal.Taken) return;
    TakeSignalFlags();
    std::string out;
    out.assign(static_cast<std::size_t>(Terminal.BellsPending), '\a');
    Terminal.BellsPending = 0;
    if (Terminal.TooSmall) {
        if (!Terminal.NoticeShown) out += TooSmallNotice(Terminal.Columns, Terminal.Rows);
        Terminal.NoticeShown = true;
    } else {
        out += RenderFrame(Terminal.Presenter, DisplayedFrame());
    }
    if (DoorChosen()) out = FrameDoorOutput(ChosenDoorLine(), std::move(out));
    if (out.empty()) return;
    if (out.find(sequence::BeginUpdate) != std::string::npos) Terminal.UpdateOpen = 1;
    WriteToTerminal(out.data(), out.size());
    Terminal.UpdateOpen = 0;
}

void WaitForInput(int timeoutMs) {
    TakeSignalFlags();
    bool released = ReleaseHeldEvents(KeptKeysNow());
    FlushScreen();
    HandlePollResult(PollOnce(WaitLength(IdleWaitLength(timeoutMs), released)));
    TakeSignalFlags();
    if (IdleLimitReached()) EndIdleSession();
}

namespace {

void WaitUntil(std::chrono::steady_clock::time_point deadline, bool endOnInput) {
    for (;;) {
        if (endOnInput && !KeyBufferEmpty()) return;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        WaitForInput(static_cast<int>(left.count()));
    }
}

}  // namespace

void WaitForInputFor(unsigned milliseconds) {
    WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds), false);
}

void WaitForInputAtMost(unsigned milliseconds) {
    WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds), true);
}

void RingBell() {
    if (Terminal.BellsPending < MostBellsAFrame) ++Terminal.BellsPending;
}
