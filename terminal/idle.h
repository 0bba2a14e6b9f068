// The idle limit of --idle-timeout: a session whose applicant sends nothing
// (no key, no mouse) for that long ends, so that one who walked away frees
// it. Every terminal notes its input here and cuts its waits to the limit.
#pragma once

// The limit in seconds; 0: none (the default). The count starts now.
void SetIdleLimit(unsigned seconds);
// Input came: the count starts again.
void NoteInput();
// A wait of timeoutMs (negative: until input) cut so that it ends when the
// limit is reached; unchanged without a limit.
int IdleWaitLength(int timeoutMs);
// True once the limit is set and nothing came for that long.
bool IdleLimitReached();
unsigned IdleLimitSeconds();
