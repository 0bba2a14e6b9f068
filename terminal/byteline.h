// What the lines of bytes share (the POSIX terminal, the door's caller):
// each frame turned into the terminal's bytes by the presenter, the size it
// draws for, the redraw after a change of it.
#pragma once

#include <csignal>
#include <string_view>

#include "terminal/line.h"
#include "terminal/presenter.h"
#include "terminal/termkind.h"

class ByteLine : public TerminalLine {
public:
    Charset TypedIn() const override { return Kind.Characters; }
    void Show(const ScreenFrame& frame, int bells) override;
    void ShowTooSmall(int columns, int rows, int bells, bool alreadyShown) override;
    bool TakeRedraw(int& columns, int& rows) override;

protected:
    // Writes the bytes of one frame, waiting timeoutMs at most (negative:
    // without end) for a line that takes no more: the session's idle limit
    // ends the wait on a stalled peer. False when not all went out.
    virtual bool Write(std::string_view bytes, int timeoutMs) = 0;

    // The presenter set for this kind, at the smallest size until told.
    void StartPresenter(const TerminalKind& kind);
    // The line's size as now learned: the next frame draws everything.
    void SetSize(int columns, int rows);
    // A terminal that said it keeps 24-bit colour gets the PC's own
    // colours from now on.
    void TakeTrueColour();
    // A line that stopped reading (a stalled link, a paused terminal, a
    // caller gone quiet) must not hold the program when it is given back or
    // taken again: those writes wait this long at most, all told. What does
    // not fit is lost, and the program goes on (or ends) regardless.
    static constexpr long long GiveBackWriteMs = 300;

    // The sequence that puts the cursor on the first column below the
    // screen (on the line's last row at most) with the colours reset,
    // built into text without allocating: safe inside a signal handler.
    std::size_t BelowScreen(char* text, std::size_t room) const;

    TerminalKind Kind;
    PresenterState Presenter;
    int Columns = MinimumTerminalColumns, Rows = MinimumTerminalRows;
    // A frame's synchronized update is on its way out and not yet closed:
    // a signal's giving back closes it first.
    volatile sig_atomic_t UpdateOpen = 0;

private:
    bool RedrawPending = true;
};
