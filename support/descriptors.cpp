// The shared write-all and read-whole loops.
#include "support/descriptors.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

long long MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

namespace {

// The poll's wait until the next moment of the limits; -1: without end.
int WaitUntilNextLimit(const WriteLimits& limits, bool staleFlushed, long long now) {
    long long next = limits.DeadlineMs;
    if (!staleFlushed && limits.FlushStaleAtMs >= 0 && (next < 0 || limits.FlushStaleAtMs < next))
        next = limits.FlushStaleAtMs;
    if (next < 0) return -1;
    return next > now ? static_cast<int>(next - now) : 0;
}

// Blocking or not, the descriptor is written until all went out; one that
// takes no more is waited on until it does, or the limits say.
bool WriteUntilOut(int fd, const char* bytes, std::size_t size, const WriteLimits& limits) {
    bool staleFlushed = false;
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;  // a descriptor that takes nothing has no room
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        long long now = MonotonicMs();
        if (limits.DeadlineMs >= 0 && now >= limits.DeadlineMs) {
            errno = ETIMEDOUT;
            return false;
        }
        if (!staleFlushed && limits.FlushStaleAtMs >= 0 && now >= limits.FlushStaleAtMs) {
            tcflush(fd, TCOFLUSH);
            staleFlushed = true;
            continue;
        }
        pollfd writable{fd, POLLOUT, 0};
        if (poll(&writable, 1, WaitUntilNextLimit(limits, staleFlushed, now)) < 0 && errno != EINTR) return false;
    }
    return true;
}

}  // namespace

bool WriteAll(int fd, const void* bytes, std::size_t size, const WriteLimits& limits) {
    // Without a limit the descriptor is left as it is: whoever else writes
    // to it (a job in the background) never meets a non-blocking one.
    if (limits.DeadlineMs < 0 && limits.FlushStaleAtMs < 0)
        return WriteUntilOut(fd, static_cast<const char*>(bytes), size, limits);
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    bool madeNonBlocking = (flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    bool all = WriteUntilOut(fd, static_cast<const char*>(bytes), size, limits);
    int error = errno;
    if (madeNonBlocking) fcntl(fd, F_SETFL, flags);
    errno = error;
    return all;
}

bool WindowSizeOf(int fd, int& columns, int& rows) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

long ReadSome(int fd, void* bytes, std::size_t room) {
    ssize_t n = read(fd, bytes, room);
    if (n == 0) return -1;
    if (n < 0) return errno == EINTR || errno == EAGAIN ? 0 : -1;
    return static_cast<long>(n);
}

bool ReadFully(int fd, void* bytes, std::size_t wanted, std::size_t& got) {
    got = 0;
    while (got < wanted) {
        ssize_t n = read(fd, static_cast<char*>(bytes) + got, wanted - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

termios RawModeOf(const termios& found) {
    termios raw = found;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | IXOFF | INLCR | IGNCR);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

bool SetTerminalMode(int fd, const termios& mode) {
    while (tcsetattr(fd, TCSANOW, &mode) != 0)
        if (errno != EINTR) return false;
    return true;
}
