// The end-to-end harness: a program on a pseudo-terminal, its screen read
// through libvterm.
#include "tests/harness/terminal_session.h"

#include "tests/harness/failure_report.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "text/cp437.h"
#include "text/palette.h"

// The test process's own environment, which POSIX leaves to the program to declare.
// BuildEnvironment copies it as the base of what each child gets.
extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Only a default: BuildEnvironment sets it before it applies the options' Unset and Environment,
// so a test can still remove or replace it.
constexpr std::string_view DefaultTerm = "xterm-256color";
// Variables of the test's own terminal that would mislead the program.
constexpr const char* InheritedTerminalVariables[] = {"TMUX", "TMUX_PANE", "COLUMNS", "LINES", "COLORTERM", "NO_COLOR"};
// Goes into LC_ALL, which outranks LANG and the other LC_ variables, so those can be inherited as
// they are without changing the program's character set.
constexpr std::string_view DefaultLocale = "C.UTF-8";
// Where the file descriptors wait in a new child before they reach 0, 1, 2.
constexpr int FirstSpareFd = 10;
// The first number after stdin, stdout and stderr. With the error pipe moved here, BecomeProgram
// can close everything from 4 upwards by range, whatever the test runner had open.
constexpr int ExecErrorFd = 3;
// Without a process file descriptor the exit is looked for this often.
constexpr int ExitPollSliceMs = 20;
// After the exit, output still arriving from other holders of the terminal
// is read for at most this long.
constexpr Milliseconds DrainLimit{1000};
// The program's last bytes told with a terminal not given back.
constexpr std::size_t GivenBackTailShown = 240;
// The silence after the program's exit that DrainAfterExit takes as the end of the output.
// DrainLimit bounds the other case, in which output keeps coming.
constexpr int DrainPollMs = 50;
constexpr std::size_t ReadChunk = 65536;

// ---------------------------------------------------------------- processes

// argv and envp, built before the fork: the child may not allocate.
class ChildArguments {
public:
    // Both string vectors must be complete before Pointers takes addresses into them: a later
    // push_back could move the strings and leave argv_ and envp_ dangling. For the same reason the
    // object is not to be copied, as the copy's pointers would still lead into the first object's
    // strings.
    explicit ChildArguments(const SessionOptions& options) {
        arguments_.push_back(options.Program);
        arguments_.insert(arguments_.end(), options.Arguments.begin(), options.Arguments.end());
        environment_ = BuildEnvironment(options);
        argv_ = Pointers(arguments_);
        envp_ = Pointers(environment_);
    }
    // Serves both as argv[0] and as the path for execve, which does not search PATH, so the
    // options' Program has to be a path.
    const char* Program() const { return argv_[0]; }
    char* const* Argv() const { return argv_.data(); }
    char* const* Envp() const { return envp_.data(); }

private:
    // The pointers lead into the strings themselves and hold only while the vector is unchanged.
    // The closing null is how execve finds the end of the list.
    static std::vector<char*> Pointers(std::vector<std::string>& strings) {
        std::vector<char*> pointers;
        for (std::string& text : strings) pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    // Later steps win over earlier ones: the inherited variables, less those of the test's
    // terminal, then the two defaults, then Unset, then Environment. With TERM in Unset and
    // TERM=linux in Environment, the program therefore gets TERM=linux.
    static std::vector<std::string> BuildEnvironment(const SessionOptions& options) {
        std::vector<std::pair<std::string, std::string>> variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string_view text = *entry;
            std::size_t equals = text.find('=');
            // An entry without an equals sign has no name that could be compared or replaced, so
            // it is not handed on.
            if (equals == std::string_view::npos) continue;
            variables.emplace_back(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
        }
        auto remove = [&](std::string_view name) {
            std::erase_if(variables, [&](const auto& variable) { return variable.first == name; });
        };
        // Removes before adding, so that the name stands in the list once. With two entries of one
        // name it would depend on the program's lookup which of them counts.
        auto set = [&](const std::string& name, const std::string& value) {
            remove(name);
            variables.emplace_back(name, value);
        };
        for (const char* name : InheritedTerminalVariables) remove(name);
        set("TERM", std::string(DefaultTerm));
        set("LC_ALL", std::string(DefaultLocale));
        for (const std::string& name : options.Unset) remove(name);
        for (const auto& [name, value] : options.Environment) set(name, value);

        std::vector<std::string> result;
        for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
        return result;
    }

    std::vector<std::string> arguments_, environment_;
    std::vector<char*> argv_, envp_;
};

// Descriptor numbers as the parent knows them; BecomeProgram moves them to their places in the
// child. The struct owns none of them: whoever calls Spawn closes its own copies afterwards. One
// descriptor may stand in several fields, as the terminal's does.
struct ChildFds {
    int Input = -1, Output = -1, Error = -1;
    int ControllingTerminal = -1;  // -1: the child has none
    bool NonBlocking = false;
    int Extra = -1, ExtraAt = -1;  // a descriptor handed on at ExtraAt (above ExecErrorFd)
};

// Sends errno up the pipe, where Spawn's read takes it as childError. It is saved first because
// write may change it. The child ends with _exit, not exit, since it holds copies of the parent's
// stdio buffers and exit handlers, which must not run a second time.
[[noreturn]] void FailInChild(int errorFd) {
    int error = errno;
    ssize_t ignored = write(errorFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// Runs between fork and exec: async-signal-safe calls only.
[[noreturn]] void BecomeProgram(const ChildArguments& arguments, const std::string& directory,
                                const ChildFds& fds, int errorPipe) {
    // Everything is first copied to 10 or above, so that no dup2 onto 0 to 3 overwrites a
    // descriptor still needed. If Input were 5 and Output 0, a direct dup2(5, 0) would lose the
    // output before it was moved to 1.
    int input = fcntl(fds.Input, F_DUPFD, FirstSpareFd);
    int output = fcntl(fds.Output, F_DUPFD, FirstSpareFd);
    int error = fcntl(fds.Error, F_DUPFD, FirstSpareFd);
    int reportFd = fcntl(errorPipe, F_DUPFD, FirstSpareFd);
    int extra = fds.Extra >= 0 ? fcntl(fds.Extra, F_DUPFD, FirstSpareFd) : -1;
    if (input < 0 || output < 0 || error < 0 || reportFd < 0 || (fds.Extra >= 0 && extra < 0)) _exit(127);

    // TIOCSCTTY below works only for a session leader without a controlling terminal, which setsid
    // makes of the child. It also makes the child's pid the number of its process group, on which
    // KillAndReap relies.
    if (setsid() < 0) FailInChild(reportFd);
    if (fds.ControllingTerminal >= 0 && ioctl(fds.ControllingTerminal, TIOCSCTTY, 0) < 0)
        FailInChild(reportFd);
    if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
        dup2(error, STDERR_FILENO) < 0 || dup2(reportFd, ExecErrorFd) < 0)
        FailInChild(reportFd);
    // The extra descriptor sits in a gap between two closed ranges: with ExtraAt 7, 4 to 6 and 8
    // upwards are closed, the spare copies among them. With ExtraAt 4 the first range would run
    // from 4 to 3; close_range refuses that, and there is nothing to close there anyway.
    if (extra >= 0) {
        if (dup2(extra, fds.ExtraAt) < 0) FailInChild(reportFd);
        close_range(ExecErrorFd + 1, static_cast<unsigned>(fds.ExtraAt - 1), 0);
        close_range(static_cast<unsigned>(fds.ExtraAt + 1), ~0U, 0);
    } else {
        close_range(ExecErrorFd + 1, ~0U, 0);
    }
    // The copy made by dup2 does not carry close-on-exec, so the flag is set anew. A successful
    // execve then closes the last write end of the pipe, and that end of file tells Spawn that the
    // program runs.
    fcntl(ExecErrorFd, F_SETFD, FD_CLOEXEC);
    // The flag belongs to the open file, not to the descriptor number. On the pseudo-terminal,
    // where the same open file also serves as stderr, writes to stderr stop blocking too.
    if (fds.NonBlocking)
        for (int fd : {STDIN_FILENO, STDOUT_FILENO})
            if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) < 0) FailInChild(ExecErrorFd);

    // The test runner may have left signals blocked or ignored; a program
    // on a terminal starts with every signal in its default state.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    // execve resets caught signals by itself but keeps ignored ones, such as the SIGPIPE that
    // StartOnSocket and SpawnOnPipes ignore in the parent. SIGKILL and SIGSTOP refuse the call,
    // which does no harm, as they cannot be anything but default.
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &byDefault, nullptr);

    // Comes before execve, so a relative Program path is looked up from the working directory
    // given and not from the test's own.
    if (!directory.empty() && chdir(directory.c_str()) < 0) FailInChild(ExecErrorFd);
    execve(arguments.Program(), arguments.Argv(), arguments.Envp());
    // Reached only when execve failed, as it does not return otherwise; errno still says why.
    FailInChild(ExecErrorFd);
}

