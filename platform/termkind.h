// The kind of terminal the program talks to: what sets it apart from an
// xterm, learned once at start-up from the environment, so that the rest of
// the platform reads a record instead of the environment.
#pragma once

struct TerminalKind {
    // The Linux console: its cursor shapes are set by a sequence of its own.
    bool LinuxConsole = false;
    // An erase fills the screen with the current background; screen erases
    // with its default colours instead.
    bool EraseKeepsColours = true;
};

// The kind that a value of TERM names; null: TERM is not set.
TerminalKind KindOfTerm(const char* term);

// The kind of the terminal this program runs in, from its environment.
TerminalKind ReadTerminalKind();
