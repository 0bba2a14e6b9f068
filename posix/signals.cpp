// The signal handlers: everything they do is safe inside a handler.
#include "posix/signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace {

TerminalActions Actions;
int WakePipe[2] = {-1, -1};
volatile sig_atomic_t ResizePending = 0;
char RemoveOnSignal[4096];

void Wake() {
    if (WakePipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = write(WakePipe[1], &byte, 1);
    }
}

void GiveTerminalBack(bool ending) {
    if (Actions.GiveBack) Actions.GiveBack(ending);
}

void TakeTerminalAgain() {
    if (Actions.TakeAgain) Actions.TakeAgain();
}

void RequestRedraw() {
    ResizePending = 1;
    Wake();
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

bool MakeNonBlockingAndPrivate(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// A handler must never block on a full pipe: without a non-blocking pipe
// there is none, and a signal still ends a wait in poll() by interrupting it.
void MakeWakePipe() {
    if (pipe(WakePipe) != 0) return;
    if (MakeNonBlockingAndPrivate(WakePipe[0]) && MakeNonBlockingAndPrivate(WakePipe[1])) return;
    close(WakePipe[0]);
    close(WakePipe[1]);
    WakePipe[0] = WakePipe[1] = -1;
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
    MakeWakePipe();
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

bool TakeResizeRequest() {
    if (!ResizePending) return false;
    ResizePending = 0;
    return true;
}

int SignalWakeDescriptor() { return WakePipe[0]; }

void DrainSignalWakes() {
    char bytes[64];
    while (WakePipe[0] >= 0 && read(WakePipe[0], bytes, sizeof bytes) > 0) {
    }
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
