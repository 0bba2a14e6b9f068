// The end-to-end harness: runs a program on a fresh pseudo-terminal, feeds
// everything it writes into a real terminal emulator (libvterm), and lets a
// test type keys, wait for what the screen shows, read cells, colours and
// the cursor, and check that the terminal was given back as it was found.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <string_view>
#include <utility>
#include <vector>

#include "text/palette.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace e2e {

using Milliseconds = std::chrono::milliseconds;

// Generous: the tests also run under the sanitizers, many at a time.
constexpr Milliseconds DefaultTimeout{10000};

struct SessionOptions {
    std::string Program;
    std::vector<std::string> Arguments;  // argv[1] on
    // Added to (or replacing in) the test's own environment. TERM is
    // xterm-256color and LC_ALL C.UTF-8 unless given here; COLORTERM, TMUX,
    // COLUMNS and LINES are removed, so that the machine's own terminal
    // never changes what a test sees.
    std::vector<std::pair<std::string, std::string>> Environment;
    std::vector<std::string> Unset;
    std::string WorkingDirectory;  // empty: the test's own
    int Columns = 80, Rows = 25;
    // False: standard input is /dev/null, output and error still the terminal.
    bool StdinIsTerminal = true;
    // True: the terminal's descriptors are left non-blocking, as a careless
    // parent may leave them.
    bool NonBlocking = false;
    // How the terminal answers questions about its own state (DECRQM,
    // DECRQSS, the device attributes): as libvterm does; as an xterm with
    // meta sends escape (1036) set and a steady block cursor (DECSCUSR 2);
    // or not at all. Answers are held back for AnswerDelay.
    enum class StateAnswers { Emulator, LikeXterm, Nothing };
    StateAnswers Answers = StateAnswers::Emulator;
    Milliseconds AnswerDelay{0};
    // How the colours are told back when asked (DECRQSS for SGR): true, as
    // a terminal that keeps 24-bit colour (libvterm itself does), the
    // direct foreground last set; false, as one that rounds it to its
    // palette, a palette index in its place, so that the program stays in
    // the sixteen colours unless a test says otherwise. (Nothing still
    // answers nothing.)
    bool KeepsDirectColour = false;
    // True: each answer comes in two parts, its first two bytes (Esc [ or
    // Esc P) and, 100 ms later, the rest, as over a slow line.
    bool SplitAnswers = false;
    // LikeXterm only: DECRQM states (mode, state) that replace the xterm's
    // own answer, such as 3 (permanently set) or 4 (permanently reset).
    std::vector<std::pair<int, int>> ModeStatesTold;
    // What the emulated terminal reads the program's bytes above 127 as:
    // UTF-8, or one byte a character as in Latin-1 or code page 437 (as a
    // translator between the program and a UTF-8 terminal would).
    enum class Encoding { Utf8, Latin1, Cp437 } OutputEncoding = Encoding::Utf8;
    // The program's connection: a pseudo-terminal, or a socket with no
    // terminal anywhere (as a bulletin board hands its door the caller's
    // connection): on standard input and output, or with SocketFd at that
    // descriptor alone (standard input and output then /dev/null).
    enum class Line { Terminal, Socket } Connection = Line::Terminal;
    int SocketFd = -1;
    // On a socket: what the program's end may hold of what it sends and the
    // test has not read (SO_SNDBUF, which the kernel doubles and keeps above
    // its least); small, a caller that stops reading holds the program's
    // writes after a frame or two. 0: the system's own.
    int SocketSendRoom = 0;
    // On a socket: the test's end is a telnet client. The program's IAC
    // sequences are kept out of the emulator (TelnetCommands has them) and
    // IAC IAC is one FFh; what the test sends goes as it is.
    bool TelnetClient = false;
    // Bold text brightens its colour, as a board's terminal shows it.
    bool BoldIsBright = false;
    // What the terminal had been told before the program starts (modes a
    // shell or another program left on, such as mouse reporting): it
    // starts in that state, and is given back as it was.
    std::string SetUpBefore;
};

SessionOptions ProgramOptions(std::string program, std::vector<std::string> arguments = {});
// /bin/sh -c command
SessionOptions ShellOptions(std::string command);

// How a program ended.
struct ExitStatus {
    bool Exited = false;  // by exit(): Code is valid
    int Code = -1;
    int Signal = 0;       // killed by this signal
    bool operator==(const ExitStatus&) const = default;
};
std::string Describe(const ExitStatus& status);
// A failed expectation shows the status as Describe words it ("killed by
// signal 6 (SIGABRT)"), not as the struct's bytes.
void PrintTo(const ExitStatus& status, std::ostream* out);
ExitStatus ExitedWith(int code);
ExitStatus KilledBy(int signal);

// The "no colour" of the terminal, as opposed to one of the 16.
constexpr int NotAPcColour = -1;

