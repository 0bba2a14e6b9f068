// The kind of terminal that TERM names.
#include "platform/termkind.h"

#include <gtest/gtest.h>

namespace {

TEST(KindOfTerm, TheLinuxConsoleAndScreenAreToldApartFromXterms) {
    struct Case {
        const char* Term;
        bool LinuxConsole, EraseKeepsColours;
    };
    const Case cases[] = {
        {"xterm-256color", false, true}, {"xterm", false, true},          {"linux", true, true},
        {"linux-16color", true, true},   {"screen", false, false},        {"screen-256color", false, false},
        {"screen.xterm-256color", false, false}, {"tmux-256color", false, true}, {"rxvt-unicode", false, true},
        {nullptr, false, true},
    };
    for (const Case& c : cases) {
        TerminalKind kind = KindOfTerm(c.Term);
        const char* name = c.Term ? c.Term : "(unset)";
        EXPECT_EQ(kind.LinuxConsole, c.LinuxConsole) << name;
        EXPECT_EQ(kind.EraseKeepsColours, c.EraseKeepsColours) << name;
    }
}

}  // namespace
