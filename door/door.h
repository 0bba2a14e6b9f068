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

// The idle limit (seconds, 0 none) within the caller's minutes left on the
// board, which a drop file tells (none: no limit).
unsigned IdleLimitWithinTimeLeft(unsigned idleSeconds, std::optional<int> minutesLeft);

// How long a caller's terminal is waited on for the position's answer.
constexpr int DoorSizeWaitMs = 1000;

// The door's line of the terminal session: the caller's connection the drop
// file names (else standard input and output), in telnet framing where it
// is a socket; the terminal taken as the board world's own (code page 437
// and the sixteen colours) unless the command line says otherwise. Its
// modes are the board's: none is set, and only the colours and the cursor
// are given back. The caller's size is asked once, at the start.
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

    // For the signal handlers, safe inside one: the caller's terminal given
    // back with the cursor below the screen.
    void GiveBackFromSignal();

private:
    bool Write(std::string_view bytes, int timeoutMs) override;
    // Writes as it is, unframed: the telnet negotiation, and what a signal sends.
    bool WriteUnframed(std::string_view bytes, long long deadlineMs);
    void GiveBackColoursAndCursor(long long deadlineMs);
    void AskSize();
    bool CallerFits(std::string& problem);

    int InputFd = 0, OutputFd = 1;
    bool Framed = false;  // telnet framing is on
    TelnetDecoder Decoder;
    bool SizeTold = false;  // by NAWS
    volatile sig_atomic_t Taken = 0;
};

// The door the signal handlers act on (the one last taken): given back with
// the cursor below the screen, safe inside a handler.
void GiveDoorBackOnSignal(bool ending);
