// Writing all of a buffer to a descriptor and reading one whole: the loops
// every POSIX part of the programs shares. Both are safe inside a signal
// handler.
#pragma once

#include <cstddef>
#include <termios.h>

// A point on the monotonic clock, in milliseconds.
long long MonotonicMs();

// What WriteAll does when the descriptor stops taking bytes.
struct WriteLimits {
    // The moment the write gives up (MonotonicMs); negative: none.
    long long DeadlineMs = -1;
    // From this moment on, what a terminal has not yet shown of earlier
    // output is thrown away once (tcflush) to make room; negative: never.
    long long FlushStaleAtMs = -1;
};

// Writes every byte, interrupted calls made again. A descriptor that takes
// no more (a stalled peer, a terminal left non-blocking) is waited on until
// it does or the deadline comes; with a limit it is made non-blocking for
// the while and put back as it was, since a shell may share it. False when not all went
// out, errno saying why: the deadline came (ETIMEDOUT) or the descriptor
// refused (a peer gone, a full disk).
bool WriteAll(int fd, const void* bytes, std::size_t size, const WriteLimits& limits = {});

// The window size of the terminal fd is, where it is one; false and the
// values untouched elsewhere (a socket, a pipe).
bool WindowSizeOf(int fd, int& columns, int& rows);

// One read of what a line (a terminal, a connection) has: how many bytes
// came, 0 when none did (a signal interrupted it), -1 at the line's end or
// on its failure.
long ReadSome(int fd, void* bytes, std::size_t room);

// Reads until wanted bytes came or the descriptor's end, interrupted calls
// made again; got says how many came. False on a read error (errno tells).
bool ReadFully(int fd, void* bytes, std::size_t wanted, std::size_t& got);

// The raw mode of a terminal found in the given modes: each key as it
// comes, unechoed, eight bits, no output processing, and no signals, so
// that Ctrl-C, Ctrl-Z and Ctrl-\ arrive as keys, as on the PC.
termios RawModeOf(const termios& found);

// Sets the terminal's modes at once, a call that a signal interrupts (a
// stop and a continue, say) made again. False when the terminal refuses.
bool SetTerminalMode(int fd, const termios& mode);
