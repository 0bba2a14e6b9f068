// The signals a terminal program must answer. An ending or crash signal
// gives the terminal back, removes an unfinished application file and ends
// the program as the signal would; a stop gives the terminal back and stops;
// a continue and a resize ask for the whole screen to be drawn again.
#pragma once

#include <csignal>

// Every signal whose handler ends the program: the catchable signals whose
// default action ends a process (the real-time ones from SIGRTMIN to
// SIGRTMAX among them), but SIGPIPE and SIGXFSZ, which are ignored. They are
// held back wherever an unfinished file is made and named.
void FillWithEndingSignals(sigset_t& set);

// What the handlers ask of the terminal, each safe inside a handler: give
// it back (ending: for good, else for a stop), and take it again after a
// stop.
struct TerminalActions {
    void (*GiveBack)(bool ending) = nullptr;
    void (*TakeAgain)() = nullptr;
};

// Installs the handlers, which call the given actions; a resize and a
// return from a stop ask for a redraw (support/wakeups.h).
void InstallSignalHandlers(const TerminalActions& actions);

// A temporary file that an ending signal must remove (null: none). The
// path is copied.
void SetFileToRemoveOnSignal(const char* path);
void RemoveUnfinishedFile();
