// The door: the program run by a bulletin board for one of its callers, on
// the caller's connection (standard input and output, or the socket a
// DOOR32.SYS names) instead of a terminal of its own. What the board's
// command line and drop file say is read here before anything is sent; the
// terminal session then runs on the door's line.
#pragma once

#include <cstddef>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <termios.h>

#include "door/dropfile.h"
#include "door/telnet.h"
#include "terminal/byteline.h"
#include "terminal/termkind.h"

// What the command line chose: --door[=DROPFILE] and --no-telnet.
struct DoorChoice {
    bool On = false;
    std::optional<std::string> DropFilePath;
    bool Telnet = true;  // telnet framing where the line is a socket
};

// Reads and checks the drop file the choice names (none: an empty record
// and true); false with the line for standard error ("FILE: line N ...").
bool ReadChosenDropFile(const DoorChoice& choice, DropFile& drop, std::string& error);

// The caller's time left on the board in seconds, as the drop file tells
// it in minutes (none: no limit).
std::optional<unsigned> SecondsLeft(std::optional<int> minutesLeft);

// How long a caller's terminal is waited on for the position's answer.
constexpr int DoorSizeWaitMs = 1000;
// How long the answer to Are You There stays on the caller's screen.
constexpr int AreYouThereShownMs = 2000;

// How long an Esc waits for the rest of its sequence on the door's line:
// twice the round trip the size question measured (negative: none was),
// so that a key a client sends cut after its Esc, the rest an
// acknowledgement's round trip later, is still that key; within
// DoorEscWaitLeastMs and DoorEscWaitMostMs on a network, and at least the
// terminal's own EscWaitMs on a local terminal, whose keys come whole.
constexpr int DoorEscWaitLeastMs = 500, DoorEscWaitMostMs = 2000;
int DoorEscWaitMs(long long roundTripMs, bool localTerminal);

// The door's line of the terminal session: the caller's connection the drop
// file names (else standard input and output), in telnet framing where it
// is a socket; the terminal taken as the board world's own (code page 437
// and the sixteen colours) unless the command line says otherwise. Its
// modes are the board's: none is sent, and only the colours and the cursor
// are given back; a line that is a terminal (a local start) is taken in
// raw mode and given back in the modes it had. The caller's size is asked
// once, at the start.
class DoorTerminal final : public ByteLine {
public:
    DoorTerminal(const DoorChoice& choice, const DropFile& drop, const TerminalOverrides& overrides);

    // A caller whose terminal shows no ANSI, as the drop file says, cannot
    // see the screens: the caller is told so in one line, standard error
    // why, and main ends the door with status 1.
    void TurnAwayWithoutAnsi();

    bool Open(std::string& problem) override;
    bool Take(std::string& problem) override;
    void GiveBack(bool belowScreen) override;
    bool TakeRedraw(int& columns, int& rows) override;
    LineWait Wait(int timeoutMs, bool wantInput) override;
    long Read(std::uint8_t* bytes, std::size_t room) override;
    int EscWaitMs() const override { return EscWait; }
    void Show(const ScreenFrame& frame, int bells) override;

    // For the signal handlers, each safe inside one: the caller's terminal
    // given back (ending: for good, with the cursor below the screen; else
    // for a stop, its modes only), and taken again after a stop.
    void GiveBackFromSignal(bool ending);
    void TakeAgainFromSignal();

private:
    bool Write(std::string_view bytes, int timeoutMs) override;
    // Writes as it is, unframed: the telnet negotiation, and what a signal sends.
    bool WriteUnframed(std::string_view bytes, long long deadlineMs);
    void GiveBackColoursAndCursor(long long deadlineMs);
    void AskSize();
    bool CallerFits(std::string& problem);
    void GiveBackModes();

    int InputFd = 0, OutputFd = 1;
    bool Framed = false;  // telnet framing is on
    TelnetDecoder Decoder;
    bool SizeTold = false;  // by NAWS
    int EscWait = ::EscWaitMs;
    // The answer to Are You There is left for the caller to read until then
    // (NowMs), or until the caller's next byte, before the screen it went
    // over is drawn again.
    long long AnswerShownUntilMs = 0;
    // The line is a terminal: the modes it had, given back, and its raw mode.
    bool OnTerminal = false;
    termios Found{}, Raw{};
    volatile sig_atomic_t Taken = 0;
};

// What the signal handlers do to the door last taken (TerminalActions):
// give it back and take it again, safe inside a handler.
void GiveDoorBackOnSignal(bool ending);
void TakeDoorAgainOnSignal();
