// The terminal database asked through libtinfo. Kept in a unit of its own:
// <term.h> defines a macro for every capability's name.
#include "posix/terminfo.h"

#include <term.h>
#include <unistd.h>

std::optional<int> TerminfoColours(const char* term) {
    if (term == nullptr || *term == '\0') return std::nullopt;
    // found is 1 where the entry was read (setupterm's own result is
    // curses' OK, which <term.h> does not define).
    int found = 0;
    setupterm(term, STDOUT_FILENO, &found);
    if (found != 1) return std::nullopt;
    int colours = tigetnum("colors");
    del_curterm(cur_term);
    // -1: the entry has no colours; -2 cannot be, "colors" being numeric.
    return colours > 0 ? colours : 0;
}
