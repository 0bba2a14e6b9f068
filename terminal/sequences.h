// The escape sequences this program sends a terminal: one table for the
// presenter (the screen) and the terminal units (taking, asking, giving
// back). Sequences built from numbers (cursor moves, colours) are made where
// they are used, from Csi.
#pragma once

#include <string_view>

namespace sequence {

constexpr std::string_view Csi = "\x1b[";

// --- The screen ---------------------------------------------------------------
constexpr std::string_view EraseScreen = "\x1b[2J";
constexpr std::string_view ResetColours = "\x1b[0m";
// A frame shown at once, not drawn before the user's eyes.
constexpr std::string_view BeginUpdate = "\x1b[?2026h";
constexpr std::string_view EndUpdate = "\x1b[?2026l";
constexpr std::string_view HideCursor = "\x1b[?25l";
constexpr std::string_view ShowCursor = "\x1b[?25h";
// Blinking like the PC's cursor; the Linux console has its own sequences.
constexpr std::string_view BlinkingBlock = "\x1b[1 q";
constexpr std::string_view BlinkingUnderline = "\x1b[3 q";
constexpr std::string_view ConsoleBlock = "\x1b[?6c";
constexpr std::string_view ConsoleUnderline = "\x1b[?2c";
constexpr std::string_view DefaultCursorShape = "\x1b[0 q";
constexpr std::string_view DefaultConsoleCursorShape = "\x1b[?0c";
// DEC's special graphics set in and out of G0.
constexpr std::string_view LineDrawingIn = "\x1b(0";
constexpr std::string_view LineDrawingOut = "\x1b(B";

// --- Taking the terminal ----------------------------------------------------------
// Mouse any-motion tracking comes last, since tmux keeps only the last
// mouse mode it was given.
constexpr std::string_view TakeModes =
    "\x1b[?7l"                  // no auto-wrap: the last cell never scrolls
    "\x1b[?2004h"               // bracketed paste
    "\x1b[?1036h\x1b[?1039h"    // Meta and Alt send Esc-prefixed keys
    "\x1b[?1006h\x1b[?1003h";   // SGR mouse reports, any motion

// The browser's terminal emulator: the same, without the Alt-key modes,
// which the page's emulator does not have; and given back at the end.
constexpr std::string_view PageTakeModes = "\x1b[?7l\x1b[?2004h\x1b[?1006h\x1b[?1003h";
constexpr std::string_view PageGiveBack = "\x1b[0m\x1b[?25h\x1b[?1003l\x1b[?1006l\x1b[?2004l";

// --- Questions to the terminal about itself -----------------------------------
// The modes taken (DECRQM), the cursor's style (DECRQSS).
constexpr std::string_view StateQuestions =
    "\x1b[?7$p\x1b[?1036$p\x1b[?1039$p\x1b[?2004$p\x1b[?1000$p\x1b[?1002$p\x1b[?1003$p\x1b[?1006$p"
    "\x1bP$q q\x1b\\";
// After a direct colour is set: the colours asked back (DECRQSS), then reset.
constexpr std::string_view ColoursQuestion = "\x1bP$qm\x1b\\\x1b[0m";
// A door's caller's size: the cursor sent as far as it goes, its place asked.
constexpr std::string_view SizeQuestion = "\x1b[999;999H\x1b[6n";
// The primary device attributes, which every terminal answers, after the rest.
constexpr std::string_view AttributesQuestion = "\x1b[c";

}  // namespace sequence
