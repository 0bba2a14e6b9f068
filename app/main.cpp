// The program: Application Generator v1.0. The command line is read and
// checked before the terminal is taken, so that --help, --version and every
// usage error work without one.
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "app/driver.h"
#include "app/options.h"
#include "app/plain.h"
#include "app/application.h"
#include "door/door.h"
#include "posix/signals.h"
#include "posix/terminal.h"
#include "terminal/idle.h"
#include "terminal/termkind.h"
#include "terminal/terminal.h"
#include "text/outside_text.h"

namespace {

constexpr int UsageStatus = 2;
// A door whose caller's time, or idle limit, was over.
constexpr int TimeUpStatus = 3;

// The reason quotes what the user wrote: its control characters are shown
// as pictures, never sent to the terminal.
int UsageError(const std::string& reason, bool withHint) {
    std::fprintf(stderr, "appgen: %s\n", TextForTerminal(reason, ReadTerminalKind(TerminalOverrides{}).Characters).c_str());
    if (withHint) std::fprintf(stderr, "%s\n", UsageHint);
    return UsageStatus;
}

// A program started with standard input, output or error closed would take
// the first descriptor it opens for one of them (the signal pipe read as
// the terminal, an application file written as the screen).
bool StandardDescriptorsOpen() {
    if (fcntl(STDERR_FILENO, F_GETFD) < 0) return false;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
        if (fcntl(fd, F_GETFD) >= 0) continue;
        std::fprintf(stderr, "appgen: standard %s is closed\n", fd == STDIN_FILENO ? "input" : "output");
        return false;
    }
    return true;
}

// Takes the line, runs the application on it and gives it back.
int RunOnLine(TerminalLine& line, const ProgramOptions& options, const ApplicationFileOptions& file) {
    std::string problem;
    if (!StartTerminal(line, options.Machine, problem)) {
        std::fprintf(stderr, "appgen: %s\n", problem.c_str());
        return 1;
    }
    RunApplicationGenerator(file);
    return 0;
}

// A count of seconds as it is said: "1 second", "2 seconds".
std::string SecondsSaid(unsigned seconds) {
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Why an idle session ended, for standard error.
std::string IdleEndReason(unsigned seconds) { return "ended after " + SecondsSaid(seconds) + " without a key"; }

// The caller is told on the line why the door ends, then given it back.
// A local start's terminal goes to the shell next: after the closing screen
// with the cursor below it, as at the program's other ends; the words alone
// leave it on the row below them, which keeps them in view.
int EndDoorForTime(const DoorTerminal& door, const std::string& words, const std::string& reason) {
    RemoveUnfinishedFile();
    ShowTimeUp(words);
    RestoreTerminal(door.OnATerminal() && ApplicationsWritten() > 0);
    std::fprintf(stderr, "appgen: %s\n", reason.c_str());
    return TimeUpStatus;
}

// A board's door: the drop file read and checked before anything is sent
// to the caller, its names kept for the form, the caller's time left on
// the board the end of the door however busy the caller is. A caller whose
// terminal shows no ANSI is turned away.
int RunDoor(const ProgramOptions& options, const ApplicationFileOptions& file) {
    DropFile drop;
    std::string error;
    if (!ReadChosenDropFile(options.Door, drop, error)) return UsageError(error, false);
    DoorTerminal door(options.Door, drop, options.Terminal);
    if (!drop.Ansi) {
        door.TurnAwayWithoutAnsi();
        return 1;
    }
    PresetCallerNames(drop.Alias, drop.RealName);
    SetTimeLeft(SecondsLeft(drop.MinutesLeft));
    InstallSignalHandlers(TerminalActions{GiveDoorBackOnSignal, TakeDoorAgainOnSignal});
    try {
        return RunOnLine(door, options, file);
    } catch (const TimeLeftEnded&) {
        return EndDoorForTime(door, TimeUpWords, "the caller's time left on the board was over");
    } catch (const IdleSessionEnded& idle) {
        return EndDoorForTime(door, "No key for " + SecondsSaid(idle.Seconds) + " - the application was not sent",
                              IdleEndReason(idle.Seconds));
    }
}

int Run(int argc, char* argv[]) {
    ProgramOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) return UsageError(error, true);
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
        if (!problem.empty()) return UsageError("cannot write into '" + *options.Directory + "': " + problem, false);
        file.Folder = *options.Directory;
    }
    file.NoReplace = options.NoReplace;
    SetIdleLimit(options.IdleTimeout);
    if (options.Door.On) return RunDoor(options, file);
    if (options.Plain)
        return RunPlainMode({ReadTerminalKind(options.Terminal).Characters, isatty(STDIN_FILENO) == 0, file});
    PosixTerminal terminal(options.Terminal);
    try {
        return RunOnLine(terminal, options, file);
    } catch (const IdleSessionEnded& idle) {
        RestoreTerminal(true);
        std::fprintf(stderr, "appgen: %s\n", IdleEndReason(idle.Seconds).c_str());
        return 0;
    }
}

}  // namespace

// The terminal's end and the ends for time are the only exceptions, each
// thrown out of a wait, the start's waits included: the terminal's end
// after the line was given back; the ends for time before, so they are
// caught where the line still lives.
int main(int argc, char* argv[]) {
    if (!StandardDescriptorsOpen()) return 1;
    try {
        return Run(argc, argv);
    } catch (const TerminalGone&) {
        RemoveUnfinishedFile();
        return 1;  // given back already: nothing is left to say or to show
    }
}
