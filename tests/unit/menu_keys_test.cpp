// The menu's key: keys that choose nothing and have others waiting behind
// them are passed over without a redraw, and the screen ends as the last
// key leaves it.
#include <gtest/gtest.h>

#include <string>

#include "app/driver.h"
#include "headless_pc_support.h"

namespace {

using headless::TextAt;

constexpr int EchoColumn = 18;

class MenuKeys : public ::testing::Test {
protected:
    void SetUp() override {
        headless::StartSystem();
        ClearScreen();
        MoveConsoleCursor(EchoColumn, 1);
    }
    static std::uint64_t VideoWrites() { return Activity().VideoWrites; }
};

// A flood of keys that choose nothing, then a choice: the choice is taken
// with nothing written but its echo, and nothing is left waiting.
TEST_F(MenuKeys, KeysWaitingBehindOneThatChoosesNothingAreTakenWithoutADrawing) {
    const std::string junk(500, 'x');
    struct Case {
        const char* What;
        std::string Keys;
        char Choice;
    } const cases[] = {
        {"a position", junk + "p", 'P'},
        {"quit", junk + "m1\r\x1bq", 'Q'},
        {"the last junk key", junk, 'X'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        headless::Type(c.Keys);
        std::uint64_t before = VideoWrites();
        EXPECT_EQ(ReadMenuChoice(), c.Choice);
        EXPECT_EQ(VideoWrites() - before, 2u) << "more than the echo's cell written";
        EXPECT_EQ(TextAt(EchoColumn, 1, 1), std::string(1, c.Choice));
        EXPECT_FALSE(KeyPressWaiting());
        MoveConsoleCursor(EchoColumn, 1);
    }
}

// An extended key is taken whole, and a choice behind it still counts.
TEST_F(MenuKeys, AnExtendedKeyWithAChoiceBehindItIsTakenWhole) {
    headless::PressScan(72);  // Up
    headless::Type("v");
    EXPECT_EQ(ReadMenuChoice(), 'V');
    EXPECT_FALSE(KeyPressWaiting());
}

// A choice is taken at once, whatever waits behind it: the keys after it
// are for the screens that follow.
TEST_F(MenuKeys, AChoiceLeavesTheKeysBehindItWaiting) {
    headless::Type("a x");
    EXPECT_EQ(ReadMenuChoice(), 'A');
    EXPECT_TRUE(KeyPressWaiting());
    EXPECT_EQ(ReadWholeKey(), ' ');
}

}  // namespace
