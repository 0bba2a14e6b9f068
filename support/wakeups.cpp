// The wake-up pipe and the redraw's request.
#include "support/wakeups.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Turns a redraw asked for in a signal handler into an early end of poll(): the request sets the
// flag, then writes a byte that makes the pipe readable. The wait empties the pipe but leaves the
// flag set, so its caller must still take the request.
int WakePipe[2] = {-1, -1};
volatile sig_atomic_t RedrawPending = 0;

bool MakeNonBlockingAndPrivate(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

void DrainWakes() {
    char bytes[64];
    // Ends only because the read end is non-blocking: once empty, read() returns -1.
    while (WakePipe[0] >= 0 && read(WakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

// A handler must never block on a full pipe: without a non-blocking pipe
// there is none.
void StartWakeups() {
    if (WakePipe[0] >= 0 || pipe(WakePipe) != 0) return;
    if (MakeNonBlockingAndPrivate(WakePipe[0]) && MakeNonBlockingAndPrivate(WakePipe[1])) return;
    close(WakePipe[0]);
    close(WakePipe[1]);
    WakePipe[0] = WakePipe[1] = -1;
}

void RequestRedraw() {
    RedrawPending = 1;
    if (WakePipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = write(WakePipe[1], &byte, 1);
    }
}

bool TakeRedrawRequest() {
    if (!RedrawPending) return false;
    RedrawPending = 0;
    return true;
}

LineWait WaitOnDescriptor(int fd, int timeoutMs, bool wantInput) {
    int wake = WakePipe[0];
    pollfd fds[2] = {{fd, static_cast<short>(wantInput ? POLLIN : 0), 0}, {wake, POLLIN, 0}};
    if (poll(fds, wake >= 0 ? 2 : 1, timeoutMs) < 0) return LineWait::Nothing;
    if (fds[1].revents & POLLIN) DrainWakes();
    // Input is tested before hang-up, so a peer's last bytes are still read before the line counts
    // as gone.
    if (fds[0].revents & POLLIN) return LineWait::Readable;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return LineWait::Gone;
    return LineWait::Nothing;
}
