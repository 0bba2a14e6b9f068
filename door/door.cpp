// The door's choice, its drop file and its line.
#include "door/door.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "support/descriptors.h"
#include "support/wakeups.h"
#include "terminal/delivery.h"
#include "terminal/sequences.h"
#include "terminal/terminal.h"

namespace {

DoorTerminal* Handled = nullptr;

bool IsSocket(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

TerminalKind BoardKind(const TerminalOverrides& overrides) {
    TerminalKind kind;
    kind.BoardTerminal = true;
    kind.Characters = overrides.Characters.value_or(Charset::Cp437);
    kind.TrueColour = overrides.TrueColour.value_or(false);
    return kind;
}

}  // namespace

bool ReadChosenDropFile(const DoorChoice& choice, DropFile& drop, std::string& error) {
    drop = DropFile{};
    if (!choice.DropFilePath) return true;
    const std::string& path = *choice.DropFilePath;
    if (!LoadDropFile(path, drop, error)) return false;
    if (drop.Handle && fcntl(*drop.Handle, F_GETFD) < 0) {
        error = path + ": line 2 (the connection's handle) names " + std::to_string(*drop.Handle) +
                ", which is not open";
        return false;
    }
    return true;
}

std::optional<unsigned> SecondsLeft(std::optional<int> minutesLeft) {
    if (!minutesLeft || *minutesLeft < 0) return std::nullopt;
    constexpr unsigned long long SecondsAMinute = 60;
    unsigned long long seconds = static_cast<unsigned long long>(*minutesLeft) * SecondsAMinute;
    return static_cast<unsigned>(std::min<unsigned long long>(seconds, std::numeric_limits<unsigned>::max()));
}

int DoorEscWaitMs(long long roundTripMs, bool localTerminal) {
    int least = localTerminal ? ::EscWaitMs : DoorEscWaitLeastMs;
    if (roundTripMs < 0) return least;
    return static_cast<int>(std::clamp<long long>(2 * roundTripMs, least, DoorEscWaitMostMs));
}

DoorTerminal::DoorTerminal(const DoorChoice& choice, const DropFile& drop, const TerminalOverrides& overrides) {
    if (drop.Handle) InputFd = OutputFd = *drop.Handle;
    Framed = choice.Telnet && IsSocket(InputFd);
    OnTerminal = isatty(InputFd) && tcgetattr(InputFd, &Found) == 0;
    Raw = RawModeOf(Found);
    StartPresenter(BoardKind(overrides));
    // A caller gone is a hang-up, seen by the next read, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
}

void DoorTerminal::TurnAwayWithoutAnsi() {
    Write("Sorry: this door needs a terminal that shows ANSI graphics.\r\n", static_cast<int>(GiveBackWriteMs));
    std::fputs("appgen: the drop file says the caller's terminal shows no ANSI\n", stderr);
}

// --- Output ---------------------------------------------------------------

bool DoorTerminal::Write(std::string_view bytes, int timeoutMs) {
    long long deadline = timeoutMs >= 0 ? MonotonicMs() + timeoutMs : -1;
    if (!Framed) return WriteUnframed(bytes, deadline);
    std::string framed = FrameForTelnet(bytes, Decoder.Ours[Telnet::Binary] == OptionState::On);
    return WriteUnframed(framed, deadline);
}

bool DoorTerminal::WriteUnframed(std::string_view bytes, long long deadlineMs) {
    WriteLimits limits;
    limits.DeadlineMs = deadlineMs;
    return WriteAll(OutputFd, bytes.data(), bytes.size(), limits);
}

// --- Taking and giving back -----------------------------------------------

// The drop file was read and checked before: nothing is left to check.
bool DoorTerminal::Open(std::string&) { return true; }

// No terminal modes, no questions but the size's: the telnet negotiation
// where the line is framed, then the cursor sent as far as it goes and its
// position asked. A terminal's keys come one by one, unechoed, in its raw
// mode, as the full-screen program takes them.
bool DoorTerminal::Take(std::string& problem) {
    Handled = this;
    if (OnTerminal && !SetTerminalMode(InputFd, Raw)) {
        problem = std::string("the terminal refused raw mode: ") + std::strerror(errno);
        return false;
    }
    Taken = 1;
    std::string opening;
    if (Framed) opening = OpenTelnet(Decoder);
    WriteUnframed(opening + std::string(sequence::SizeQuestion), -1);
    AskSize();
    return CallerFits(problem);
}

// Keys typed ahead go with the door: the shell must not run them.
void DoorTerminal::GiveBackModes() {
    if (!OnTerminal) return;
    tcflush(InputFd, TCIFLUSH);
    SetTerminalMode(InputFd, Found);
}

// What a door gives its caller's terminal back: only the colours and the
// cursor, for it changed nothing else.
void DoorTerminal::GiveBackColoursAndCursor(long long deadlineMs) {
    WriteUnframed(sequence::ResetColours, deadlineMs);
    WriteUnframed(sequence::ShowCursor, deadlineMs);
}

void DoorTerminal::GiveBack(bool belowScreen) {
    if (!Taken) return;
    long long deadline = MonotonicMs() + GiveBackWriteMs;
    GiveBackColoursAndCursor(deadline);
    Taken = 0;
    if (belowScreen) {
        char below[32];
        WriteUnframed(std::string_view(below, BelowScreen(below, sizeof below)), deadline);
    }
    GiveBackModes();
}

void DoorTerminal::GiveBackFromSignal(bool ending) {
    if (!Taken) return;
    if (!ending) {
        GiveBackModes();
        return;
    }
    long long deadline = MonotonicMs() + GiveBackWriteMs;
    if (UpdateOpen) WriteUnframed(sequence::EndUpdate, deadline);
    UpdateOpen = 0;
    char below[32];
    WriteUnframed(std::string_view(below, BelowScreen(below, sizeof below)), deadline);
    GiveBackColoursAndCursor(deadline);
    Taken = 0;
    GiveBackModes();
}

// Keys typed ahead (before a return from a stop has been noticed) are kept.
void DoorTerminal::TakeAgainFromSignal() {
    if (Taken && OnTerminal) SetTerminalMode(InputFd, Raw);
}

void GiveDoorBackOnSignal(bool ending) {
    if (Handled) Handled->GiveBackFromSignal(ending);
}

void TakeDoorAgainOnSignal() {
    if (Handled) Handled->TakeAgainFromSignal();
}

// --- The caller's size ----------------------------------------------------

// Reads until the caller's size is known or the wait is over: keys typed
// meanwhile are kept, answers are never keys. A caller who hangs up here
// ends the door as anywhere else.
// The time the answer took is the line's round trip, from which its Esc
// wait is set.
void DoorTerminal::AskSize() {
    AwaitPosition(true);
    long long asked = NowMs();
    long long deadline = asked + DoorSizeWaitMs;
    long long roundTrip = -1;
    while (!SizeTold && AnswersHeard().PositionRow == 0) {
        long long left = deadline - NowMs();
        if (left <= 0) break;
        LineWait found = Wait(static_cast<int>(left), true);
        if (found == LineWait::Nothing) continue;
        std::uint8_t bytes[4096];
        long n = found == LineWait::Gone ? -1 : Read(bytes, sizeof bytes);
        if (n < 0) {
            GiveBack(false);
            throw TerminalGone{};
        }
        DeliverBytes(bytes, static_cast<std::size_t>(n), KeptKeys::All);
        if (SizeTold || AnswersHeard().PositionRow > 0) roundTrip = NowMs() - asked;
    }
    EscWait = DoorEscWaitMs(roundTrip, OnTerminal);
    // As the client told it, else as the cursor's position answered, else
    // the smallest the screen needs.
    const TerminalAnswers& answers = AnswersHeard();
    if (!SizeTold && answers.PositionRow > 0) SetSize(answers.PositionColumn, answers.PositionRow);
    else if (!SizeTold) SetSize(MinimumTerminalColumns, MinimumTerminalRows);
}

// A door learns the size once: a caller too small for the screen is told
// so and given back, and the door ends with the reason, since it may never
// hear of a larger one.
bool DoorTerminal::CallerFits(std::string& problem) {
    if (Columns >= MinimumTerminalColumns && Rows >= MinimumTerminalRows) return true;
    ShowTooSmall(Columns, Rows, 0, false);
    GiveBack(false);
    problem = "the caller's screen is " + std::to_string(Columns) + " x " + std::to_string(Rows) +
              ", smaller than " + std::to_string(MinimumTerminalColumns) + " x " +
              std::to_string(MinimumTerminalRows);
    return false;
}

// --- Input ----------------------------------------------------------------

// While the answer to Are You There is shown, only the bells go out.
void DoorTerminal::Show(const ScreenFrame& frame, int bells) {
    if (NowMs() >= AnswerShownUntilMs) ByteLine::Show(frame, bells);
    else if (bells > 0) Write(std::string(static_cast<std::size_t>(bells), '\a'), GiveBackWriteMs);
}

// Until the answer to Are You There has been shown its while, at most.
LineWait DoorTerminal::Wait(int timeoutMs, bool wantInput) {
    long long shownFor = AnswerShownUntilMs - NowMs();
    if (shownFor > 0 && (timeoutMs < 0 || timeoutMs > shownFor)) timeoutMs = static_cast<int>(shownFor);
    return WaitOnDescriptor(InputFd, timeoutMs, wantInput);
}

// A resize, or a return from a stop: the whole screen again, at the size of
// the terminal the door runs on where it is one (a board that runs its
// doors on a pseudo-terminal), else at the size the caller told.
bool DoorTerminal::TakeRedraw(int& columns, int& rows) {
    if (TakeRedrawRequest()) {
        int newColumns = Columns, newRows = Rows;
        if (!SizeTold) WindowSizeOf(OutputFd, newColumns, newRows);
        SetSize(newColumns, newRows);
    }
    return ByteLine::TakeRedraw(columns, rows);
}

// The caller's bytes as typed: the door's replies go back at once, and a
// size the caller's client tells is taken as a resize.
long DoorTerminal::Read(std::uint8_t* bytes, std::size_t room) {
    long n = ReadSome(InputFd, bytes, room);
    if (n > 0) AnswerShownUntilMs = 0;
    if (n <= 0 || !Framed) return n;
    auto size = static_cast<std::size_t>(n);
    std::string replies;
    // Unframing never makes more bytes than it reads, so it may write in place.
    size = UnframeTelnet(Decoder, bytes, size, bytes, replies);
    if (!replies.empty()) WriteUnframed(replies, MonotonicMs() + GiveBackWriteMs);
    // The answer to Are You There went over the screen: all of it again,
    // once the caller has had the time to read it.
    if (Decoder.AnsweredAreYouThere) {
        InvalidatePresenter(Presenter);
        AnswerShownUntilMs = NowMs() + AreYouThereShownMs;
    }
    Decoder.AnsweredAreYouThere = false;
    if (Decoder.SizeChanged) {
        Decoder.SizeChanged = false;
        SizeTold = true;
        SetSize(Decoder.Columns, Decoder.Rows);
    }
    return static_cast<long>(size);
}
