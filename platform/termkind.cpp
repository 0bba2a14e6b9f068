// The kind of terminal, from TERM.
#include "platform/termkind.h"

#include <cstdlib>
#include <string_view>

namespace {

bool NamedLike(const char* term, std::string_view family) {
    // The null test must come first, as a string_view cannot be built from null; matching the
    // prefix lets "screen-256color" count as "screen".
    return term != nullptr && std::string_view(term).starts_with(family);
}

}  // namespace

TerminalKind KindOfTerm(const char* term) {
    TerminalKind kind;
    kind.LinuxConsole = NamedLike(term, "linux");
    // With TERM unset this stays true, the same as the field's default.
    kind.EraseKeepsColours = !NamedLike(term, "screen");
    return kind;
}

TerminalKind ReadTerminalKind() { return KindOfTerm(std::getenv("TERM")); }
