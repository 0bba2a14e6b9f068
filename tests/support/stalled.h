// Whether a program is held by a peer that stopped reading, as the kernel
// tells it: for the tests of a stalled terminal or connection.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace stalled {

// True while the process waits to write: inside write(), or in a poll of
// one descriptor (its line, for room; a wait for input polls the signal
// pipe too).
inline bool InWrite(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fds, count;
    if (!(in >> number)) return false;
    if (number == SYS_write) return true;
    bool polling = number == SYS_poll || number == SYS_ppoll;
    return polling && static_cast<bool>(in >> fds >> count) && count == "0x1";
}

// Seen waiting to write twice, a while apart.
inline bool BlockedWriting(pid_t pid) {
    if (!InWrite(pid)) return false;
    usleep(50000);
    return InWrite(pid);
}

}  // namespace stalled
