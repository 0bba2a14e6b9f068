// The signal handlers: everything they do is safe inside a handler.
#include "posix/signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

#include "support/wakeups.h"

namespace {

TerminalActions Actions;
char RemoveOnSignal[4096];

void GiveTerminalBack(bool ending) {
    if (Actions.GiveBack) Actions.GiveBack(ending);
}

void TakeTerminalAgain() {
    if (Actions.TakeAgain) Actions.TakeAgain();
}

// The catchable signals whose default action ends the process, but SIGPIPE
// and SIGXFSZ, which stay ignored; and among them those a fault raises,
// whose handler is reset before it runs.
constexpr int EndingSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

void Handle(int signal, void (*handler)(int), int flags = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    // Another ending signal waits while one handler gives the terminal back.
    FillWithEndingSignals(action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

void OnEndingSignal(int signal) {
    RemoveUnfinishedFile();
    GiveTerminalBack(true);
    // Raised again with its default action, it is delivered as soon as this
    // handler returns, and ends the program as it would have.
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void OnStop(int) {
    int saved = errno;
    GiveTerminalBack(false);
    // Stop as the signal would: its default action, unblocked for the moment.
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    if (sigprocmask(SIG_UNBLOCK, &stop, nullptr) == 0) raise(SIGTSTP);
    // Continued: take the terminal again and draw everything anew.
    Handle(SIGTSTP, OnStop);
    TakeTerminalAgain();
    RequestRedraw();
    errno = saved;
}

void OnContinue(int) {
    int saved = errno;
    TakeTerminalAgain();
    RequestRedraw();
    errno = saved;
}

void OnResize(int) {
    int saved = errno;
    RequestRedraw();
    errno = saved;
}

}  // namespace

void FillWithEndingSignals(sigset_t& set) {
    sigemptyset(&set);
    for (int s : EndingSignals) sigaddset(&set, s);
    for (int s : FaultSignals) sigaddset(&set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
}

void InstallSignalHandlers(const TerminalActions& actions) {
    Actions = actions;
    StartWakeups();
    for (int s : EndingSignals) Handle(s, OnEndingSignal);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) Handle(s, OnEndingSignal);
    for (int s : FaultSignals) Handle(s, OnEndingSignal, static_cast<int>(SA_RESETHAND));
    Handle(SIGTSTP, OnStop);
    Handle(SIGCONT, OnContinue);
    Handle(SIGWINCH, OnResize);
    Handle(SIGPIPE, SIG_IGN);
    // A file-size limit makes the application's write fail and be reported,
    // rather than end the program.
    Handle(SIGXFSZ, SIG_IGN);
}

void SetFileToRemoveOnSignal(const char* path) {
    if (!path) {
        RemoveOnSignal[0] = '\0';
        return;
    }
    std::size_t n = std::strlen(path);
    if (n >= sizeof RemoveOnSignal) n = sizeof RemoveOnSignal - 1;
    std::memcpy(RemoveOnSignal, path, n);
    RemoveOnSignal[n] = '\0';
}

void RemoveUnfinishedFile() {
    if (RemoveOnSignal[0]) unlink(RemoveOnSignal);
}
