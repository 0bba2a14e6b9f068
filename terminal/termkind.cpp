// The kind of terminal, from TERM, COLORTERM, the locale and the command line.
#include "terminal/termkind.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "text/locale.h"

namespace {

bool NamedLike(const char* term, std::string_view family) {
    return term != nullptr && std::string_view(term).starts_with(family);
}

// COLORTERM is inherited from the outer terminal inside screen and tmux,
// which do not all pass 24-bit colour on; the Linux console rounds it to its
// eight hues.
bool WithholdsTrueColour(const TerminalClues& clues) {
    return NamedLike(clues.Term, "linux") || NamedLike(clues.Term, "screen") || NamedLike(clues.Term, "tmux");
}

bool TakesTrueColour(const TerminalClues& clues) {
    if (WithholdsTrueColour(clues)) return false;
    std::string_view says = clues.ColourTerm ? clues.ColourTerm : "";
    return says == "truecolor" || says == "24bit";
}

// A terminal without colours: terminfo says it has none, or the user asks
// for none by the NO_COLOR convention (set and not empty). --colors says
// otherwise.
bool ShowsNoColour(const TerminalClues& clues) {
    if (clues.Overrides.TrueColour) return false;
    bool asked = clues.NoColor != nullptr && *clues.NoColor != '\0';
    return asked || clues.TerminfoColours == 0;
}

// Why TERM names no terminal that this program can draw on.
std::string TermProblem(const char* term) {
    std::string needed = "; this program needs a full-screen terminal such as xterm, named in TERM";
    if (term == nullptr) return "TERM is not set" + needed;
    if (*term == '\0') return "TERM is empty" + needed;
    if (std::string_view(term) == "dumb") return "TERM is dumb" + needed;
    return "";
}

}  // namespace

TerminalKind KindOf(const TerminalClues& clues) {
    TerminalKind kind;
    kind.Problem = TermProblem(clues.Term);
    kind.LinuxConsole = NamedLike(clues.Term, "linux");
    kind.EraseKeepsColours = !NamedLike(clues.Term, "screen");
    kind.NoColour = ShowsNoColour(clues);
    kind.TrueColour = !kind.NoColour && clues.Overrides.TrueColour.value_or(TakesTrueColour(clues));
    constexpr int SixteenColours = 16;
    kind.SixteenBackgrounds = !kind.NoColour && clues.TerminfoColours.value_or(0) >= SixteenColours;
    kind.AsksTrueColour =
        !kind.NoColour && !clues.Overrides.TrueColour && !kind.TrueColour && !WithholdsTrueColour(clues);
    Charset characters = SpeaksCp437(clues.Term) ? Charset::Cp437 : CharsetOfCodeset(clues.Codeset);
    kind.Characters = clues.Overrides.Characters.value_or(characters);
    return kind;
}

TerminalKind ReadTerminalKind(const TerminalOverrides& overrides, std::optional<int> terminfoColours) {
    TerminalClues clues;
    clues.Term = std::getenv("TERM");
    clues.ColourTerm = std::getenv("COLORTERM");
    clues.NoColor = std::getenv("NO_COLOR");
    clues.TerminfoColours = terminfoColours;
    clues.Codeset = LocaleCodeset();
    clues.Overrides = overrides;
    return KindOf(clues);
}
