// The kind of terminal the program talks to: what sets it apart from an
// xterm, learned once at start-up from the environment (TERM, COLORTERM,
// the locale's character set) and the command line, so that the rest of the
// platform reads a record instead of the environment.
#pragma once

#include <optional>
#include <string>

#include "text/cp437.h"

struct TerminalKind {
    // Why the program cannot draw on it (TERM unset, empty or dumb), as a
    // line for standard error; empty when it can.
    std::string Problem;
    // The Linux console: its cursor shapes are set by a sequence of its own.
    bool LinuxConsole = false;
    // An erase fills the screen with the current background; screen erases
    // with its default colours instead.
    bool EraseKeepsColours = true;
    // Colours go as the VGA's own 24-bit values, not as the terminal's
    // palette of sixteen.
    bool TrueColour = false;
    // The terminal takes all sixteen colours as backgrounds, the bright
    // ones as 100-107: a terminal of 16 colours or more (256-colour ones
    // among them), as its terminfo says.
    bool SixteenBackgrounds = false;
    // Nothing has settled the colours yet (no --colors, no COLORTERM, not
    // the Linux console, screen or tmux): the terminal's own answer to the
    // direct-colour probe may turn TrueColour on.
    bool AsksTrueColour = false;
    // The terminal shows no colours (its terminfo has none, or NO_COLOR is
    // set and not empty): attributes stand in for them, and no colour code
    // is ever sent.
    bool NoColour = false;
    // What the glyphs are sent in, and typed characters read in.
    Charset Characters = Charset::Utf8;
    // A bulletin board's caller: a terminal of ANSI colour and movement
    // only, which may print as junk what it does not know (synchronized
    // update, cursor styles).
    bool BoardTerminal = false;
};

// What the command line says against the environment.
struct TerminalOverrides {
    std::optional<Charset> Characters;  // --charset
    std::optional<bool> TrueColour;     // --colors=24 or 16
};

// What the kind is told from.
struct TerminalClues {
    const char* Term = nullptr;       // TERM; null: not set
    const char* ColourTerm = nullptr; // COLORTERM
    std::string Codeset;              // the locale's character set, as nl_langinfo names it
    const char* NoColor = nullptr;    // NO_COLOR
    // How many colours terminfo gives the terminal (0 where its entry has
    // none); empty where terminfo does not know it, taken as colours.
    std::optional<int> TerminfoColours;
    TerminalOverrides Overrides;
};

TerminalKind KindOf(const TerminalClues& clues);

// The kind of the terminal this program runs in: TERM, COLORTERM, NO_COLOR
// and the character set of the locale that LC_ALL, LC_CTYPE or LANG name,
// against what the command line says; terminfoColours as TerminalClues has
// it (the terminal that draws asks terminfo; what only needs the character
// set need not).
TerminalKind ReadTerminalKind(const TerminalOverrides& overrides, std::optional<int> terminfoColours = std::nullopt);
