// A redraw asked from a signal handler (a resize, a return from a stop): a
// flag, and a pipe that ends a line's wait in poll() at once. The handlers
// of posix/signals ask; the lines on descriptors (the POSIX terminal, the
// door's caller) wait on it beside their input and take the request.
#pragma once

#include "terminal/line.h"

// Makes the pipe, once; without one, a signal still ends a wait in poll()
// by interrupting it.
void StartWakeups();
// Safe inside a signal handler.
void RequestRedraw();
// True once after each request.
bool TakeRedrawRequest();

// Waits at most timeoutMs (negative: without end) until fd is readable (or
// only for its end and the time, without wantInput), a redraw's request
// ending the wait at once.
LineWait WaitOnDescriptor(int fd, int timeoutMs, bool wantInput);