// Forks and execs; throws when the program could not be started.
pid_t Spawn(const SessionOptions& options, const ChildFds& fds) {
    ChildArguments arguments(options);
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) < 0) throw std::runtime_error("pipe2 failed");
    pid_t pid = fork();
    if (pid < 0) {
        close(errorPipe[0]);
        close(errorPipe[1]);
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) BecomeProgram(arguments, options.WorkingDirectory, fds, errorPipe[1]);

    // The parent has to let go of its write end, or the read below would wait for an end of file
    // that cannot come while the parent itself holds the pipe open.
    close(errorPipe[1]);
    int childError = 0;
    ssize_t got;
    // Waits until the child has either become the program or given up. No bytes means that the
    // pipe closed without a report, as a successful execve closes it; otherwise the bytes are the
    // child's errno.
    do {
        got = read(errorPipe[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    close(errorPipe[0]);
    if (got > 0) {
        // The child has reported and is about to end, so this wait is short; without it a zombie
        // would be left behind for the rest of the test run.
        waitpid(pid, nullptr, 0);
        throw std::runtime_error("cannot start " + options.Program + ": " + std::strerror(childError));
    }
    return pid;
}

// Callers first check that the child has not been reaped: after that the kernel may give its
// number to another process. SIGKILL cannot be caught or ignored, so the wait that follows needs
// no time limit of its own.
void KillAndReap(pid_t pid) {
    kill(-pid, SIGKILL);  // the program's whole session group
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Without WUNTRACED waitpid tells of no stopped children, so a status that is not an exit is a
// death by signal; a status that is neither would get signal 0.
ExitStatus StatusFromWait(int status) {
    if (WIFEXITED(status)) return ExitedWith(WEXITSTATUS(status));
    return KilledBy(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A file descriptor that polls readable when the process ends; -1 where
// the kernel has none (the exit is then looked for in slices).
int OpenProcessFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// ReadAvailableOutput and ReadPipe read until they are told EAGAIN, so without this flag they
// would hang as soon as the program fell silent. The other flags are read first and kept.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Rounds up: with 0.4 ms left, rounding down would give poll a timeout of 0 and the caller's loop
// would spin until the deadline. A deadline already past gives 0, because poll takes a negative
// timeout as endless.
int MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::ceil<Milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

// ---------------------------------------------------------------- screen

int CodePointCount(std::string_view text) {
    // A byte of the form 10xxxxxx continues a UTF-8 character and is not counted; any other byte
    // starts one. A box-drawing character of three bytes between two letters thus makes 5 bytes
    // but counts 3.
    return static_cast<int>(std::count_if(text.begin(), text.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// What libvterm puts into the cell to the right of a double-width character.
constexpr std::uint32_t WideCharacterRightHalf = 0xFFFFFFFF;

// An empty cell reads as a blank, so that the text of a row keeps its columns. The right half of a
// wide character adds nothing, as the left cell has already given the character. Combining marks
// follow their base in chars, which a 0 ends unless every slot is in use.
std::string CellText(const VTermScreenCell& cell) {
    if (cell.chars[0] == 0) return " ";
    if (cell.chars[0] == WideCharacterRightHalf) return "";
    std::string text;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) AppendUtf8(text, cell.chars[i]);
    return text;
}

// Default colours are reported as light grey on black in PC numbers. The flags DefaultForeground
// and DefaultBackground in a Cell tell them from a 7 or a 0 that the program set itself.
constexpr int DefaultPcForeground = 7;
constexpr int DefaultPcBackground = 0;

// The PC colour of exactly this VGA value, or NotAPcColour.
int PcColourOfVga(const VgaColour& rgb) {
    for (int colour = 0; colour < 16; ++colour) {
        const VgaColour& vga = VgaPalette[colour];
        if (vga.Red == rgb.Red && vga.Green == rgb.Green && vga.Blue == rgb.Blue) return colour;
    }
    return NotAPcColour;
}

// Sorts a libvterm colour into four cases: the default, which takes defaultNumber; direct RGB,
// with a PC number only when it matches a palette entry exactly; an index below 16, put through
// AnsiColourOf because ANSI and the PC order the colours differently (red is 1 in one and 4 in the
// other); and any higher index, which is NotAPcColour. The rgb argument is written in the direct
// case alone.
void ReadColour(const VTermColor& colour, bool isDefault, int defaultNumber, int& number, bool& numberIsDefault,
                bool& direct, VgaColour& rgb) {
    numberIsDefault = isDefault;
    // A default colour in libvterm still carries a type beside its default flag and may look like
    // RGB or an index, so the default is ruled out first.
    direct = !isDefault && VTERM_COLOR_IS_RGB(&colour);
    if (isDefault) {
        number = defaultNumber;
    } else if (direct) {
        rgb = VgaColour{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
        number = PcColourOfVga(rgb);
    } else if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
        number = AnsiColourOf(colour.indexed.idx);
    } else {
        number = NotAPcColour;
    }
}

// The program's bytes as the emulator, which reads UTF-8, is to see them.
// Control sequences are all below 128, so each byte above stands alone.
std::string Translated(const char* bytes, std::size_t length, SessionOptions::Encoding encoding) {
    // A character cut in two by a read goes on in pieces; the emulator's decoder keeps its state
    // from one write to the next.
    if (encoding == SessionOptions::Encoding::Utf8) return std::string(bytes, length);
    std::string text;
    // In the single-byte sets each byte is a whole character, so nothing needs to be kept between
    // calls. In Latin-1 the byte E9h is also the code point and comes out as the two bytes C3h
    // A9h.
    for (std::size_t i = 0; i < length; ++i) {
        auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte < 0x80)
            text += static_cast<char>(byte);
        else
            AppendUtf8(text, encoding == SessionOptions::Encoding::Cp437 ? Cp437ToUnicode(byte) : char32_t{byte});
    }
    return text;
}

// ---------------------------------------------------------------- given back

struct FlagName {
    tcflag_t Flag;
    const char* Name;
};

// A bit missing from these tables does not go unnoticed: CompareFlags reports it by number among
// the other bits.
constexpr FlagName InputFlags[] = {
    {IGNBRK, "IGNBRK"}, {BRKINT, "BRKINT"}, {IGNPAR, "IGNPAR"}, {PARMRK, "PARMRK"},
    {INPCK, "INPCK"},   {ISTRIP, "ISTRIP"}, {INLCR, "INLCR"},   {IGNCR, "IGNCR"},
    {ICRNL, "ICRNL"},   {IXON, "IXON"},     {IXANY, "IXANY"},   {IXOFF, "IXOFF"},
    {IMAXBEL, "IMAXBEL"}, {IUTF8, "IUTF8"}};
constexpr FlagName OutputFlags[] = {
    {OPOST, "OPOST"}, {ONLCR, "ONLCR"}, {OCRNL, "OCRNL"}, {ONOCR, "ONOCR"}, {ONLRET, "ONLRET"}};
// CSIZE is a mask of two bits and not a single flag. A change of the character size shows under
// this one name, as "now off" only for CS5, whose bits are both 0.
constexpr FlagName ControlFlags[] = {
    {CSIZE, "CSIZE"}, {CSTOPB, "CSTOPB"}, {CREAD, "CREAD"}, {PARENB, "PARENB"},
    {PARODD, "PARODD"}, {HUPCL, "HUPCL"}, {CLOCAL, "CLOCAL"}};
constexpr FlagName LocalFlags[] = {
    {ISIG, "ISIG"},     {ICANON, "ICANON"}, {ECHO, "ECHO"},       {ECHOE, "ECHOE"},
    {ECHOK, "ECHOK"},   {ECHONL, "ECHONL"}, {NOFLSH, "NOFLSH"},   {TOSTOP, "TOSTOP"},
    {ECHOCTL, "ECHOCTL"}, {ECHOPRT, "ECHOPRT"}, {ECHOKE, "ECHOKE"}, {IEXTEN, "IEXTEN"}};

struct ControlCharName {
    int Index;
    const char* Name;
};
constexpr ControlCharName ControlChars[] = {
    {VINTR, "VINTR"}, {VQUIT, "VQUIT"}, {VERASE, "VERASE"}, {VKILL, "VKILL"},
    {VEOF, "VEOF"},   {VTIME, "VTIME"}, {VMIN, "VMIN"},     {VSTART, "VSTART"},
    {VSTOP, "VSTOP"}, {VSUSP, "VSUSP"}, {VEOL, "VEOL"},     {VREPRINT, "VREPRINT"},
    {VDISCARD, "VDISCARD"}, {VWERASE, "VWERASE"}, {VLNEXT, "VLNEXT"}, {VEOL2, "VEOL2"}};

// Adds at most one line for a field, naming each flag that changed and whether it is on or off
// now. If only ECHO was cleared in c_lflag, the line reads "termios c_lflag differs: ECHO now
// off;". The names seen are gathered in named, so that what they do not cover can be compared as
// bare bits at the end.
template <std::size_t N>
void CompareFlags(const char* field, tcflag_t before, tcflag_t after, const FlagName (&names)[N],
                  std::vector<std::string>& problems) {
    if (before == after) return;
    std::string line = std::string("termios ") + field + " differs:";
    tcflag_t named = 0;
    for (const FlagName& name : names) {
        named |= name.Flag;
        if ((before & name.Flag) == (after & name.Flag)) continue;
        line += std::string(" ") + name.Name + ((after & name.Flag) ? " now on" : " now off") + ";";
    }
    if ((before & ~named) != (after & ~named)) {
        char bits[64];
        std::snprintf(bits, sizeof bits, " other bits %#x now %#x", unsigned(before & ~named), unsigned(after & ~named));
        line += bits;
    }
    problems.push_back(line);
}

void CompareTermios(const termios& before, const termios& after, std::vector<std::string>& problems) {
    CompareFlags("c_iflag", before.c_iflag, after.c_iflag, InputFlags, problems);
    CompareFlags("c_oflag", before.c_oflag, after.c_oflag, OutputFlags, problems);
    CompareFlags("c_cflag", before.c_cflag, after.c_cflag, ControlFlags, problems);
    CompareFlags("c_lflag", before.c_lflag, after.c_lflag, LocalFlags, problems);
    for (const ControlCharName& name : ControlChars) {
        if (before.c_cc[name.Index] == after.c_cc[name.Index]) continue;
        problems.push_back(std::string("termios ") + name.Name + " was " + std::to_string(before.c_cc[name.Index]) +
                           ", now " + std::to_string(after.c_cc[name.Index]));
    }
    if (cfgetispeed(&before) != cfgetispeed(&after) || cfgetospeed(&before) != cfgetospeed(&after))
        problems.push_back("termios line speed differs");
}

// Private modes the program may touch, and what a terminal given back has.
struct ModeExpectation {
    // GivenBack is the fallback for a mode of which ModeAtStart knows nothing; a known state at
    // the start goes before it.
    int Mode;
    const char* Name;
    ModeValue GivenBack;
};
// The mode check covers just the modes listed here. Mode 1036 shows why the start state goes
// first: the table says off, but in a session that answers like xterm ModeAtStart can say on, and
// then on is what the program has to leave behind.
constexpr ModeExpectation ModesGivenBack[] = {
    {1, "application cursor keys", ModeValue::Off},
    {7, "auto-wrap", ModeValue::On},
    {9, "X10 mouse reporting", ModeValue::Off},
    {25, "cursor visible", ModeValue::On},
    {47, "alternate screen", ModeValue::Off},
    {1000, "mouse button reporting", ModeValue::Off},
    {1002, "mouse drag reporting", ModeValue::Off},
    {1003, "mouse motion reporting", ModeValue::Off},
    {1004, "focus reporting", ModeValue::Off},
    {1005, "UTF-8 mouse encoding", ModeValue::Off},
    {1006, "SGR mouse encoding", ModeValue::Off},
    {1015, "urxvt mouse encoding", ModeValue::Off},
    {1036, "meta sends escape", ModeValue::Off},
    {1039, "alt sends escape", ModeValue::Off},
    {1047, "alternate screen", ModeValue::Off},
    {1049, "alternate screen with saved cursor", ModeValue::Off},
    {2004, "bracketed paste", ModeValue::Off},
    {2026, "synchronized update", ModeValue::Off},
};

const char* ModeValueName(ModeValue value) { return value == ModeValue::On ? "on" : "off"; }

}  // namespace

// ---------------------------------------------------------------- callbacks

struct SessionCallbacks {
    // Keeps in the session what Cursor and TerminalGivenBack read later. The result is 1 even for
    // properties not kept here, because libvterm takes over a new value only when the callback
    // accepts it.
    static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto& session = *static_cast<TerminalSession*>(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: session.cursorVisible_ = value->boolean != 0; break;
        case VTERM_PROP_CURSORBLINK: session.cursorBlink_ = value->boolean != 0; break;
        case VTERM_PROP_CURSORSHAPE: session.cursorShape_ = value->number; break;
        case VTERM_PROP_MOUSE: session.mouseMode_ = value->number; break;
        case VTERM_PROP_ALTSCREEN: session.altScreen_ = value->boolean != 0; break;
        case VTERM_PROP_TITLE: session.title_ = value->string ? value->string : ""; break;
        default: break;
        }
        return 1;
    }
    static int Bell(void* user) {
        ++static_cast<TerminalSession*>(user)->bells_;
        return 1;
    }
    static int ScrollLine(int, const VTermScreenCell*, void* user) {
        ++static_cast<TerminalSession*>(user)->scrolledLines_;
        return 1;
    }
    // The emulator's answers to queries go back to the program, as a real
    // terminal's would.
    static void EmulatorOutput(const char* bytes, std::size_t length, void* user) {
        auto& session = *static_cast<TerminalSession*>(user);
        // In the other two modes the emulator's answers are dropped. LikeXterm gets its own from
        // AnswerLikeXterm and RawDcs, and two answers to one query would leave the program with
        // stray input.
        if (session.options_.Answers != SessionOptions::StateAnswers::Emulator) return;
        std::string answer(bytes, length);
        if (IsColoursAnswer(answer) && !session.options_.KeepsDirectColour) answer = RoundedColoursAnswer;
        session.Answer(std::move(answer));
    }
    // The emulator's own answer to DECRQSS for SGR, and what a terminal
    // that rounds 24-bit colour to its palette says instead.
    static bool IsColoursAnswer(std::string_view answer) {
        return answer.starts_with("\x1bP1$r") && answer.ends_with("m\x1b\\");
    }
    static constexpr const char* RoundedColoursAnswer = "\x1bP1$r0;38:5:16m\x1b\\";
    // The colours as an xterm tells them back: its direct foreground, or
    // the rounded one.
    static std::string XtermColoursAnswer(const TerminalSession& session) {
        // After SGR 38;2;1;2;3 directForeground_ is "1:2:3" and the answer holds 38:2::1:2:3; the
        // empty field between the two colons is the place of the colour space. With no direct
        // foreground set, the answer is a plain 0.
        if (!session.options_.KeepsDirectColour) return RoundedColoursAnswer;
        if (session.directForeground_.empty()) return "\x1bP1$r0m\x1b\\";
        return "\x1bP1$r0;38:2::" + session.directForeground_ + "m\x1b\\";
    }
    // Follows the foreground that SGR sets directly (38;2;r;g;b or its
    // colon form as one argument run); a reset or another foreground ends it.
    static void FollowForeground(TerminalSession& session, const long args[], int argcount) {
        // Take 1;38;2;10;20;30;44: the 1 changes nothing, the 38 followed by 2 stores "10:20:30"
        // and moves i on by four to the 30, and the loop goes on with the 44.
        for (int i = 0; i < argcount; ++i) {
            // An empty argument counts as 0, so ESC [ m resets just as ESC [ 0 m does. CSI_ARG_OR
            // also strips the mark that libvterm puts on an argument followed by a colon.
            long code = CSI_ARG_OR(args[i], 0);
            if (code == 0 || code == 39 || (code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
                session.directForeground_.clear();
            } else if (code == 38 && i + 4 < argcount && CSI_ARG(args[i + 1]) == 2) {
                session.directForeground_ = std::to_string(CSI_ARG(args[i + 2])) + ":" +
                                            std::to_string(CSI_ARG(args[i + 3])) + ":" +
                                            std::to_string(CSI_ARG(args[i + 4]));
                i += 4;
            } else if (code == 38 || code == 48) {
                // Steps over the arguments of a colour so that they are not taken for codes of
                // their own: in 48;5;31 the 31 would otherwise pass for a red foreground and clear
                // the direct one. A 5 is followed by one index, a direct colour by three
                // components.
                i += i + 1 < argcount && CSI_ARG(args[i + 1]) == 5 ? 2 : 4;
            }
        }
    }

    // As an xterm answers: each mode the program may ask of as such an
    // xterm has it, the cursor a steady block.
    static int XtermModeState(long mode) {
        // The numbers are those of a DECRPM answer: 1 is set, 2 is reset and 0 is a mode the
        // terminal does not know.
        switch (mode) {
        case 7: case 1036: return 1;
        case 1039: case 2004: case 1003: case 1006: return 2;
        default: return 0;
        }
    }
    static void AnswerLikeXterm(TerminalSession& session, const char* leader, const char* intermed, char command,
                                long firstArgument) {
        // Answers two queries and ignores every other sequence. CSI ? 2004 $ p asks for a mode and
        // gets CSI ? 2004 ; 2 $ y unless ModeStatesTold says otherwise; CSI c, with no argument or
        // 0, asks for the device attributes.
        bool privateLeader = leader != nullptr && std::strcmp(leader, "?") == 0;
        bool dollar = intermed != nullptr && std::strcmp(intermed, "$") == 0;
        if (privateLeader && dollar && command == 'p') {
            int state = XtermModeState(firstArgument);
            for (auto [mode, told] : session.options_.ModeStatesTold)
                if (mode == firstArgument) state = told;
            session.Answer("\x1b[?" + std::to_string(firstArgument) + ";" + std::to_string(state) + "$y");
        }
        else if (leader == nullptr && intermed == nullptr && command == 'c' && firstArgument <= 0)
            session.Answer("\x1b[?64;1;2;6;9;15;18;21;22c");
    }
    // A DECRQSS request arrives here as "$q" followed by what is asked: " q" for the cursor shape,
    // "m" for SGR. The shape told, 2, is the steady block that SetUpEmulator gives the emulator in
    // this mode, so the two have to be changed together.
    static int RawDcs(const char* command, std::size_t length, void* user) {
        auto& session = *static_cast<TerminalSession*>(user);
        if (session.options_.Answers == SessionOptions::StateAnswers::LikeXterm &&
            std::string_view(command, length) == "$q q")
            session.Answer("\x1bP1$r2 q\x1b\\");
        if (session.options_.Answers == SessionOptions::StateAnswers::LikeXterm && std::string_view(command, length) == "$qm")
            session.Answer(XtermColoursAnswer(session));
        return 1;
    }

    // The raw parser: every control sequence, including those libvterm
    // acts on without telling (auto-wrap, bracketed paste, XTSAVE) or does
    // not know (the Linux console's cursor).
    static int RawText(const char* bytes, std::size_t length, void*) {
        // Returns how many bytes were taken as text, which are then dropped, as this parser serves
        // only for the sequences. It stops before a control byte: of "ab" and an ESC it takes 2,
        // so the ESC can still open a sequence. At least 1 is returned so that the parser moves
        // on.
        std::size_t printable = 0;
        while (printable < length) {
            auto byte = static_cast<unsigned char>(bytes[printable]);
            if (byte < 0x20 || byte == 0x7F) break;
            ++printable;
        }
        return static_cast<int>(std::max<std::size_t>(printable, 1));
    }
    static int RawControl(unsigned char, void*) { return 1; }
    static int RawEscape(const char* bytes, std::size_t length, void* user) {
        auto& session = *static_cast<TerminalSession*>(user);
        // With the maps empty PrivateMode says Untouched for every mode, which TerminalGivenBack
        // accepts as given back.
        if (length == 1 && bytes[0] == 'c') {  // a full reset
            session.modes_.clear();
            session.savedModes_.clear();
        }
        return 1;
    }
    static int RawCsi(const char* leader, const long args[], int argcount, const char* intermed, char command,
                      void* user) {
        auto& session = *static_cast<TerminalSession*>(user);
        auto argument = [&](int i, long missing) {
            return i < argcount ? CSI_ARG_OR(args[i], missing) : missing;
        };
        bool privateLeader = leader != nullptr && std::strcmp(leader, "?") == 0;
        bool spaceIntermediate = intermed != nullptr && std::strcmp(intermed, " ") == 0;
        // h sets, l resets, s saves and r restores. One sequence may name several modes: ESC [ ?
        // 1000 ; 1006 h calls ChangeMode twice.
        if (privateLeader && intermed == nullptr && std::strchr("hlsr", command) != nullptr) {
            for (int i = 0; i < argcount; ++i) {
                if (CSI_ARG_IS_MISSING(args[i])) continue;
                session.ChangeMode(static_cast<int>(CSI_ARG(args[i])), command);
            }
        } else if (privateLeader && intermed == nullptr && command == 'c') {
            session.linuxCursor_ = static_cast<int>(argument(0, 0));
        } else if (leader == nullptr && intermed == nullptr && command == 'm') {
            FollowForeground(session, args, argcount);
        } else if (leader == nullptr && spaceIntermediate && command == 'q') {
            session.lastShapeRequest_ = static_cast<int>(argument(0, 0));
        }
        if (session.options_.Answers == SessionOptions::StateAnswers::LikeXterm)
            AnswerLikeXterm(session, leader, intermed, command, argument(0, 0));
        return 1;
    }
};

// ---------------------------------------------------------------- session

SessionOptions ProgramOptions(std::string program, std::vector<std::string> arguments) {
    SessionOptions options;
    options.Program = std::move(program);
    options.Arguments = std::move(arguments);
    return options;
}

SessionOptions ShellOptions(std::string command) { return ProgramOptions("/bin/sh", {"-c", std::move(command)}); }

std::string Describe(const ExitStatus& status) {
    if (status.Exited) return "exit code " + std::to_string(status.Code);
    // Gives the name without its prefix, or null for a number that has none, and then the number
    // stands alone. Signal 9 reads "killed by signal 9 (SIGKILL)".
    const char* name = sigabbrev_np(status.Signal);
    return "killed by signal " + std::to_string(status.Signal) + (name ? std::string(" (SIG") + name + ")" : "");
}

void PrintTo(const ExitStatus& status, std::ostream* out) { *out << Describe(status); }

ExitStatus ExitedWith(int code) { return ExitStatus{true, code, 0}; }
ExitStatus KilledBy(int signal) { return ExitStatus{false, -1, signal}; }

// The emulator is ready before the program starts, so its first output has somewhere to go. A
// constructor that throws gets no destructor call, hence the freeing by hand in the catch.
// SessionStarted comes last, so that a session that failed to start is not registered.
TerminalSession::TerminalSession(SessionOptions options) : options_(std::move(options)) {
    SetUpEmulator();
    try {
        Start();
    } catch (...) {
        if (masterFd_ >= 0) close(masterFd_);
        vterm_free(vterm_);
        vterm_free(rawParser_);
        throw;
    }
    SessionStarted(*this);
}

// SessionEnded comes first, while the screen can still be read by a failure report. A program
// still running is killed and reaped here. screen_ and state_ belong to vterm_ and go with it, so
// they are not freed separately.
TerminalSession::~TerminalSession() {
    SessionEnded(*this);
    if (!exit_ && pid_ > 0) KillAndReap(pid_);
    if (pidFd_ >= 0) close(pidFd_);
    if (heldSlaveFd_ >= 0) close(heldSlaveFd_);
    if (masterFd_ >= 0) close(masterFd_);
    vterm_free(vterm_);
    vterm_free(rawParser_);
}

// Sets up two libvterm instances that Feed gives the same bytes: vterm_ draws the screen and keeps
// cursor and pen, while rawParser_ only hands its sequences to the Raw callbacks. Both hold the
// this pointer, so a session must stay at its address for life.
void TerminalSession::SetUpEmulator() {
    vterm_ = vterm_new(options_.Rows, options_.Columns);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, &SessionCallbacks::EmulatorOutput, this);
    screen_ = vterm_obtain_screen(vterm_);
    state_ = vterm_obtain_state(vterm_);
    // Static because libvterm keeps the pointer and does not copy the table; the same goes for
    // rawCallbacks below.
    static const VTermScreenCallbacks screenCallbacks = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = &SessionCallbacks::SetTermProp,
        .bell = &SessionCallbacks::Bell,
        .resize = nullptr,
        .sb_pushline = &SessionCallbacks::ScrollLine,
        .sb_popline = nullptr,
    };
    vterm_screen_set_callbacks(screen_, &screenCallbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    if (options_.BoldIsBright) vterm_state_set_bold_highbright(state_, 1);
    // The reset announces the first cursor properties through SetTermProp, so the callbacks have
    // to be in place before it.
    vterm_screen_reset(screen_, 1);

    rawParser_ = vterm_new(options_.Rows, options_.Columns);
    vterm_set_utf8(rawParser_, 1);
    static const VTermParserCallbacks rawCallbacks = {
        .text = &SessionCallbacks::RawText,
        .control = &SessionCallbacks::RawControl,
        .escape = &SessionCallbacks::RawEscape,
        .csi = &SessionCallbacks::RawCsi,
        .osc = nullptr,
        .dcs = &SessionCallbacks::RawDcs,
        .resize = nullptr,
    };
    vterm_parser_set_callbacks(rawParser_, &rawCallbacks, this);
    // Makes the emulator's cursor agree with what RawDcs tells the program. It is written to
    // vterm_ alone: through rawParser_ it would be noted in lastShapeRequest_ as if the program
    // had asked for it.
    if (options_.Answers == SessionOptions::StateAnswers::LikeXterm) {
        const char steadyBlock[] = "\x1b[2 q";
        vterm_input_write(vterm_, steadyBlock, sizeof steadyBlock - 1);
    }
    // Goes to both parsers but not into output_, so it shapes the terminal the program finds
    // without counting as the program's own output.
    if (!options_.SetUpBefore.empty()) {
        vterm_input_write(vterm_, options_.SetUpBefore.data(), options_.SetUpBefore.size());
        vterm_input_write(rawParser_, options_.SetUpBefore.data(), options_.SetUpBefore.size());
    }
    // Taken after SetUpBefore, so that TerminalGivenBack compares with the terminal as the program
    // found it and not with a fresh one.
    startModes_ = modes_;
    startMouseMode_ = mouseMode_;
    startShape_ = cursorShape_;
    startBlink_ = cursorBlink_;
}

// A socket pair takes the place of the terminal, so the child has no controlling terminal. It gets
// the socket as stdin and stdout, or, when SocketFd is set, at that number only, with /dev/null as
// stdin and stdout. Its stderr is /dev/null either way.
void TerminalSession::StartOnSocket() {
    // A program gone before it read what was sent must not take the test along.
    signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) < 0) throw std::runtime_error("socketpair failed");
    masterFd_ = ends[0];
    SetNonBlocking(masterFd_);
    // Set on the program's end, where it limits how much the program can write ahead of a reader
    // that lags behind.
    if (options_.SocketSendRoom > 0 &&
        setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &options_.SocketSendRoom, sizeof options_.SocketSendRoom) < 0) {
        close(ends[0]);
        close(ends[1]);
        // The constructor's catch closes masterFd_ too; the -1 keeps it from closing a number that
        // has already been released.
        masterFd_ = -1;
        throw std::runtime_error("the socket's send room cannot be set");
    }
    int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    ChildFds fds{ends[1], ends[1], nullFd, -1, options_.NonBlocking};
    if (options_.SocketFd >= 0) {
        fds.Input = fds.Output = nullFd;
        fds.Extra = ends[1];
        fds.ExtraAt = options_.SocketFd;
    }
    try {
        pid_ = Spawn(options_, fds);
    } catch (...) {
        close(ends[1]);
        close(nullFd);
        throw;
    }
    // Only the child may hold this end from now on. A copy left open here would keep the read of 0
    // bytes, which marks the end of the output, from coming.
    close(ends[1]);
    close(nullFd);
    pidFd_ = OpenProcessFd(pid_);
    lastOutput_ = Clock::now();
}

// Takes the telnet commands out of the stream: data is returned, whole commands go to
// telnetCommands_, and a command still incomplete waits in telnetPending_ for the next call. If a
// read ends after FFh FBh, both bytes are kept and put before the next read, which brings the
// option.
std::string TerminalSession::Unframed(const char* bytes, std::size_t length) {
    constexpr unsigned char Iac = 255, Sb = 250, Se = 240, FirstVerb = 251;
    std::string in = telnetPending_ + std::string(bytes, length), out;
    telnetPending_.clear();
    std::size_t i = 0;
    while (i < in.size()) {
        auto byte = static_cast<unsigned char>(in[i]);
        if (byte != Iac) {
            out += in[i++];
            continue;
        }
        if (i + 1 >= in.size()) break;
        auto command = static_cast<unsigned char>(in[i + 1]);
        std::size_t end = i + 2;
        if (command >= FirstVerb) {
            end = i + 3;
        } else if (command == Sb) {
            std::size_t close = in.find(std::string{static_cast<char>(Iac), static_cast<char>(Se)}, i + 2);
            // One past the end marks a subnegotiation whose closing IAC SE has not come yet; the
            // test below then leaves all of it pending, from its first IAC.
            end = close == std::string::npos ? in.size() + 1 : close + 2;
        }
        if (end > in.size()) break;
        if (command == Iac) out += in[i];
        else telnetCommands_ += in.substr(i, end - i);
        i = end;
    }
    telnetPending_ = in.substr(i);
    return out;
}

void TerminalSession::Start() {
    if (options_.Connection == SessionOptions::Line::Socket) {
        StartOnSocket();
        return;
    }
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options_.Columns);
    size.ws_row = static_cast<unsigned short>(options_.Rows);
    int slaveFd = -1;
    if (openpty(&masterFd_, &slaveFd, nullptr, nullptr, &size) < 0) throw std::runtime_error("openpty failed");
    fcntl(masterFd_, F_SETFD, FD_CLOEXEC);
    SetNonBlocking(masterFd_);

    // A terminal of today speaks UTF-8; otherwise the line discipline's defaults.
    tcgetattr(slaveFd, &originalTermios_);
    originalTermios_.c_iflag |= IUTF8;
    tcsetattr(slaveFd, TCSANOW, &originalTermios_);
    // Read back because tcsetattr reports success even when it could make only part of the
    // changes. The copy kept for TerminalGivenBack is thus what the terminal really has.
    tcgetattr(slaveFd, &originalTermios_);

    int nullFd = options_.StdinIsTerminal ? -1 : open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The terminal stays the controlling one even when stdin is /dev/null, so the program can
    // still reach it through /dev/tty.
    ChildFds fds{options_.StdinIsTerminal ? slaveFd : nullFd, slaveFd, slaveFd, slaveFd, options_.NonBlocking};
    try {
        pid_ = Spawn(options_, fds);
    } catch (...) {
        close(slaveFd);
        if (nullFd >= 0) close(nullFd);
        throw;
    }
    // Only the program holds the other side now, so its end reads as EIO.
    close(slaveFd);
    if (nullFd >= 0) close(nullFd);
    pidFd_ = OpenProcessFd(pid_);
    lastOutput_ = Clock::now();
}

