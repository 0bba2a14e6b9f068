// The terminal beneath the stand-in PC.
#include "platform/terminal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <deque>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/keydecode.h"
#include "platform/presenter.h"
#include "platform/signals.h"
#include "platform/termkind.h"

namespace {

constexpr int InputFd = STDIN_FILENO;
constexpr int OutputFd = STDOUT_FILENO;
constexpr int MinimumColumns = 80, MinimumRows = 24;
// A headless test that keeps waiting with nothing left to read has run out
// of the keys it gave; after this many empty waits it is stopped.
constexpr int HeadlessStarvedLimit = 20000;

// Modes taken at start and given back at the end. Mouse any-motion tracking
// comes last, since tmux keeps only the last mouse mode it was given.
constexpr char TakeSequence[] =
    "\x1b[?7l"                  // no auto-wrap: the last cell never scrolls
    "\x1b[?2004h"               // bracketed paste
    "\x1b[?1036h\x1b[?1039h"    // Meta and Alt send Esc-prefixed keys
    "\x1b[?1006h\x1b[?1003h";   // SGR mouse reports, any motion
constexpr char GiveBackSequence[] =
    "\x1b[?2026l"
    "\x1b(B"                    // ASCII, should a frame in line drawing be cut short
    "\x1b[?1003l\x1b[?1006l"
    "\x1b[?2004l"
    "\x1b[?1036l\x1b[?1039l"
    "\x1b[?7h"
    "\x1b[0m";
constexpr char DefaultCursorShape[] = "\x1b[0 q";
constexpr char DefaultLinuxCursorShape[] = "\x1b[?0c";
constexpr char ShowCursor[] = "\x1b[?25h";

bool HeadlessMode = false;
int HeadlessStarved = 0;

volatile sig_atomic_t Taken = 0;
termios Original;
termios Raw;
TerminalKind Kind;  // learned once, at the start
PresenterState Presenter;
KeyDecoder Decoder;
std::string PendingOutput;  // bells, sent with the next frame
int TerminalColumns = 80, TerminalRows = 24;
bool TooSmall = false;
bool NoticeShown = false;

bool PointerKnown = false;
int PointerColumn = 0, PointerRow = 0;

std::uint64_t Bells = 0;
std::uint64_t Paused = 0;
std::chrono::steady_clock::time_point LastByte;

// --- Output ---------------------------------------------------------------

// write() until everything is out; a closed terminal simply loses it.
void WriteAll(const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(OutputFd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

void WriteText(const char* text) { WriteAll(text, std::strlen(text)); }

// --- Taking and giving back (all of it safe inside a signal handler) -----

void EnterRawMode() {
    tcsetattr(InputFd, TCSAFLUSH, &Raw);
    WriteText(TakeSequence);
}

void LeaveRawMode() {
    WriteText(GiveBackSequence);
    WriteText(Kind.LinuxConsole ? DefaultLinuxCursorShape : DefaultCursorShape);
    WriteText(ShowCursor);
    tcsetattr(InputFd, TCSAFLUSH, &Original);
}

// An end by signal leaves the screen as it was, with the shell's prompt
// below it rather than over it.
void MoveBelowScreen() {
    char text[32];
    int row = TerminalRows < 25 ? TerminalRows : 25;
    int n = 0;
    text[n++] = '\x1b';
    text[n++] = '[';
    if (row >= 10) text[n++] = static_cast<char>('0' + row / 10);
    text[n++] = static_cast<char>('0' + row % 10);
    const char tail[] = ";1H\r\n";
    for (const char* t = tail; *t; ++t) text[n++] = *t;
    WriteAll(text, static_cast<std::size_t>(n));
}

// --- Size -------------------------------------------------------------------

void ReadTerminalSize() {
    winsize size{};
    if (ioctl(OutputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        TerminalColumns = size.ws_col;
        TerminalRows = size.ws_row;
    }
    TooSmall = TerminalColumns < MinimumColumns || TerminalRows < MinimumRows;
    Presenter.TerminalColumns = TerminalColumns;
    Presenter.TerminalRows = TerminalRows;
    InvalidatePresenter(Presenter);
    NoticeShown = false;
}

void TakeSignalFlags() {
    if (TakeResizeRequest()) ReadTerminalSize();
}

// --- Input ------------------------------------------------------------------

[[noreturn]] void TerminalClosed() {
    RemoveUnfinishedFile();
    if (Taken) {
        LeaveRawMode();
        Taken = 0;
    }
    std::_Exit(1);
}

void DeliverMouse(const DecodedEvent& event) {
    if (PointerKnown) MouseMovedBy(event.Column - PointerColumn, event.Row - PointerRow);
    PointerKnown = true;
    PointerColumn = event.Column;
    PointerRow = event.Row;
    if (event.Motion || event.Wheel) return;
    if (event.Button == 0) MouseButton(0, event.Pressed);
    else if (event.Button == 2) MouseButton(1, event.Pressed);
    else if (event.Button == 3 && !event.Pressed) {
        // A legacy report of "a button was released" names no button.
        MouseButton(0, false);
        MouseButton(1, false);
    }
}

// Events are applied in the order they were sent: a mouse event that came
// after a key still waiting in the keyboard buffer is held until that key has
// been read, as it would have happened after it.
constexpr std::size_t MaxHeldEvents = 4096;
std::deque<DecodedEvent> Held;

// A key typed while the keys of earlier reads already fill the PC's own
// buffer is lost, as on the PC: so a key held down over a field that refuses
// it with a tone leaves no long queue of tones behind. What comes in one read
// (a paste, on a terminal without bracketed paste too) arrives whole.
bool TypedKeysLost = false;

void Apply(const DecodedEvent& event) {
    if (event.Type == DecodedEvent::Key) {
        // Keys typed while the screen cannot be seen would act blind.
        bool lost = TooSmall || (TypedKeysLost && !event.Pasted);
        if (!lost) PushKeyPair(KeyPair{event.Char, event.Scan});
    } else if (event.Type == DecodedEvent::Mouse) {
        DeliverMouse(event);
    }
}

bool MustWait(const DecodedEvent& event) { return event.Type == DecodedEvent::Mouse && KeyPairWaiting(); }

void ReleaseHeldEvents() {
    while (!Held.empty() && !MustWait(Held.front())) {
        Apply(Held.front());
        Held.pop_front();
    }
}

void Deliver(const DecodedEvent* events, int count) {
    for (int i = 0; i < count; ++i) {
        ReleaseHeldEvents();
        if (Held.empty() && !MustWait(events[i])) Apply(events[i]);
        else if (Held.size() < MaxHeldEvents) Held.push_back(events[i]);
    }
}

void DecodeBytes(const std::uint8_t* bytes, std::size_t size) {
    DecodedEvent events[2];
    for (std::size_t i = 0; i < size; ++i) Deliver(events, DecodeByte(Decoder, bytes[i], events));
}

void SettleEscape() {
    DecodedEvent events[2];
    Deliver(events, DecodeTimeout(Decoder, events));
}

int MillisecondsSince(std::chrono::steady_clock::time_point then) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - then).count());
}

// Reads what the terminal has sent; false when nothing was there.
bool ReadTerminal() {
    std::uint8_t bytes[4096];
    ssize_t n = read(InputFd, bytes, sizeof bytes);
    if (n == 0) TerminalClosed();
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) return false;
        TerminalClosed();
    }
    LastByte = std::chrono::steady_clock::now();
    TypedKeysLost = KeyPairsWaiting() >= BiosKeyBufferKeys;
    DecodeBytes(bytes, static_cast<std::size_t>(n));
    TypedKeysLost = false;
    return true;
}

