// The page as a line of the terminal session: the screen goes to the page's
// terminal emulator through the same presenter as on a POSIX terminal, and
// keys and mouse reports come back from it as the bytes a terminal sends,
// read by the same decoder. Every wait yields to the browser (asynchronous
// functions under Asyncify): the program sleeps until the page has input or
// the wait's time is over, and a wait without a time sets no timer at all.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/byteline.h"

class PageTerminal final : public ByteLine {
public:
    bool Open(std::string& problem) override;
    bool Take(std::string& problem) override;
    void GiveBack(bool belowScreen) override;
    void Show(const ScreenFrame& frame, int bells) override;
    LineWait Wait(int timeoutMs, bool wantInput) override;
    long Read(std::uint8_t* bytes, std::size_t room) override;
    long long NowMs() const override;

private:
    bool Write(std::string_view bytes, int timeoutMs) override;
    // Input taken from the page ahead of the read that asks for it.
    std::uint8_t Taken[4096];
    int TakenSize = 0;
};
