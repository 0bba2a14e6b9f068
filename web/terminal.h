// The page as a line of the terminal session: the page draws the cells the
// PC displays, and keys and mouse reports come back from it as the bytes a
// terminal sends, read by the same decoder as on a POSIX terminal. Every
// wait yields to the browser (asynchronous functions under Asyncify): the
// program sleeps until the page has input or the wait's time is over, and a
// wait without a time sets no timer at all.
#pragma once

#include <cstdint>
#include <string>

#include "pc/pc.h"
#include "terminal/line.h"

class PageTerminal final : public TerminalLine {
public:
    bool Open(std::string& problem) override;
    Charset TypedIn() const override { return Charset::Utf8; }
    bool Take(std::string& problem) override;
    void GiveBack(bool belowScreen) override;
    void Show(const ScreenFrame& frame, int bells) override;
    void ShowTooSmall(int columns, int rows, int bells, bool alreadyShown) override;
    LineWait Wait(int timeoutMs, bool wantInput) override;
    long Read(std::uint8_t* bytes, std::size_t room) override;
    long long NowMs() const override;

private:
    void RingTones(int bells);

    // The frame the page shows, so that an unchanged one is not sent again.
    static constexpr std::size_t FrameBytes = PcScreenRows * RowBytes;
    std::uint8_t Shown[FrameBytes] = {};
    HardwareCursor ShownCursor;
    bool AnyShown = false;
    // Input taken from the page ahead of the read that asks for it.
    std::uint8_t Taken[4096];
    int TakenSize = 0;
};
