// The plain mode (--plain): the whole application as lines of text on
// standard input and output, for screen readers, braille displays and
// scripts, with no terminal needed. No screen addressing, no colours, no
// art: the screens' own words, the menu as a numbered list, each field of
// the form as a prompt in its Tab order, a summary to review; the same
// record, file name and write as the full-screen mode.
#pragma once

#include "app/application.h"
#include "text/cp437.h"

struct PlainOptions {
    // What the lines are read and written in, as the full-screen mode chooses it.
    Charset Characters = Charset::Utf8;
    // Standard input is no terminal: the lines are a script, and a refused
    // one ends the run instead of being asked again.
    bool Scripted = false;
    // Where and how the application files are written.
    ApplicationFileOptions File;
};

// Exit statuses of the plain mode besides 0 (after Q, or the input's end at
// the menu).
constexpr int PlainWriteFailedStatus = 1;  // an application could not be written
constexpr int PlainInputFailedStatus = 1;  // standard input could not be read
// A script's line refused, a taken name in a script, or the input ended
// inside an application.
constexpr int PlainRefusedStatus = 2;

// Runs the plain mode on standard input and output; returns the exit status.
int RunPlainMode(const PlainOptions& options);