// Everything the program writes passes through here. output_ keeps the bytes without telnet
// framing but before translation, while both parsers get UTF-8. lastOutput_ moves on even if a
// read held nothing but telnet commands, so WaitForQuiet counts those as activity. unframed is
// declared outside the if because bytes points into it until the end.
void TerminalSession::Feed(const char* bytes, std::size_t length) {
    std::string unframed;
    if (options_.TelnetClient) {
        unframed = Unframed(bytes, length);
        bytes = unframed.data();
        length = unframed.size();
    }
    output_.append(bytes, length);
    std::string text = Translated(bytes, length, options_.OutputEncoding);
    vterm_input_write(vterm_, text.data(), text.size());
    vterm_input_write(rawParser_, text.data(), text.size());
    lastOutput_ = Clock::now();
}

void TerminalSession::ChangeMode(int mode, char command) {
    ModeValue& value = modes_[mode];
    switch (command) {
    case 'h': value = ModeValue::On; break;
    case 'l': value = ModeValue::Off; break;
    case 's': savedModes_[mode] = value; break;
    case 'r':
        // A restore with nothing saved leaves the mode as it was. The saved value stays in the
        // map, so it can be restored more than once.
        if (auto saved = savedModes_.find(mode); saved != savedModes_.end()) value = saved->second;
        break;
    default: break;
    }
}

