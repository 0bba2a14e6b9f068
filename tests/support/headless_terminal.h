// The headless stand-in for the terminal, a line of the terminal session
// that the unit tests run on: no terminal at all, input pushed by hand, the
// bell and the pauses counted, and a test that waits for input it never
// gave stopped instead of hanging.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/pc.h"
#include "terminal/terminal.h"

// Starts the stand-in PC with this configuration and the session on the
// headless line. Input comes from PushKeyPair or FeedTerminalInput.
void UseHeadlessPc(const PcConfig& config);

// Decodes bytes as if the terminal had sent them.
void FeedTerminalInput(std::string_view bytes);

// How many bells rang, and how long the pauses were, since the program began.
std::uint64_t BellsRung();
std::uint64_t PausedMilliseconds();
