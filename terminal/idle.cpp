// The idle limit, counted on the steady clock from the last input, and
// the time left, from when it was set.
#include "terminal/idle.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

std::chrono::seconds Limit{0};
Clock::time_point LastInput;
std::optional<Clock::time_point> TimeOver;

Milliseconds Until(Clock::time_point moment) {
    return std::max(std::chrono::duration_cast<Milliseconds>(moment - Clock::now()), Milliseconds{0});
}

Milliseconds IdleLeft() { return Until(LastInput + Limit); }

// A wait cut to end at a moment, rounded up, so that it does not end a
// moment before it.
int CutTo(int timeoutMs, Milliseconds left) {
    auto most = static_cast<long long>(std::numeric_limits<int>::max());
    int cut = static_cast<int>(std::min<long long>(left.count() + 1, most));
    return timeoutMs < 0 ? cut : std::min(timeoutMs, cut);
}

}  // namespace

void SetIdleLimit(unsigned seconds) {
    Limit = std::chrono::seconds{seconds};
    LastInput = Clock::now();
}

void NoteInput() { LastInput = Clock::now(); }

void SetTimeLeft(std::optional<unsigned> seconds) {
    TimeOver.reset();
    if (seconds) TimeOver = Clock::now() + std::chrono::seconds{*seconds};
}

int IdleWaitLength(int timeoutMs) {
    if (Limit.count() != 0) timeoutMs = CutTo(timeoutMs, IdleLeft());
    if (TimeOver) timeoutMs = CutTo(timeoutMs, Until(*TimeOver));
    return timeoutMs;
}

bool IdleLimitReached() { return Limit.count() != 0 && IdleLeft().count() == 0; }

unsigned IdleLimitSeconds() { return static_cast<unsigned>(Limit.count()); }

bool TimeLeftOver() { return TimeOver && Until(*TimeOver).count() == 0; }
