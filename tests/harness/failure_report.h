// What every end-to-end failure shows besides its own message: the screen
// of each terminal session alive at that moment and the last bytes the
// program sent it, so that no failure needs a second run to be understood.
#pragma once

#include <chrono>
#include <string>

namespace e2e {

class TerminalSession;

// Called by each session as it starts and ends; the report is installed
// with the first session.
void SessionStarted(const TerminalSession& session);
void SessionEnded(const TerminalSession& session);

// A wait's timeout, cut short once the running test has failed: the waits
// that come after a failure would each run to their end for nothing, and a
// test that fails early must still end within seconds.
std::chrono::milliseconds WaitAfterFailure(std::chrono::milliseconds timeout);

// The bytes, printable ASCII as it is and every other byte escaped (\e,
// \r, \n, \xNN), and at most the last limit of them, said so when cut.
std::string EscapedTail(const std::string& bytes, std::size_t limit);

}  // namespace e2e
