// A line the terminal session runs on: the POSIX terminal (posix/), a
// board caller's connection (door/), the page (web/) or the tests' headless
// stand-in. The session (terminal/terminal.h) holds what every line shares:
// frames and their bells, the waits and the key decoder's deadline, the idle
// limit, the too-small notice and the order of the giving back. A line is
// what differs: how its output goes, how it is waited on and read, how it
// is taken and given back, and how it learns its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/keydecode.h"
#include "terminal/presenter.h"
#include "text/cp437.h"

// What one wait on a line found.
enum class LineWait {
    Nothing,   // the time was over, or a signal ended the wait
    Readable,  // input waits to be read
    Gone,      // the line closed or hung up
};

class TerminalLine {
public:
    virtual ~TerminalLine() = default;

    // Checks that the line can be taken and learns its kind, sending
    // nothing; false with the reason in one line, the line untouched.
    virtual bool Open(std::string& problem) = 0;
    // The character set its typing comes in (after Open).
    virtual Charset TypedIn() const = 0;
    // Takes the line (after the stand-in PC started: input read here is
    // delivered to it). False with the reason, the line given back.
    virtual bool Take(std::string& problem) = 0;
    // Gives the line back as it was found, bounded in time; belowScreen:
    // with the cursor put below the screen, for the shell's next line.
    virtual void GiveBack(bool belowScreen) = 0;

    // Sends a frame of the PC's screen and the bells rung since the last.
    virtual void Show(const ScreenFrame& frame, int bells) = 0;
    // Sends, in place of the screen, the notice that the line is too small
    // (only the bells when it is already shown).
    virtual void ShowTooSmall(int columns, int rows, int bells, bool alreadyShown) = 0;
    // True once the whole screen must be drawn again (at the start, after a
    // resize or a return from a stop), with the line's size then. A line
    // that shows whole frames at the screen's size never has one: the
    // session starts at a size the screen fits.
    virtual bool TakeRedraw(int& /*columns*/, int& /*rows*/) { return false; }

    // Waits at most timeoutMs (negative: without end) for input to read, or
    // only for the time and the line's end when wantInput is false.
    virtual LineWait Wait(int timeoutMs, bool wantInput) = 0;
    // Reads what came, as typed; 0 when nothing did, -1 when the line is gone.
    virtual long Read(std::uint8_t* bytes, std::size_t room) = 0;
    // Called after each wait, the input delivered: a line that asked its
    // terminal questions takes their answers here.
    virtual void AfterWait() {}

    // How long an Esc waits for the rest of its sequence on this line.
    virtual int EscWaitMs() const { return ::EscWaitMs; }
    // The line's clock, in milliseconds: every wait is measured on it.
    virtual long long NowMs() const;
};
