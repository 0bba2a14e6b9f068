// The session's two limits of time: the idle limit of --idle-timeout (a
// session whose applicant sends nothing, no key, no mouse, for that long
// ends, so that one who walked away frees it) and the time left (a session
// that ends at a set moment however busy it is: a door's caller's time on
// the board). Every line notes its input here and cuts its waits to them.
#pragma once

#include <optional>

// The limit in seconds; 0: none (the default). The count starts now.
void SetIdleLimit(unsigned seconds);
// Input came: the count starts again.
void NoteInput();
// The time left in seconds, counted from now; none: no limit (the default).
void SetTimeLeft(std::optional<unsigned> seconds);
// A wait of timeoutMs (negative: until input) cut so that it ends when the
// idle limit is reached or the time left is over; unchanged without them.
int IdleWaitLength(int timeoutMs);
// True once the limit is set and nothing came for that long.
bool IdleLimitReached();
unsigned IdleLimitSeconds();
// True once the time left is set and over.
bool TimeLeftOver();