// While paused, the kernel's buffer fills until the program's writes block, as on a stalled line.
// The extra descriptor on the slave side keeps the terminal from hanging up if the program ends
// meanwhile, so on resuming the output is read before that descriptor is closed. O_NOCTTY keeps it
// from becoming the test's controlling terminal. A socket has no ptsname, so nothing is held
// there.
void TerminalSession::PauseReading(bool paused) {
    readingPaused_ = paused;
    if (paused && heldSlaveFd_ < 0 && masterFd_ >= 0) {
        if (const char* slave = ptsname(masterFd_)) heldSlaveFd_ = open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    if (!paused) {
        ReadAvailableOutput();
        if (heldSlaveFd_ >= 0) close(heldSlaveFd_);
        heldSlaveFd_ = -1;
    }
}

// Reads until the descriptor would block, so it relies on masterFd_ being non-blocking. A socket
// ends with a read of 0 bytes, a terminal with an error; outputEndedBy_ records which, and whether
// the exit was known by then, for the report of TerminalGivenBack.
void TerminalSession::ReadAvailableOutput() {
    char buffer[ReadChunk];
    while (masterFd_ >= 0 && !outputEnded_) {
        ssize_t got = read(masterFd_, buffer, sizeof buffer);
        if (got > 0) {
            Feed(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            outputEnded_ = true;  // EIO: the program and all its children let go of the terminal
            outputEndedBy_ = std::string(got == 0 ? "a read of 0 bytes" : std::strerror(errno)) +
                             (exit_ ? ", the program's end seen" : ", the program's end not yet seen") + ", after " +
                             std::to_string(output_.size()) + " bytes";
        }
    }
}

// Writes what the line takes at once and drops only the bytes written; the rest goes out when
// PumpOnce sees POLLOUT. When the terminal is closed, the output has ended or a write fails for
// good, the queue is emptied, so that a loop waiting for it to drain comes to an end.
void TerminalSession::FlushPendingInput() {
    while (!pendingInput_.empty()) {
        if (masterFd_ < 0 || outputEnded_) {
            pendingInput_.clear();
            return;
        }
        ssize_t written = write(masterFd_, pendingInput_.data(), pendingInput_.size());
        if (written > 0) {
            pendingInput_.erase(0, static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            pendingInput_.clear();
        }
    }
}

// The first line keeps waitpid from being called for a child already reaped. exit_ is set before
// the drain, so that the note on how the output ended can say the exit was seen. When this returns
// with exit_ newly set, the program's last output has normally reached the screen too.
void TerminalSession::ReapIfExited(bool block) {
    if (exit_ || pid_ <= 0) return;
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done != pid_) return;
    exit_ = StatusFromWait(status);
    DrainAfterExit();
}

void TerminalSession::DrainAfterExit() {
    // What is still unread is left for PauseReading(false) to fetch.
    if (readingPaused_) return;
    auto deadline = Clock::now() + DrainLimit;
    ReadAvailableOutput();
    // A background child can hold the terminal after the program is gone, so waiting for the end
    // of the output alone could last forever. Either a silence of DrainPollMs or the deadline ends
    // it.
    while (masterFd_ >= 0 && !outputEnded_ && Clock::now() < deadline) {
        pollfd master{masterFd_, POLLIN, 0};
        int ready = poll(&master, 1, std::min(DrainPollMs, MillisecondsLeft(deadline)));
        if (ready == 0) {  // someone else holds the terminal but is silent
            outputEndedBy_ = "silence after the program's end, the terminal still held, after " +
                             std::to_string(output_.size()) + " bytes";
            return;
        }
        if (ready > 0) ReadAvailableOutput();
    }
}

// Queues bytes as if the terminal had sent them. Without delay or splitting they join
// pendingInput_ at once; otherwise they wait in delayedAnswers_ until SendDueAnswers finds them
// due.
void TerminalSession::Answer(std::string bytes) {
    if (options_.Answers == SessionOptions::StateAnswers::Nothing) return;
    if (options_.AnswerDelay.count() <= 0 && !options_.SplitAnswers) {
        NoteFirstAnswer();
        pendingInput_ += bytes;
        return;
    }
    constexpr Milliseconds SplitGap{100};
    bool split = options_.SplitAnswers && bytes.size() > 2;
    auto due = Clock::now() + options_.AnswerDelay;
    // In the order they were asked, each after the one before.
    if (!delayedAnswers_.empty())
        due = std::max(due, delayedAnswers_.back().first + (split ? SplitGap : Milliseconds{0}));
    // The first two bytes go alone, so the program meets an answer cut after its introducer. With
    // a delay of 50 ms and an empty queue, ESC [ falls due after 50 ms and the rest after 150. An
    // answer of two bytes or fewer is not split.
    if (split) {
        delayedAnswers_.emplace_back(due, bytes.substr(0, 2));
        due += SplitGap;
        bytes.erase(0, 2);
    }
    delayedAnswers_.emplace_back(due, std::move(bytes));
}

// npos stands for no answer yet, so later answers change nothing. Feed appends to output_ before
// it parses, so for an answer sent at once the count includes the query itself and whatever came
// in the same read.
void TerminalSession::NoteFirstAnswer() {
    if (outputBeforeFirstAnswer_ == std::string::npos) outputBeforeFirstAnswer_ = output_.size();
}

// Answer keeps the queue in order of due time, so the loop can stop at the first entry that is not
// due. The bytes only move to pendingInput_ here; PumpOnce writes them right after. Nothing goes
// out on time unless some wait is pumping.
void TerminalSession::SendDueAnswers() {
    auto now = Clock::now();
    while (!delayedAnswers_.empty() && delayedAnswers_.front().first <= now) {
        NoteFirstAnswer();
        pendingInput_ += delayedAnswers_.front().second;
        delayedAnswers_.erase(delayedAnswers_.begin());
    }
}

// The state before the program ran: what SetUpBefore set, then, in a session that answers like
// xterm, what the test had told, then xterm's own state of 1036. Of the DECRPM states 1 and 3 mean
// set, for now or permanently, and 2 and 4 reset; 0 says nothing and is passed over.
ModeValue TerminalSession::ModeAtStart(int mode) const {
    if (auto set = startModes_.find(mode); set != startModes_.end()) return set->second;
    if (options_.Answers != SessionOptions::StateAnswers::LikeXterm) return ModeValue::Untouched;
    for (auto [told, state] : options_.ModeStatesTold)
        if (told == mode && state != 0) return state == 1 || state == 3 ? ModeValue::On : ModeValue::Off;
    if (mode == 1036) return ModeValue::On;
    return ModeValue::Untouched;
}

// One round of the event loop on which the waits and Send rest: send what is due, wait in poll,
// then read, write and reap. True does not mean that something happened, only that something still
// may; false means that the line is gone and the exit is already known.
bool TerminalSession::PumpOnce(int timeoutMs) {
    SendDueAnswers();
    if (!delayedAnswers_.empty()) {
        // poll has to wake when the next answer falls due. The cast drops the fraction and the 1
        // makes up for it: 12.7 ms becomes 13, so that the answer is really due on waking.
        int due = static_cast<int>(
            std::chrono::duration_cast<Milliseconds>(delayedAnswers_.front().first - Clock::now()).count()) + 1;
        if (timeoutMs < 0 || timeoutMs > due) timeoutMs = std::max(due, 0);
    }
    FlushPendingInput();
    pollfd fds[2];
    nfds_t count = 0;
    int masterIndex = -1, exitIndex = -1;
    if (masterFd_ >= 0 && !outputEnded_) {
        masterIndex = static_cast<int>(count);
        // POLLOUT is asked for only when there is something to send: an idle line is nearly always
        // writable, and poll would return at once every time.
        short wanted = static_cast<short>((readingPaused_ ? 0 : POLLIN) | (pendingInput_.empty() ? 0 : POLLOUT));
        fds[count++] = {masterFd_, wanted, 0};
    }
    bool watchExit = !exit_ && pid_ > 0;
    if (watchExit && pidFd_ >= 0) {
        exitIndex = static_cast<int>(count);
        fds[count++] = {pidFd_, POLLIN, 0};
    }
    if (count == 0 && !watchExit) return false;
    if (watchExit && pidFd_ < 0) timeoutMs = std::min(timeoutMs, ExitPollSliceMs);

    int ready = poll(fds, count, timeoutMs);
    if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll failed: ") + std::strerror(errno));
    if (ready > 0 && masterIndex >= 0) {
        short events = fds[masterIndex].revents;
        // A hangup or an error is read as well, because only the read turns it into outputEnded_.
        // Until then the descriptor would wake each poll at once.
        if ((events & (POLLIN | POLLHUP | POLLERR)) && !readingPaused_) ReadAvailableOutput();
        if (events & POLLOUT) FlushPendingInput();
    }
    // The process descriptor is readable, so the program has ended and the blocking wait returns
    // without delay.
    if (ready > 0 && exitIndex >= 0 && (fds[exitIndex].revents & POLLIN)) ReapIfExited(true);
    if (watchExit && pidFd_ < 0) ReapIfExited(false);
    return true;
}

// ---------------------------------------------------------------- input

bool TerminalSession::Send(std::string_view bytes, Milliseconds timeout) {
    // Keeps pumping while it sends, so the program's output is read in the meantime: a program
    // stuck writing to a full terminal would not get round to reading its input. On a timeout the
    // whole queue is dropped, waiting answers included, so that no remains turn up in a later
    // Send.
    if (masterFd_ < 0 || outputEnded_) return false;
    pendingInput_.append(bytes);
    auto deadline = Clock::now() + timeout;
    FlushPendingInput();
    while (!pendingInput_.empty()) {
        if (Clock::now() >= deadline || !PumpOnce(MillisecondsLeft(deadline))) {
            pendingInput_.clear();
            return false;
        }
    }
    // An empty queue alone does not prove delivery, since FlushPendingInput also empties it once
    // the output has ended.
    return masterFd_ >= 0 && !outputEnded_;
}

// The emulator changes first: TIOCSWINSZ makes the kernel send SIGWINCH, and what the program then
// draws for the new size must meet a screen of that size. rawParser_ lays out no text and keeps
// its size.
void TerminalSession::Resize(int columns, int rows) {
    vterm_set_size(vterm_, rows, columns);
    if (masterFd_ < 0) return;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(masterFd_, TIOCSWINSZ, &size);
}

// Goes to the program alone. Once exit_ is set its number may belong to another process, so
// nothing is sent.
void TerminalSession::SendSignal(int signal) {
    if (!exit_ && pid_ > 0) kill(pid_, signal);
}

// Reaches the whole foreground process group, as Ctrl-C on a real terminal does. That group may be
// a job the program has started and not the program itself.
void TerminalSession::SendSignalToForeground(int signal) {
    if (masterFd_ < 0) return;
    pid_t group = tcgetpgrp(masterFd_);
    if (group > 0) killpg(group, signal);
}

// On a pseudo-terminal this is a hangup, which the kernel tells the session leader with SIGHUP.
// The exit is not waited for here; afterwards Send fails, and PumpOnce can only watch for the
// program's end.
void TerminalSession::CloseTerminal() {
    if (masterFd_ < 0) return;
    close(masterFd_);
    masterFd_ = -1;
    pendingInput_.clear();
}

// Asks the kernel anew, so it may also reap the program and read its last output, which can take
// up to DrainLimit.
bool TerminalSession::Running() {
    ReapIfExited(false);
    return !exit_;
}

// ---------------------------------------------------------------- waiting

bool TerminalSession::WaitUntil(const std::function<bool()>& condition, Milliseconds timeout) {
    // The condition is tried before the first wait, so a state already reached counts even with a
    // timeout of 0. It sees the screen only after all the output at hand has been fed, so
    // something that appears and vanishes within one read is missed. When nothing more can come,
    // one last look decides.
    auto deadline = Clock::now() + WaitAfterFailure(timeout);
    while (true) {
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        if (!PumpOnce(MillisecondsLeft(deadline))) return condition();
    }
}

bool TerminalSession::WaitForText(int column, int row, std::string_view text, Milliseconds timeout) {
    // Takes one code point for one cell, so the text must hold no double-width characters and no
    // combining marks, or the stretch compared would have the wrong length.
    int count = CodePointCount(text);
    return WaitUntil([&] { return TextAt(column, row, count) == text; }, timeout);
}

bool TerminalSession::WaitForRowContaining(int row, std::string_view text, Milliseconds timeout) {
    return WaitUntil([&] { return RowText(row).find(text) != std::string::npos; }, timeout);
}

bool TerminalSession::WaitForScreenContaining(std::string_view text, Milliseconds timeout) {
    return WaitUntil([&] { return ScreenContains(text); }, timeout);
}

bool TerminalSession::WaitForCursor(int column, int row, Milliseconds timeout) {
    return WaitUntil([&] {
        CursorState cursor = Cursor();
        return cursor.Column == column && cursor.Row == row;
    }, timeout);
}

bool TerminalSession::WaitForQuiet(Milliseconds quiet, Milliseconds timeout) {
    auto deadline = Clock::now() + WaitAfterFailure(timeout);
    while (true) {
        // Silence from before the call counts too: a terminal that has been quiet long enough
        // returns at once. With the last output 30 ms ago and 100 ms asked for, the wait is at
        // most 70 ms before the next look. If PumpOnce says that nothing more can come, that is
        // quiet as well.
        auto now = Clock::now();
        if (now - lastOutput_ >= quiet) return true;
        if (now >= deadline) return false;
        auto quietAt = lastOutput_ + quiet;
        if (!PumpOnce(MillisecondsLeft(std::min(quietAt, deadline)))) return true;
    }
}

// An empty result means that the program was still running when time was up. It is left running,
// unlike in PipeSession::WaitForExit, which kills it.
std::optional<ExitStatus> TerminalSession::WaitForExit(Milliseconds timeout) {
    WaitUntil([&] { return exit_.has_value(); }, timeout);
    return exit_;
}

// ---------------------------------------------------------------- screen

int TerminalSession::Columns() const {
    int rows = 0, columns = 0;
    vterm_get_size(vterm_, &rows, &columns);
    return columns;
}

int TerminalSession::Rows() const {
    int rows = 0, columns = 0;
    vterm_get_size(vterm_, &rows, &columns);
    return rows;
}

// Columns and rows count from 1, while libvterm counts from 0 and takes the row first. A cell
// outside the screen has empty text, not the blank of an empty cell, so TextAt comes out shorter
// past the edge.
Cell TerminalSession::CellAt(int column, int row) const {
    Cell result;
    if (column < 1 || column > Columns() || row < 1 || row > Rows()) {
        result.Text.clear();
        return result;
    }
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    result.Text = CellText(cell);
    ReadColour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg), DefaultPcForeground, result.Foreground,
               result.DefaultForeground, result.DirectForeground, result.ForegroundRgb);
    ReadColour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg), DefaultPcBackground, result.Background,
               result.DefaultBackground, result.DirectBackground, result.BackgroundRgb);
    result.Blink = cell.attrs.blink;
    result.Bold = cell.attrs.bold;
    result.Reverse = cell.attrs.reverse;
    result.Underline = cell.attrs.underline != VTERM_UNDERLINE_OFF;
    // libvterm keeps the colours as set and reverse as a mere flag; the swap gives the colours as
    // they are seen. A reversed cell in default colours has foreground 0 and background 7, both
    // still marked as default, and Reverse stays true.
    if (result.Reverse) {
        std::swap(result.Foreground, result.Background);
        std::swap(result.DefaultForeground, result.DefaultBackground);
        std::swap(result.DirectForeground, result.DirectBackground);
        std::swap(result.ForegroundRgb, result.BackgroundRgb);
    }
    return result;
}

