// What the system's terminal database says of a terminal: here, how many
// colours it shows.
#pragma once

#include <optional>

// The colours terminfo gives the terminal named term, or the number its
// name says (xterm-256color: 256) without asking: 0 where its entry
// has none; empty where the database does not know the name (or term is
// null), which the caller takes as a terminal with colours.
std::optional<int> TerminfoColours(const char* term);
