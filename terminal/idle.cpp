// The idle limit, counted on the steady clock from the last input.
#include "terminal/idle.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::seconds Limit{0};
Clock::time_point LastInput;

std::chrono::milliseconds TimeLeft() {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(LastInput + Limit - Clock::now());
    return std::max(left, std::chrono::milliseconds{0});
}

}  // namespace

void SetIdleLimit(unsigned seconds) {
    Limit = std::chrono::seconds{seconds};
    LastInput = Clock::now();
}

void NoteInput() { LastInput = Clock::now(); }

int IdleWaitLength(int timeoutMs) {
    if (Limit.count() == 0) return timeoutMs;
    // Rounded up, so that the wait does not end a moment before the limit.
    auto left = TimeLeft().count() + 1;
    auto most = static_cast<long long>(std::numeric_limits<int>::max());
    int cut = static_cast<int>(std::min<long long>(left, most));
    return timeoutMs < 0 ? cut : std::min(timeoutMs, cut);
}

bool IdleLimitReached() { return Limit.count() != 0 && TimeLeft().count() == 0; }

unsigned IdleLimitSeconds() { return static_cast<unsigned>(Limit.count()); }