std::string TerminalSession::TextAt(int column, int row, int count) const {
    std::string text;
    for (int i = 0; i < count; ++i) text += CellAt(column + i, row).Text;
    return text;
}

std::string TerminalSession::RowText(int row) const {
    std::string text = TextAt(1, row, Columns());
    // For a row of nothing but blanks the search gives npos, and npos + 1 is 0, so the whole text
    // is erased. Blanks that the program wrote at the end of a row cannot be told from cells it
    // left alone.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string TerminalSession::ScreenText() const {
    std::string text;
    for (int row = 1; row <= Rows(); ++row) {
        if (row > 1) text += '\n';
        text += RowText(row);
    }
    return text;
}

// Looks at one row at a time, so a text that wraps from one row into the next is not found.
bool TerminalSession::ScreenContains(std::string_view text) const {
    for (int row = 1; row <= Rows(); ++row)
        if (RowText(row).find(text) != std::string::npos) return true;
    return false;
}

// The position is asked of the emulator now, while the rest is what the callbacks last noted. A
// shape that is neither underline nor left bar counts as a block.
CursorState TerminalSession::Cursor() const {
    CursorState cursor;
    VTermPos position{};
    vterm_state_get_cursorpos(state_, &position);
    cursor.Column = position.col + 1;
    cursor.Row = position.row + 1;
    cursor.Visible = cursorVisible_;
    cursor.Blinking = cursorBlink_;
    cursor.Shape = cursorShape_ == VTERM_PROP_CURSORSHAPE_UNDERLINE ? CursorShape::Underline
                   : cursorShape_ == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::Bar
                                                                     : CursorShape::Block;
    cursor.LinuxCursor = linuxCursor_;
    cursor.LastShapeRequest = lastShapeRequest_;
    return cursor;
}

