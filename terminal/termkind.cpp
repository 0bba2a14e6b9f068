// The kind of terminal, from TERM, COLORTERM, the locale and the command line.
#include "terminal/termkind.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string_view>

#include "text/ascii.h"

namespace {

bool NamedLike(const char* term, std::string_view family) {
    return term != nullptr && std::string_view(term).starts_with(family);
}

// Terminals of the bulletin-board world, which speak code page 437 whatever
// the locale says.
bool SpeaksCp437(const char* term) {
    if (term == nullptr) return false;
    std::string_view name = term;
    return name == "ansi" || name.starts_with("ansi-bbs") || name.starts_with("ansi.sys") ||
           name.starts_with("pcansi") || name.starts_with("syncterm");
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

// "UTF-8", "utf8" and "UTF8" are one set: compared in lower case without
// dashes and underscores.
std::string Plain(std::string_view name) {
    std::string plain;
    for (char c : name)
        if (c != '-' && c != '_') plain += LowerCase(c);
    return plain;
}

Charset CharsetOfCodeset(const std::string& codeset) {
    std::string name = Plain(codeset);
    if (name == "utf8") return Charset::Utf8;
    if (name == "iso88591" || name == "latin1") return Charset::Latin1;
    if (name == "ibm437" || name == "cp437") return Charset::Cp437;
    return Charset::Ascii;
}

// The name of the locale that sets the character type: LC_ALL, LC_CTYPE or
// LANG, the first that is set and not empty.
std::string_view LocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "";
}

// The locale's character set. Most locales say it in their name, as in
// "en_US.UTF-8" (so, too, one named but not installed, as often on a bare
// server reached over ssh), and the C locale is ASCII: the locale itself is
// loaded only for a name that does not say, since a loaded locale stays in
// memory (its character tables, some hundreds of kilobytes) for the whole
// run. The program's own character handling stays in the C locale: the
// locale is taken only for the question, and given back at once. (newlocale
// would spare that, but glibc's newlocale leaks the copy it makes of
// LOCPATH.)
std::string LocaleCodeset() {
    std::string_view name = LocaleName();
    if (name.empty() || name == "C" || name == "POSIX") return "";
    if (std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        name.remove_prefix(dot + 1);
        return std::string(name.substr(0, name.find('@')));
    }
    std::string before = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "") == nullptr) return "";
    std::string codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, before.c_str());
    return codeset;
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