// One cell of the emulated screen. Its colours are those it shows: in
// reverse video (Reverse), the foreground is the one drawn as background.
struct Cell {
    std::string Text;  // UTF-8; " " for a blank, "" for the right half of a wide character
    // PC colour numbers 0-15 (ANSI red and blue swapped back). A cell in
    // the terminal's default colour reads 7 on 0 with the Default flag set;
    // a colour outside the 16 reads NotAPcColour.
    int Foreground = 7, Background = 0;
    bool DefaultForeground = true, DefaultBackground = true;
    // A colour sent as a 24-bit value: the value itself. A value that is
    // exactly one of the VGA's sixteen reads as that PC colour number above.
    bool DirectForeground = false, DirectBackground = false;
    VgaColour ForegroundRgb{}, BackgroundRgb{};
    bool Blink = false, Bold = false, Reverse = false, Underline = false;
};

enum class CursorShape { Block, Underline, Bar };

struct CursorState {
    int Column = 1, Row = 1;  // from 1
    bool Visible = true;
    CursorShape Shape = CursorShape::Block;
    bool Blinking = true;
    // The last parameter of the Linux console's cursor sequence (CSI ? n c),
    // -1 if none was sent.
    int LinuxCursor = -1;
    // The last parameter of DECSCUSR (CSI n SP q), -1 if none was sent.
    int LastShapeRequest = -1;
};

// A terminal private mode (DECSET / DECRST) as the program left it.
enum class ModeValue { Untouched, On, Off };

class TerminalSession {
public:
    explicit TerminalSession(SessionOptions options);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // --- Input, as a terminal would send it ---
    // False when the bytes could not all be written within the timeout
    // (or the terminal is closed).
    bool Send(std::string_view bytes, Milliseconds timeout = DefaultTimeout);
    // The new size, and SIGWINCH to the program's foreground group.
    void Resize(int columns, int rows);
    void SendSignal(int signal);
    // To the terminal's foreground process group, as the terminal's own
    // keys would send it (to a program that a job-control shell started).
    void SendSignalToForeground(int signal);
    // While paused, nothing the program writes is read, as over a stalled
    // link or on a paused terminal: its writes block once the terminal's
    // buffer is full. The waits still see the program end; its output is
    // read once reading goes on (the terminal's other side is held open
    // meanwhile, so that what the program wrote last is kept for it).
    void PauseReading(bool paused);
    // Closes the master side: the program sees a hung-up terminal.
    void CloseTerminal();
    bool TerminalClosed() const { return masterFd_ < 0; }

    // --- Waiting: each pumps the program's output into the emulator ---
    bool WaitUntil(const std::function<bool()>& condition, Milliseconds timeout = DefaultTimeout);
    // text exactly in the cells from column, row on (from 1).
    bool WaitForText(int column, int row, std::string_view text, Milliseconds timeout = DefaultTimeout);
    bool WaitForRowContaining(int row, std::string_view text, Milliseconds timeout = DefaultTimeout);
    bool WaitForScreenContaining(std::string_view text, Milliseconds timeout = DefaultTimeout);
    bool WaitForCursor(int column, int row, Milliseconds timeout = DefaultTimeout);
    // No output for quiet in a row.
    bool WaitForQuiet(Milliseconds quiet = Milliseconds{200}, Milliseconds timeout = DefaultTimeout);
    // The exit, and all output up to it read.
    std::optional<ExitStatus> WaitForExit(Milliseconds timeout = DefaultTimeout);

    // --- The screen as the emulator shows it ---
    int Columns() const;
    int Rows() const;
    Cell CellAt(int column, int row) const;  // from 1; outside the screen: an empty Text
    // count cells from column, row on, as UTF-8.
    std::string TextAt(int column, int row, int count) const;
    std::string RowText(int row) const;  // trailing blanks dropped
    std::string ScreenText() const;      // every row, joined by newlines
    bool ScreenContains(std::string_view text) const;
    // The rows, numbered, and the cursor: for failure messages.
    std::string Dump() const;
    CursorState Cursor() const;

    // --- What the terminal was told besides the screen ---
    int MouseMode() const { return mouseMode_; }  // VTERM_PROP_MOUSE_*
    bool AlternateScreen() const { return altScreen_; }
    ModeValue PrivateMode(int mode) const;
    int Bells() const { return bells_; }
    int ScrolledLines() const { return scrolledLines_; }
    std::string Title() const { return title_; }

    // Every byte the program wrote to the terminal.
    const std::string& Output() const { return output_; }
    // With a telnet client: every IAC sequence the program sent, as sent.
    const std::string& TelnetCommands() const { return telnetCommands_; }
    // How much of Output() had come when the terminal sent its first answer
    // (std::string::npos: none sent yet).
    std::size_t OutputBeforeFirstAnswer() const { return outputBeforeFirstAnswer_; }

    // --- The program ---
    pid_t Pid() const { return pid_; }
    bool Running();
    std::optional<ExitStatus> Exit() const { return exit_; }