std::string TerminalSession::Dump() const {
    CursorState cursor = Cursor();
    // Indexed by the value of CursorShape, so the order here has to follow that enum.
    static constexpr const char* ShapeNames[] = {"block", "underline", "bar"};
    std::string text = "screen " + std::to_string(Columns()) + "x" + std::to_string(Rows()) + ", cursor at column " +
                       std::to_string(cursor.Column) + ", row " + std::to_string(cursor.Row) +
                       (cursor.Visible ? ", visible " : ", hidden ") + ShapeNames[static_cast<int>(cursor.Shape)];
    if (exit_) text += "; program ended, " + Describe(*exit_);
    text += '\n';
    for (int row = 1; row <= Rows(); ++row) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d|", row);
        text += number + RowText(row) + "\n";
    }
    return text;
}

ModeValue TerminalSession::PrivateMode(int mode) const {
    auto found = modes_.find(mode);
    return found == modes_.end() ? ModeValue::Untouched : found->second;
}

// ---------------------------------------------------------------- given back

std::optional<termios> TerminalSession::CurrentTermios() const {
    // On Linux the master side reports the settings of the slave side, so they can be read after
    // the program has let go of the terminal.
    termios now{};
    if (masterFd_ < 0 || tcgetattr(masterFd_, &now) < 0) return std::nullopt;
    return now;
}

