// The program: Application Generator v1.0. The command line is read and
// checked before the terminal is taken, so that --help, --version and every
// usage error work without one.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "app/driver.h"
#include "app/options.h"
#include "app/plain.h"
#include "app/record.h"
#include "terminal/terminal.h"
#include "terminal/idle.h"
#include "terminal/termkind.h"
#include "text/outside_text.h"

namespace {

constexpr int UsageStatus = 2;

// The reason quotes what the user wrote: its control characters are shown
// as pictures, never sent to the terminal.
[[noreturn]] void EndWithUsageError(const std::string& reason, bool withHint) {
    std::fprintf(stderr, "appgen: %s\n", TextForTerminal(reason, ReadTerminalKind(TerminalOverrides{}).Characters).c_str());
    if (withHint) std::fprintf(stderr, "%s\n", UsageHint);
    std::exit(UsageStatus);
}

// A board's door: the drop file read and checked before anything is sent
// to the caller, its names kept for the form, the caller's time left on
// the board the most the door waits for a key. False when the caller was
// turned away.
bool PrepareDoor(const ProgramOptions& options) {
    DropFile drop;
    std::string error;
    if (!ReadChosenDropFile(options.Door, drop, error)) EndWithUsageError(error, false);
    ChooseDoor(options.Door, drop, options.Terminal);
    if (!drop.Ansi) {
        TurnAwayCallerWithoutAnsi();
        return false;
    }
    PresetCallerNames(drop.Alias, drop.RealName);
    SetIdleLimit(IdleLimitWithinTimeLeft(options.IdleTimeout, drop.MinutesLeft));
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    ProgramOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) EndWithUsageError(error, true);
    if (options.ShowHelp) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.ShowVersion) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    ApplicationFileOptions file;
    if (options.Directory) {
        std::string problem = FolderProblem(*options.Directory);
        if (!problem.empty()) EndWithUsageError("cannot write into '" + *options.Directory + "': " + problem, false);
        file.Folder = *options.Directory;
    }
    file.NoReplace = options.NoReplace;
    SetIdleLimit(options.IdleTimeout);
    if (options.Door.On && !PrepareDoor(options)) return 1;
    if (options.Plain)
        return RunPlainMode({ReadTerminalKind(options.Terminal).Characters, isatty(STDIN_FILENO) == 0, file});
    std::string problem;
    if (!StartTerminal(options.Machine, options.Terminal, problem)) {
        std::fprintf(stderr, "appgen: %s\n", problem.c_str());
        return 1;
    }
    try {
        RunApplicationGenerator(file);
    } catch (const TerminalGone&) {
        return 1;  // given back already: nothing is left to say or to show
    } catch (const IdleSessionEnded& idle) {
        std::fprintf(stderr, "appgen: ended after %u seconds without a key\n", idle.Seconds);
        return 0;
    }
}
