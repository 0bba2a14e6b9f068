// The command line of appgen: the options as a plain record, parsed with the
// C library's getopt_long without printing or exiting, so that main decides
// what to print and how to end, and a test can parse any line.
#pragma once

#include <optional>
#include <string>

#include "pc/pc.h"
#include "door/door.h"
#include "terminal/termkind.h"

struct ProgramOptions {
    bool ShowHelp = false;
    bool ShowVersion = false;
    std::optional<std::string> Directory;  // where the application file goes; none: the current folder
    TerminalOverrides Terminal;            // --charset, --colors: against what the environment says
    bool NoReplace = false;                // --no-replace: an earlier application file is never replaced
    unsigned IdleTimeout = 0;              // --idle-timeout: seconds without a key before the end; 0 none
    bool Plain = false;                    // --plain: lines of text, no terminal needed
    PcConfig Machine;                      // --adapter: the stand-in PC's display adapter and mode
    DoorChoice Door;                       // --door[=DROPFILE], --no-telnet
};

// The options of argv[1..argc-1], or on a usage error its one-line reason
// (without the program's name) in error and false.
bool ParseOptions(int argc, char* const argv[], ProgramOptions& options, std::string& error);

// The usage text of --help, its last line ending in a newline.
std::string UsageText();
// The line of --version: the program's name and version.
std::string VersionText();
// The hint that follows a usage error.
constexpr char UsageHint[] = "Try 'appgen --help' for more information.";

// Why the application file cannot be written into the folder, or empty when
// it is a folder that this user can make files in.
std::string FolderProblem(const std::string& folder);