// Returns an empty string when everything is back as it was, otherwise one line for each problem.
// It judges by the output read so far, so it belongs after WaitForExit or another wait that has
// seen the program's last bytes.
std::string TerminalSession::TerminalGivenBack() const {
    std::vector<std::string> problems;
    if (std::optional<termios> now = CurrentTermios())
        CompareTermios(originalTermios_, *now, problems);
    else
        problems.push_back("termios unknown: the terminal is closed");

    if (!cursorVisible_) problems.push_back("the cursor is left hidden");
    // The terminal's own shape: DECSCUSR 0, or the very shape it had.
    if (lastShapeRequest_ > 0 && (cursorShape_ != startShape_ || cursorBlink_ != startBlink_))
        problems.push_back("the cursor shape is left as DECSCUSR " + std::to_string(lastShapeRequest_) +
                           ", not the terminal's own");
    if (linuxCursor_ > 0)
        problems.push_back("the Linux console cursor is left as CSI ? " + std::to_string(linuxCursor_) + " c");
    if (mouseMode_ != startMouseMode_)
        problems.push_back("mouse reporting is left as libvterm mode " + std::to_string(mouseMode_) + ", not " +
                           std::to_string(startMouseMode_));
    if (altScreen_) problems.push_back("the alternate screen is left on");
    for (const ModeExpectation& expected : ModesGivenBack) {
        ModeValue value = PrivateMode(expected.Mode);
        // A mode the program did not mention passes. If it turned mode 7 off and left it so, with
        // nothing known of the start, the table's on is expected and the line says "auto-wrap
        // (mode 7) is left off".
        ModeValue atStart = ModeAtStart(expected.Mode);
        ModeValue givenBack = atStart == ModeValue::Untouched ? expected.GivenBack : atStart;
        if (value == ModeValue::Untouched || value == givenBack) continue;
        problems.push_back(std::string(expected.Name) + " (mode " + std::to_string(expected.Mode) + ") is left " +
                           ModeValueName(value));
    }

    VTermValue value{};
    auto penAttribute = [&](VTermAttr attribute) {
        vterm_state_get_penattr(state_, attribute, &value);
        return value;
    };
    // The pen is what the next character would be drawn with, so a missing SGR 0 shows here even
    // when no cell on the screen has the colours left behind.
    VTermColor foreground = penAttribute(VTERM_ATTR_FOREGROUND).color;
    VTermColor background = penAttribute(VTERM_ATTR_BACKGROUND).color;
    bool foregroundDefault = VTERM_COLOR_IS_DEFAULT_FG(&foreground);
    bool backgroundDefault = VTERM_COLOR_IS_DEFAULT_BG(&background);
    if (!foregroundDefault || !backgroundDefault) problems.push_back("the colours are not reset (SGR 0)");
    if (penAttribute(VTERM_ATTR_BLINK).boolean || penAttribute(VTERM_ATTR_BOLD).boolean ||
        penAttribute(VTERM_ATTR_REVERSE).boolean || penAttribute(VTERM_ATTR_UNDERLINE).number)
        problems.push_back("blink, bold, reverse or underline is left on");

    // A terminal not given back says how the reading ended and what came
    // last, where a cut log may show nothing else.
    if (!problems.empty())
        problems.push_back("(reading ended by " + (outputEndedBy_.empty() ? "nothing" : outputEndedBy_) +
                           "; the last bytes read: " + EscapedTail(output_, GivenBackTailShown) + ")");
    std::string report;
    for (const std::string& problem : problems) report += problem + "\n";
    return report;
}

