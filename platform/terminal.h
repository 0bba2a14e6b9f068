// The terminal beneath the stand-in PC: raw mode and its giving back, the
// size, signals, and the one place where the program waits for input. Tests
// run the whole system headless instead: no terminal, input pushed by hand.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc.h"

// Tests: StartConsole then starts the stand-in PC with this configuration
// and takes no terminal. Input comes from PushKeyPair or FeedTerminalInput.
void UseHeadlessPc(const PcConfig& config);
bool Headless();

// Takes the terminal on standard input and output: raw mode, mouse and paste
// reporting, auto-wrap off, signal handlers. Without a terminal it says so
// on standard error and exits with status 1.
void StartTerminal();
// Gives the terminal back as it was found. Safe to call more than once.
void RestoreTerminal();

// Sends what changed on the PC screen since the last call, in one write.
void FlushScreen();

// The place where every wait of the system ends up: sends the screen, then
// waits at most timeoutMs (negative: until something arrives) for terminal
// input, decodes it into key pairs and mouse movement. Headless, it only
// settles an Esc that waits.
void WaitForInput(int timeoutMs);

// A pause of the given length that goes on taking input, so that nothing
// typed or clicked meanwhile is lost. Headless, it is only counted.
void WaitForInputFor(unsigned milliseconds);
std::uint64_t PausedMilliseconds();

// Decodes bytes as if the terminal had sent them (tests, and the headless PC).
void FeedTerminalInput(std::string_view bytes);

// The speaker stand-in: a bell on the terminal. Counted, so tests can hear it.
void RingBell();
std::uint64_t BellsRung();

// For the signal handlers (platform/signals.h), and safe inside one: give
// the terminal back (ending: with the cursor put below the screen, so that
// the shell's prompt does not land on it), and take it again after a stop.
void GiveTerminalBackFromSignal(bool ending);
void TakeTerminalAgainFromSignal();
