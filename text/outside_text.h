// Text from outside the record (a file's name, a command-line argument) as
// a terminal of a character set may show it, so that nothing in it acts on
// the terminal.
#pragma once

#include <string>
#include <string_view>

#include "text/cp437.h"

// The text read as UTF-8 (each byte that is not as U+FFFD); the control
// characters below 32 and DEL as the code page's pictures of them, the C1
// controls and what the set cannot show as "?", lines as "+" where the set
// has none (no switch into a line-drawing set is ever sent).
std::string TextForTerminal(std::string_view text, Charset set);
