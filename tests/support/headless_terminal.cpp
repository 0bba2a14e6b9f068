// The headless stand-in for the terminal: a line whose waits return at once.
#include "tests/support/headless_terminal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "terminal/delivery.h"
#include "terminal/line.h"

namespace {

// A test that keeps waiting with nothing left to read has run out of the
// keys it gave; after this many empty waits it is stopped.
constexpr int StarvedLimit = 20000;

// No terminal: the frames are dropped, and a pause moves
// the line's own clock on at once.
class HeadlessLine final : public TerminalLine {
public:
    bool Open(std::string&) override { return true; }
    Charset TypedIn() const override { return Charset::Utf8; }
    bool Take(std::string&) override { return true; }
    void GiveBack(bool) override {}
    void Show(const ScreenFrame&, int) override {}
    void ShowTooSmall(int, int, int, bool) override {}
    LineWait Wait(int timeoutMs, bool wantInput) override;
    long Read(std::uint8_t*, std::size_t) override { return 0; }
    long long NowMs() const override { return Clock; }

    int Starved = 0;
    std::uint64_t Paused = 0;
    long long Clock = 0;
};

LineWait HeadlessLine::Wait(int timeoutMs, bool) {
    if (timeoutMs > 0) {
        Clock += timeoutMs;
        Paused += static_cast<std::uint64_t>(timeoutMs);
        Starved = 0;
    } else if (timeoutMs < 0 && KeyPairWaiting()) {
        Starved = 0;
    } else if (timeoutMs < 0 && ++Starved > StarvedLimit) {
        std::fputs("headless PC: the program waits for input that the test never gave\n", stderr);
        std::abort();
    }
    return LineWait::Nothing;
}

HeadlessLine Line;

void SettleIfWaiting() {
    if (DecoderWaitLength() >= 0) SettleDecoder(KeptKeys::All);
}

}  // namespace

void UseHeadlessPc(const PcConfig& config) {
    std::uint64_t paused = Line.Paused;
    long long clock = Line.Clock;
    Line = HeadlessLine{};
    Line.Paused = paused;
    Line.Clock = clock;
    std::string problem;
    StartTerminal(Line, config, problem);
}

void FeedTerminalInput(std::string_view bytes) {
    DeliverBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), KeptKeys::All);
    SettleIfWaiting();
}

std::uint64_t BellsRung() { return BellsRungSinceStart(); }

std::uint64_t PausedMilliseconds() { return Line.Paused; }