void WaitHeadless() {
    ReleaseHeldEvents();
    if (DecoderWaiting(Decoder)) SettleEscape();
    if (KeyPairWaiting()) {
        HeadlessStarved = 0;
        return;
    }
    if (++HeadlessStarved > HeadlessStarvedLimit) {
        std::fputs("headless PC: the program waits for input that the test never gave\n", stderr);
        std::abort();
    }
}

void BuildRawMode() {
    Raw = Original;
    Raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | IXOFF | INLCR | IGNCR);
    Raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    Raw.c_cflag |= CS8;
    // Signals off: Ctrl-C, Ctrl-Z and Ctrl-\ arrive as keys, as on the PC.
    Raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    Raw.c_cc[VMIN] = 1;
    Raw.c_cc[VTIME] = 0;
}

}  // namespace

void UseHeadlessPc(const PcConfig& config) {
    HeadlessMode = true;
    HeadlessStarved = 0;
    ResetDecoder(Decoder);
    Held.clear();
    StartPc(config);
}

bool Headless() { return HeadlessMode; }

void StartTerminal() {
    if (!isatty(InputFd) || !isatty(OutputFd) || tcgetattr(InputFd, &Original) != 0) {
        std::fputs("appgen: this program runs in a terminal; standard input and output must be one\n", stderr);
        std::exit(1);
    }
    Kind = ReadTerminalKind();
    if (!Kind.Problem.empty()) {
        std::fprintf(stderr, "appgen: %s\n", Kind.Problem.c_str());
        std::exit(1);
    }
    StartPc(PcConfig{});
    ResetPresenter(Presenter, 80, 24, Kind);
    Decoder.Characters = Kind.Characters;
    ResetDecoder(Decoder);
    BuildRawMode();
    InstallSignalHandlers();
    Taken = 1;
    EnterRawMode();
    ReadTerminalSize();
}

