// The terminal beneath the stand-in PC: raw mode and its giving back, the
// size, the screen's output, and the one place where the program waits for
// input. The program links this unit; the unit tests link the headless
// stand-in of tests/support in its place, which has the same functions.
#pragma once

#include <string>

#include "pc/pc.h"
#include "terminal/termkind.h"

// Starts the stand-in PC as the machine given (its adapter, mode, rows and
// mouse) and takes the terminal on standard input and output: raw mode,
// mouse and paste reporting, auto-wrap off, signal handlers; the terminal's
// kind is read from the environment against what the command line says.
// Without a terminal, or when raw mode cannot be set, it gives false and the
// reason in one line, the terminal untouched; a door whose caller is too
// small for the screen gives false too, the caller told so and given back.
bool StartTerminal(const PcConfig& machine, const TerminalOverrides& overrides, std::string& problem);

// Thrown out of a wait when the terminal has gone (closed, hung up), after
// it was given back and an unfinished file removed; main ends with status 1.
struct TerminalGone {};
// Thrown out of a wait when nothing came for the idle limit (terminal/idle.h),
// after the terminal was given back with the cursor below the screen; an
// application not yet written stays unwritten, and main ends with status 0.
struct IdleSessionEnded {
    unsigned Seconds;  // the limit
};
// Gives the terminal back as it was found. Safe to call more than once.
void RestoreTerminal();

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
