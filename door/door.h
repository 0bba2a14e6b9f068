// The door: the program run by a bulletin board for one of its callers, on
// the caller's connection (standard input and output, or the socket a
// DOOR32.SYS names) instead of a terminal of its own. What the board's
// command line and drop file say is read here before anything is sent; the
// POSIX terminal then runs on the door's line (posix/terminal.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "door/dropfile.h"
#include "door/telnet.h"
#include "terminal/termkind.h"

// What the command line chose: --door[=DROPFILE] and --no-telnet.
struct DoorChoice {
    bool On = false;
    std::optional<std::string> DropFilePath;
    bool Telnet = true;  // telnet framing where the line is a socket
};

// The caller's connection while the door runs.
struct DoorLine {
    int InputFd = 0, OutputFd = 1;
    bool Framed = false;  // telnet framing is on
    TelnetDecoder Decoder;
};

// Reads and checks the drop file the choice names (none: an empty record
// and true); false with the line for standard error ("FILE: line N ...").
bool ReadChosenDropFile(const DoorChoice& choice, DropFile& drop, std::string& error);

// The door is what the program runs as, on the connection the drop file
// names, the terminal taken as the board world's own (code page 437 and the
// sixteen colours) unless the command line says otherwise.
void ChooseDoor(const DoorChoice& choice, const DropFile& drop, const TerminalOverrides& overrides);
bool DoorChosen();
DoorLine& ChosenDoorLine();
const TerminalKind& DoorTerminalKind();

// A caller whose terminal shows no ANSI, as the drop file says, cannot see
// the screens: the caller is told so in one line, standard error why, and
// main ends the door with status 1.
void TurnAwayCallerWithoutAnsi();

// The idle limit (seconds, 0 none) within the caller's minutes left on the
// board, which a drop file tells (none: no limit).
unsigned IdleLimitWithinTimeLeft(unsigned idleSeconds, std::optional<int> minutesLeft);

// What the door sends first: the telnet negotiation where the line is
// framed, then the question that tells the caller's screen size: the cursor
// sent as far as it goes and its position asked.
std::string DoorOpening();
// How long a caller's terminal is waited on for the position's answer.
constexpr int DoorSizeWaitMs = 1000;

// The caller's bytes as typed, in place; replies for the caller appended.
std::size_t UnframeDoorInput(DoorLine& line, std::uint8_t* bytes, std::size_t size, std::string& replies);
// The door's output as it goes on the caller's line.
std::string FrameDoorOutput(const DoorLine& line, std::string output);
// The size the caller's client last told by NAWS since the last call.
bool TakeToldSize(DoorLine& line, int& columns, int& rows);
