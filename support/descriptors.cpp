// The shared write-all and read-whole loops.
#include "support/descriptors.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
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

bool WriteNonBlocking(int fd, const char* bytes, std::size_t size, const WriteLimits& limits) {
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
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    bool madeNonBlocking = (flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    bool all = WriteNonBlocking(fd, static_cast<const char*>(bytes), size, limits);
    int error = errno;
    if (madeNonBlocking) fcntl(fd, F_SETFL, flags);
    errno = error;
    return all;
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
