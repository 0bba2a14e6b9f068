// The POSIX terminal as a line of the terminal session: the terminal on
// standard input and output in raw mode, with mouse and paste reporting and
// auto-wrap off, its kind read from the environment against what the
// command line says, its state asked and given back as it was found, the
// signals answered.
#pragma once

#include <string>
#include <termios.h>

#include "terminal/byteline.h"
#include "terminal/termkind.h"

class PosixTerminal final : public ByteLine {
public:
    explicit PosixTerminal(const TerminalOverrides& overrides) : Overrides(overrides) {}

    bool Open(std::string& problem) override;
    bool Take(std::string& problem) override;
    void GiveBack(bool belowScreen) override;
    bool TakeRedraw(int& columns, int& rows) override;
    LineWait Wait(int timeoutMs, bool wantInput) override;
    long Read(std::uint8_t* bytes, std::size_t room) override;
    void AfterWait() override;

    // For the signal handlers, each safe inside one: give the terminal back
    // with the cursor below the screen (ending: for good, else for a stop),
    // and take it again after a stop.
    void GiveBackFromSignal(bool ending);
    void TakeAgainFromSignal();

    // Room for the sequence that gives the terminal back.
    static constexpr std::size_t GiveBackRoom = 256;

private:
    bool Write(std::string_view bytes, int timeoutMs) override;
    bool SetMode(const termios& mode);
    void AskStateAndTakeModes();
    void BuildGiveBack();
    void StopAwaitingAnswers();
    void ReadSize();
    void LeaveRawMode(long long deadlineMs);
    void WriteBefore(long long deadlineMs, std::string_view bytes);

    TerminalOverrides Overrides;
    int InputFd = 0, OutputFd = 1;
    termios Original{};
    termios Raw{};
    volatile sig_atomic_t Taken = 0;
    // The start-up modes are sent again only once they have been sent at
    // the start: the terminal is asked of its own modes before it.
    volatile sig_atomic_t ModesTaken = 0;
    // The sequence that gives the terminal back, built from the answers in
    // normal code and read by the signal handlers: two copies, so that a
    // handler always finds a whole one.
    char GiveBackText[2][GiveBackRoom]{};
    volatile sig_atomic_t GiveBackShown = 0;
    std::uint64_t AnswersBuiltFrom = ~std::uint64_t{0};  // the answers' change count it was built from
    long long AskedAtMs = 0;  // the terminal's state, for its late answers
};
