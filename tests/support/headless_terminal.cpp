// The headless stand-in for the terminal: every wait returns at once.
#include "tests/support/headless_terminal.h"

#include <cstdio>
#include <cstdlib>

#include "terminal/delivery.h"

namespace {

// A test that keeps waiting with nothing left to read has run out of the
// keys it gave; after this many empty waits it is stopped.
constexpr int StarvedLimit = 20000;

int Starved = 0;
std::uint64_t Bells = 0;
std::uint64_t Paused = 0;

void SettleIfWaiting() {
    if (DecoderWaitLength() >= 0) SettleDecoder(KeptKeys::All);
}

void WaitForKeysGiven() {
    ReleaseHeldEvents(KeptKeys::All);
    SettleIfWaiting();
    if (KeyPairWaiting()) {
        Starved = 0;
        return;
    }
    if (++Starved > StarvedLimit) {
        std::fputs("headless PC: the program waits for input that the test never gave\n", stderr);
        std::abort();
    }
}

}  // namespace

void UseHeadlessPc(const PcConfig& config) {
    Starved = 0;
    ResetDelivery();
    StartPc(config);
}

void FeedTerminalInput(std::string_view bytes) {
    DeliverBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), KeptKeys::All);
    SettleIfWaiting();
}

std::uint64_t BellsRung() { return Bells; }
std::uint64_t PausedMilliseconds() { return Paused; }

// The terminal's functions, as the headless PC has them.

bool StartTerminal(const PcConfig&, const TerminalOverrides&, std::string&) { return true; }
void RestoreTerminal() {}
void FlushScreen() {}
void WaitForInput(int) { WaitForKeysGiven(); }

void WaitForInputFor(unsigned milliseconds) {
    Paused += milliseconds;
    WaitForKeysGiven();
    Starved = 0;
}

void WaitForInputAtMost(unsigned milliseconds) {
    if (!KeyBufferEmpty()) return;
    WaitForInputFor(milliseconds);
}

void RingBell() { ++Bells; }
