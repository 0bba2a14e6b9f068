// The terminal session beneath the stand-in PC: the screen's output, the
// one place where the program waits for input, and the giving back, on
// whichever line the program runs (terminal/line.h): the POSIX terminal, a
// board caller's connection, the page, or the tests' headless stand-in.
#pragma once

#include <cstdint>
#include <string>

#include "pc/pc.h"

class TerminalLine;

// Starts the stand-in PC as the machine given (its adapter, mode, rows and
// mouse) and takes the line for the session. When the line cannot be taken
// (no terminal, raw mode refused, a door's caller too small for the screen)
// it gives false and the reason in one line, the line untouched or given
// back. May throw TerminalGone (a caller who hangs up at the start).
bool StartTerminal(TerminalLine& line, const PcConfig& machine, std::string& problem);

// Thrown out of a wait when the terminal has gone (closed, hung up), after
// it was given back; main ends with status 1.
struct TerminalGone {};
// Thrown out of a wait when nothing came for the idle limit (terminal/idle.h),
// the line still taken, so that main may say so on it before it gives it
// back (RestoreTerminal); an application not yet written stays unwritten.
struct IdleSessionEnded {
    unsigned Seconds;  // the limit
};
// Thrown out of a wait when the time left (terminal/idle.h) is over, the
// line still taken as for the idle limit; nothing of the screen drawn since
// the last wait has been sent.
struct TimeLeftEnded {};
// Gives the terminal back as it was found (belowScreen: with the cursor put
// below the screen, for an end the applicant did not choose). Safe to call
// more than once.
void RestoreTerminal(bool belowScreen = false);

// Sends what changed on the PC screen since the last call, in one write.
void FlushScreen();

// The place where every wait of the system ends up: sends the screen, then
// waits at most timeoutMs (negative: until something arrives) for terminal
// input, decodes it into key pairs and mouse movement.
void WaitForInput(int timeoutMs);

// A pause of the given length that goes on taking input, so that nothing
// typed or clicked meanwhile is lost.
void WaitForInputFor(unsigned milliseconds);
// The same pause, ended at once when a key or a paste waits, so that a flood
// of input cannot queue up pauses.
void WaitForInputAtMost(unsigned milliseconds);

// The speaker stand-in: a bell on the terminal.
void RingBell();
// Every bell rung since the program began, those folded into a frame's few
// counted too.
std::uint64_t BellsRungSinceStart();