void RestoreTerminal() {
    if (HeadlessMode || !Taken) return;
    FlushScreen();
    LeaveRawMode();
    Taken = 0;
}

void FlushScreen() {
    if (HeadlessMode || !Taken) return;
    TakeSignalFlags();
    std::string out;
    out.swap(PendingOutput);
    if (TooSmall) {
        if (!NoticeShown) out += TooSmallNotice(TerminalColumns, TerminalRows);
        NoticeShown = true;
    } else {
        const HardwareCursor& cursor = Cursor();
        ScreenFrame frame;
        frame.Cells = DisplayedCells();
        frame.CursorColumn = cursor.Column;
        frame.CursorRow = cursor.Row;
        frame.CursorVisible = (cursor.StartLine & 0x20) == 0;
        frame.CursorBlock = cursor.StartLine < CellHeight() / 2;
        out += RenderFrame(Presenter, frame);
    }
    if (!out.empty()) WriteAll(out.data(), out.size());
}

void WaitForInput(int timeoutMs) {
    if (HeadlessMode) {
        WaitHeadless();
        return;
    }
    TakeSignalFlags();
    std::size_t heldBefore = Held.size();
    ReleaseHeldEvents();
    FlushScreen();
    // Events just released are what the caller waits for: no blocking then.
    int wait = Held.size() < heldBefore ? 0 : timeoutMs;
    int decoderWait = DecoderWaitMs(Decoder);
    if (decoderWait >= 0) {
        int left = decoderWait - MillisecondsSince(LastByte);
        if (left < 0) left = 0;
        if (wait < 0 || wait > left) wait = left;
    }
    int wake = SignalWakeDescriptor();
    pollfd fds[2] = {{InputFd, POLLIN, 0}, {wake, POLLIN, 0}};
    int ready = poll(fds, wake >= 0 ? 2 : 1, wait);
    if (ready < 0) {
        TakeSignalFlags();
        return;
    }
    if (fds[1].revents & POLLIN) DrainSignalWakes();
    bool got = false;
    if (fds[0].revents & POLLIN) got = ReadTerminal();
    else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) TerminalClosed();
    if (!got && DecoderWaiting(Decoder) && MillisecondsSince(LastByte) >= DecoderWaitMs(Decoder)) SettleEscape();
    TakeSignalFlags();
}

void WaitForInputFor(unsigned milliseconds) {
    if (HeadlessMode) {
        Paused += milliseconds;
        WaitHeadless();
        HeadlessStarved = 0;
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        WaitForInput(static_cast<int>(left.count()));
    }
}

std::uint64_t PausedMilliseconds() { return Paused; }

void FeedTerminalInput(std::string_view bytes) {
    DecodeBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (HeadlessMode && DecoderWaiting(Decoder)) SettleEscape();
}

void RingBell() {
    ++Bells;
    if (!HeadlessMode) PendingOutput += '\a';
}

std::uint64_t BellsRung() { return Bells; }

void GiveTerminalBackFromSignal(bool ending) {
    if (!Taken) return;
    if (ending) {
        MoveBelowScreen();
        Taken = 0;
    }
    LeaveRawMode();
}

void TakeTerminalAgainFromSignal() {
    if (Taken) EnterRawMode();
}