// ---------------------------------------------------------------- no terminal

namespace {

// Reads what a pipe holds into sink; closes it (fd = -1) at its end.
void ReadPipe(int& fd, std::string& sink) {
    char buffer[4096];
    while (fd >= 0) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            sink.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            // The pipe is open but empty for now; this alone keeps the descriptor. Otherwise it
            // becomes -1 in the caller's variable too, which takes it out of the next poll.
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            close(fd);
            fd = -1;
        }
    }
}

// Writes what it can of rest into a pipe; closes it once all is written
// or the reader is gone, so that the child sees the end of its input.
void WritePipe(int& fd, std::string& rest) {
    if (fd < 0) return;
    // With nothing to write written is 0 and the pipe is closed below, so a program given empty
    // input reads its end at once.
    ssize_t written = rest.empty() ? 0 : write(fd, rest.data(), rest.size());
    if (written > 0) rest.erase(0, static_cast<std::size_t>(written));
    if (rest.empty() || (written < 0 && errno != EAGAIN && errno != EINTR)) {
        close(fd);
        fd = -1;
    }
}

// The program on three pipes of its own, each end of ours non-blocking.
pid_t SpawnOnPipes(const SessionOptions& options, int& inputFd, int& outputFd, int& errorFd) {
    // A child that ends before reading its input must not take the test along.
    signal(SIGPIPE, SIG_IGN);
    int inputPipe[2], outputPipe[2], errorPipe[2];
    if (pipe2(inputPipe, O_CLOEXEC) < 0) throw std::runtime_error("pipe2 failed");
    if (pipe2(outputPipe, O_CLOEXEC) < 0 || pipe2(errorPipe, O_CLOEXEC) < 0) throw std::runtime_error("pipe2 failed");
    pid_t pid = -1;
    try {
        pid = Spawn(options, ChildFds{inputPipe[0], outputPipe[1], errorPipe[1], -1});
    } catch (...) {
        for (int fd : {inputPipe[0], inputPipe[1], outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1]}) close(fd);
        throw;
    }
    // These ends now belong to the child alone. A write end kept open here would hide the end of
    // its output from ReadPipe.
    close(inputPipe[0]);
    close(outputPipe[1]);
    close(errorPipe[1]);
    inputFd = inputPipe[1];
    outputFd = outputPipe[0];
    errorFd = errorPipe[0];
    // Affects our ends only: the two ends of a pipe are separate open files, so the program's
    // reads and writes still block as usual.
    for (int fd : {inputFd, outputFd, errorFd}) SetNonBlocking(fd);
    return pid;
}

}  // namespace

// Feeds the input and collects both outputs in the same loop, so that neither side gets stuck on a
// full pipe. It ends when both outputs are closed and the exit is known, or at the deadline. A
// program still running then is killed and Status stays empty, which is how a timeout shows. A
// background child that keeps an output open makes the call last until the deadline.
DetachedRun RunWithoutTerminal(const SessionOptions& options, std::string_view input, Milliseconds timeout) {
    int writeFd = -1, outputFd = -1, errorFd = -1;
    pid_t pid = SpawnOnPipes(options, writeFd, outputFd, errorFd);
    int pidFd = OpenProcessFd(pid);

    DetachedRun run;
    std::string toSend(input);
    WritePipe(writeFd, toSend);
    auto deadline = Clock::now() + timeout;
    while ((outputFd >= 0 || errorFd >= 0 || !run.Status) && Clock::now() < deadline) {
        pollfd fds[4];
        nfds_t count = 0;
        for (int fd : {outputFd, errorFd})
            if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
        if (writeFd >= 0) fds[count++] = {writeFd, POLLOUT, 0};
        // Left out once the status is known: the descriptor of an ended process stays readable,
        // and poll would return at once in each round.
        if (!run.Status && pidFd >= 0) fds[count++] = {pidFd, POLLIN, 0};
        int wait = MillisecondsLeft(deadline);
        if (!run.Status && pidFd < 0) wait = std::min(wait, ExitPollSliceMs);
        if (poll(fds, count, wait) < 0 && errno != EINTR) break;

        ReadPipe(outputFd, run.Stdout);
        ReadPipe(errorFd, run.Stderr);
        WritePipe(writeFd, toSend);
        int status = 0;
        if (!run.Status && waitpid(pid, &status, WNOHANG) == pid) run.Status = StatusFromWait(status);
    }

    if (!run.Status) KillAndReap(pid);
    for (int fd : {writeFd, outputFd, errorFd, pidFd})
        if (fd >= 0) close(fd);
    return run;
}

PipeSession::PipeSession(const SessionOptions& options) {
    // In the body: the descriptors' own initializers run after pid_'s.
    pid_ = SpawnOnPipes(options, inputFd_, outputFd_, errorFd_);
}

PipeSession::~PipeSession() {
    if (!exit_) KillAndReap(pid_);
    for (int fd : {inputFd_, outputFd_, errorFd_})
        if (fd >= 0) close(fd);
}

// One wait for output or the program's end, at most timeoutMs; false when
// nothing more can come.
bool PipeSession::Pump(int timeoutMs) {
    if (outputFd_ < 0 && errorFd_ < 0 && exit_) return false;
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {outputFd_, errorFd_})
        if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    // The program's exit is not among the descriptors, so no wait lasts longer than 100 ms, or 20
    // ms when no pipe is left to wake it. Callers therefore loop up to a deadline of their own.
    poll(fds, count, count == 0 ? std::min(timeoutMs, ExitPollSliceMs) : std::min(timeoutMs, ExitPollSliceMs * 5));
    ReadPipe(outputFd_, stdout_);
    ReadPipe(errorFd_, stderr_);
    int status = 0;
    if (!exit_ && waitpid(pid_, &status, WNOHANG) == pid_) exit_ = StatusFromWait(status);
    return true;
}

bool PipeSession::WaitForOutput(std::string_view text, Milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    // Searches everything read since the start, so a text printed before the call is found too. To
    // wait for a second occurrence the text has to include something that sets it apart.
    while (stdout_.find(text) == std::string::npos) {
        if (Clock::now() >= deadline || (outputFd_ < 0 && !Pump(0))) return stdout_.find(text) != std::string::npos;
        Pump(MillisecondsLeft(deadline));
    }
    return true;
}

// When the pipe is full it pumps, so that a program stuck writing its own output gets room and
// comes back to reading. False means that time ran out, the pipe was closed or the reader is gone;
// part of the bytes may have been taken by then.
bool PipeSession::Send(std::string_view bytes, Milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    std::string rest(bytes);
    while (!rest.empty() && inputFd_ >= 0 && Clock::now() < deadline) {
        ssize_t written = write(inputFd_, rest.data(), rest.size());
        if (written > 0) rest.erase(0, static_cast<std::size_t>(written));
        else if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
        else Pump(ExitPollSliceMs);
    }
    return rest.empty();
}

// Closes the program's stdin alone, which is how a test gives it the end of its input; its output
// can still be read. A second call does nothing.
void PipeSession::Close() {
    if (inputFd_ >= 0) close(inputFd_);
    inputFd_ = -1;
}

// Waits for both outputs to close as well as for the exit, so that what they held has been
// collected. If the exit is known at the deadline but a pipe is still held open, the status is
// returned all the same.
std::optional<ExitStatus> PipeSession::WaitForExit(Milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (!(exit_ && outputFd_ < 0 && errorFd_ < 0) && Clock::now() < deadline) Pump(MillisecondsLeft(deadline));
    if (!exit_) {
        KillAndReap(pid_);
        // Marks the program as reaped, so that the destructor does not signal a number that may be
        // in use again. The caller learns of the timeout from the empty result.
        exit_ = ExitStatus{};
        return std::nullopt;
    }
    return exit_;
}

}  // namespace e2e
