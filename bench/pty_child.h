// The program under measurement on a pseudo-terminal of its own, started as
// an xterm would start it, and the questions it asks that a terminal
// answers: shared by the benchmarks, which each build on it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <pty.h>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

constexpr int BenchColumns = 80, BenchRows = 25;

// Starts argv[0] with argv on a new 80 x 25 pseudo-terminal under
// TERM=xterm-256color, its size from the terminal alone; master gets the
// terminal's side. Returns the child's process id (-1 when it failed).
inline pid_t SpawnOnPty(char* const argv[], int& master) {
    winsize size{};
    size.ws_col = BenchColumns;
    size.ws_row = BenchRows;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        unsetenv("COLUMNS");
        unsetenv("LINES");
        unsetenv("TMUX");
        execvp(argv[0], argv);
        _exit(127);
    }
    return pid;
}

// As a terminal does, the device-attributes question is answered: the
// program asks it at the start, after its questions about the terminal's
// own state, and waits a while for the answer.
inline void AnswerDeviceAttributes(int master, const char* bytes, std::size_t size) {
    if (std::string_view(bytes, size).find("\x1b[c") == std::string_view::npos) return;
    const char answer[] = "\x1b[?1;2c";
    [[maybe_unused]] ssize_t n = write(master, answer, sizeof answer - 1);
}

// As a terminal does, the cursor's position is told when asked: the door
// asks it at the start, for its caller's size.
inline void AnswerCursorPosition(int master, const char* bytes, std::size_t size) {
    if (std::string_view(bytes, size).find("\x1b[6n") == std::string_view::npos) return;
    const char answer[] = "\x1b[25;80R";
    [[maybe_unused]] ssize_t n = write(master, answer, sizeof answer - 1);
}
