// The browser's terminal beneath the stand-in PC: the page draws the cells
// the PC displays, and keys and mouse reports come back from it as the
// bytes a terminal sends, read by the same decoder as on a POSIX terminal. Every wait yields to the
// browser (asynchronous functions under Asyncify): the program sleeps until
// the page has input or the wait's time is over, and a wait without a time
// sets no timer at all.
#include "terminal/terminal.h"

#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "pc/pc.h"
#include "posix/signals.h"  // what the shared code asks of signals
#include "terminal/delivery.h"
#include "web/page.h"

namespace {

// Bells rung since the last frame, sent with it: a flood of refused keys
// rings a few, not one each.
constexpr int MostBellsAFrame = 8;
// The bell is the form's error tone: its pitch and length.
constexpr unsigned ToneHertz = 750, ToneMilliseconds = 150;

constexpr std::size_t FrameBytes = PcScreenRows * RowBytes;

struct WebTerminalState {
    bool Taken = false;
    int BellsPending = 0;
    double LastByteMs = 0;  // when the last input came, for the decoder's wait
    // The frame the page shows, so that an unchanged one is not sent again.
    std::uint8_t Shown[FrameBytes] = {};
    HardwareCursor ShownCursor;
    bool AnyShown = false;
};
WebTerminalState Web;

bool ReadingInput() { return KeyPairsWaiting() < BiosKeyBufferKeys || DecoderWaitLength() >= 0; }

int MillisecondsSinceLastByte() { return static_cast<int>(emscripten_get_now() - Web.LastByteMs); }

// The wait asked for, cut to the decoder's deadline; none when held events
// were just released, since they are what the caller waits for.
int WaitLength(int timeoutMs, bool released) {
    int wait = released ? 0 : timeoutMs;
    int decoderWait = DecoderWaitLength();
    if (decoderWait >= 0) {
        int left = decoderWait - MillisecondsSinceLastByte();
        if (left < 0) left = 0;
        if (wait < 0 || wait > left) wait = left;
    }
    return wait;
}

// Takes what the page holds of input; false when it held nothing.
bool TakePageInput() {
    std::uint8_t bytes[4096];
    int n = PageTakeInput(bytes, static_cast<int>(sizeof bytes));
    if (n <= 0) return false;
    Web.LastByteMs = emscripten_get_now();
    DeliverBytes(bytes, static_cast<std::size_t>(n), KeptKeys::All);
    return true;
}

bool SameCursor(const HardwareCursor& a, const HardwareCursor& b) {
    return a.Column == b.Column && a.Row == b.Row && a.StartLine == b.StartLine && a.EndLine == b.EndLine;
}

void ShowFrameOnPage() {
    const std::uint8_t* cells = DisplayedCells();
    const HardwareCursor& cursor = Cursor();
    if (Web.AnyShown && std::memcmp(cells, Web.Shown, FrameBytes) == 0 && SameCursor(cursor, Web.ShownCursor)) return;
    std::memcpy(Web.Shown, cells, FrameBytes);
    Web.ShownCursor = cursor;
    Web.AnyShown = true;
    PageShowFrame(cells, cursor.Column, cursor.Row, cursor.StartLine & ~CursorOffBit, (cursor.StartLine & CursorOffBit) != 0);
}

void WaitUntil(double deadlineMs, bool endOnInput) {
    for (;;) {
        if (endOnInput && !KeyBufferEmpty()) return;
        double left = deadlineMs - emscripten_get_now();
        if (left <= 0) return;
        WaitForInput(static_cast<int>(left + 0.999));
    }
}

}  // namespace

// The page is always a terminal, of one kind whatever the command line.
bool StartTerminal(const PcConfig& machine, const TerminalOverrides&, std::string&) {
    StartPc(machine);
    ResetDelivery(Charset::Utf8);
    Web = WebTerminalState{};
    Web.Taken = true;
    return true;
}

void RestoreTerminal() {
    if (!Web.Taken) return;
    FlushScreen();
    Web.Taken = false;
}

void FlushScreen() {
    if (!Web.Taken) return;
    for (; Web.BellsPending > 0; --Web.BellsPending) PageBell(ToneHertz, ToneMilliseconds);
    ShowFrameOnPage();
}

void WaitForInput(int timeoutMs) {
    bool released = ReleaseHeldEvents(KeptKeys::All);
    FlushScreen();
    bool reading = ReadingInput();
    if (reading && TakePageInput()) return;
    int wait = WaitLength(timeoutMs, released);
    if (wait != 0) PageWaitForInput(wait, reading);
    bool got = reading && TakePageInput();
    if (!got && DecoderWaitLength() >= 0 && MillisecondsSinceLastByte() >= DecoderWaitLength())
        SettleDecoder(KeptKeys::All);
}

void WaitForInputFor(unsigned milliseconds) { WaitUntil(emscripten_get_now() + milliseconds, false); }

void WaitForInputAtMost(unsigned milliseconds) { WaitUntil(emscripten_get_now() + milliseconds, true); }

void RingBell() {
    if (Web.BellsPending < MostBellsAFrame) ++Web.BellsPending;
}

// A page has no signals: nothing to install.
void InstallSignalHandlers(const TerminalActions&) {}
