// The door's line: how long its Esc waits for the rest of a key, from the
// round trip its size question measured.
#include <gtest/gtest.h>

#include "door/door.h"
#include "terminal/keydecode.h"

namespace {

// Twice the round trip, within the network's least and most; a local
// terminal as quick as the full-screen program's; none measured, the least.
TEST(DoorLineTest, EscWaitFollowsTheRoundTrip) {
    struct Case {
        long long RoundTripMs;
        bool Local;
        int WaitMs;
    };
    for (const Case& c : {Case{-1, false, DoorEscWaitLeastMs}, Case{0, false, DoorEscWaitLeastMs},
                          Case{150, false, DoorEscWaitLeastMs}, Case{400, false, 800},
                          Case{5000, false, DoorEscWaitMostMs}, Case{-1, true, EscWaitMs}, Case{1, true, EscWaitMs},
                          Case{100, true, 200}, Case{99999, true, DoorEscWaitMostMs}})
        EXPECT_EQ(DoorEscWaitMs(c.RoundTripMs, c.Local), c.WaitMs) << c.RoundTripMs << " ms, "
                                                                    << (c.Local ? "local" : "network");
}

// A network's late tails are looked for; a local terminal's never are.
TEST(DoorLineTest, OnlyANetworkLooksForLateTails) {
    EXPECT_GT(LateTailWindowMs(DoorEscWaitMs(-1, false)), 0);
    EXPECT_EQ(LateTailWindowMs(DoorEscWaitMs(-1, true)), 0);
}

// The drop file's minutes as the door's time left: none is no limit, and
// more than the clock can count is as much as it can.
TEST(DoorLineTest, MinutesLeftAreSecondsLeft) {
    struct Case {
        std::optional<int> Minutes;
        std::optional<unsigned> Seconds;
    };
    for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{0, 0u}, Case{1, 60u}, Case{45, 2700u},
                          Case{999999999, 4294967295u}})
        EXPECT_EQ(SecondsLeft(c.Minutes), c.Seconds) << c.Minutes.value_or(-1) << " min";
}

}  // namespace