    // --- The terminal given back ---
    const termios& OriginalTermios() const { return originalTermios_; }
    std::optional<termios> CurrentTermios() const;
    // Empty when the terminal is as it was before the program started: the
    // same termios, mouse reporting and bracketed paste off, auto-wrap on,
    // the cursor visible and its shape given back, no alternate screen, no
    // synchronized update left open, the colours reset. Else one line for
    // each thing that differs.
    std::string TerminalGivenBack() const;

private:
    void Start();
    void StartOnSocket();
    // The telnet client's side: the program's bytes without its commands.
    std::string Unframed(const char* bytes, std::size_t length);
    void SetUpEmulator();
    // One poll of at most timeoutMs for output, writable input and the
    // exit; false when nothing can happen any more.
    bool PumpOnce(int timeoutMs);
    void ReadAvailableOutput();
    void FlushPendingInput();
    void ReapIfExited(bool block);
    void DrainAfterExit();
    void Feed(const char* bytes, std::size_t length);
    // A DECSET (h), DECRST (l), XTSAVE (s) or XTRESTORE (r) of one mode.
    void ChangeMode(int mode, char command);
    // An answer to the program, sent now or after the answer delay.
    void Answer(std::string bytes);
    void SendDueAnswers();
    void NoteFirstAnswer();
    // What the terminal was before the program: the modes and the cursor
    // style it says it has.
    ModeValue ModeAtStart(int mode) const;

    friend struct SessionCallbacks;  // libvterm's callbacks reach the fields below

    SessionOptions options_;
    pid_t pid_ = -1;
    int masterFd_ = -1;
    int pidFd_ = -1;
    bool outputEnded_ = false;  // EIO: nothing holds the terminal's other side
    std::string outputEndedBy_;  // how the reading ended, for a failure's report
    std::optional<ExitStatus> exit_;
    termios originalTermios_{};

    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermState* state_ = nullptr;
    VTerm* rawParser_ = nullptr;  // a second emulator, used only to see every sequence

    std::string output_;
    std::string telnetCommands_;
    std::string telnetPending_;  // an IAC sequence cut between two reads
    std::string pendingInput_;
    std::chrono::steady_clock::time_point lastOutput_;

    bool cursorVisible_ = true;
    bool cursorBlink_ = true;
    int cursorShape_ = 1;
    int mouseMode_ = 0;
    bool altScreen_ = false;
    int bells_ = 0;
    int scrolledLines_ = 0;
    std::string title_;
    int linuxCursor_ = -1;
    int lastShapeRequest_ = -1;
    std::size_t outputBeforeFirstAnswer_ = std::string::npos;
    std::string directForeground_;  // the last 38;2 foreground's "r:g:b"; empty: none
    std::map<int, ModeValue> modes_;
    std::map<int, ModeValue> savedModes_;  // XTSAVE keeps one value a mode
    bool readingPaused_ = false;
    int heldSlaveFd_ = -1;
    int startMouseMode_ = 0;               // the emulator's mouse reporting before the program
    std::map<int, ModeValue> startModes_;  // what SetUpBefore set
    int startShape_ = 1;  // the emulator's cursor before the program
    bool startBlink_ = true;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> delayedAnswers_;
};

// A run with no terminal at all: a new session without a controlling
// terminal, standard input from input, output and error collected.
struct DetachedRun {
    std::optional<ExitStatus> Status;  // empty: killed after the timeout
    std::string Stdout, Stderr;
};
DetachedRun RunWithoutTerminal(const SessionOptions& options, std::string_view input = {},
                               Milliseconds timeout = DefaultTimeout);

// A conversation on pipes and no terminal, as an expect script or a screen
// reader's bridge holds one: what the program writes is waited for before
// anything is sent, and standard input stays open until Close.
class PipeSession {
public:
    explicit PipeSession(const SessionOptions& options);
    ~PipeSession();
    PipeSession(const PipeSession&) = delete;
    PipeSession& operator=(const PipeSession&) = delete;

    // Waits until standard output holds text; false at the timeout or
    // when the program has closed it without.
    bool WaitForOutput(std::string_view text, Milliseconds timeout = DefaultTimeout);
    // Sends bytes to standard input (all of them, within the timeout).
    bool Send(std::string_view bytes, Milliseconds timeout = DefaultTimeout);
    // Ends standard input.
    void Close();
    // Waits for the program's end, reading its output meanwhile; empty at
    // the timeout (the program is then killed).
    std::optional<ExitStatus> WaitForExit(Milliseconds timeout = DefaultTimeout);

    const std::string& Stdout() const { return stdout_; }
    const std::string& Stderr() const { return stderr_; }

private:
    bool Pump(int timeoutMs);

    pid_t pid_ = -1;
    int inputFd_ = -1, outputFd_ = -1, errorFd_ = -1;
    std::optional<ExitStatus> exit_;
    std::string stdout_, stderr_;
};

}  // namespace e2e
