// The terminal session: what every line shares.
#include "terminal/terminal.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "terminal/delivery.h"
#include "terminal/idle.h"
#include "terminal/line.h"
#include "terminal/presenter.h"

namespace {

// Each tone its bell, but tones that come much faster than frames (a flood
// of refused keys) a few bells a frame, not a megabyte of them.
constexpr int MostBellsAFrame = 8;
// One read's room: more waits on the line for the next.
constexpr std::size_t ReadRoom = 4096;

struct SessionState {
    TerminalLine* Line = nullptr;
    bool Taken = false;
    int BellsPending = 0;  // rung since the last frame, sent with the next
    // The size as last learned; too small for the screen, the notice is
    // shown once instead of it.
    int Columns = MinimumTerminalColumns, Rows = MinimumTerminalRows;
    bool TooSmall = false;
    bool NoticeShown = false;
    long long LastByteMs = 0;  // on the line's clock, for the decoder's deadline
};
SessionState Session;
std::uint64_t BellsRung = 0;

void TakeRedraw() {
    if (!Session.Line->TakeRedraw(Session.Columns, Session.Rows)) return;
    Session.TooSmall = Session.Columns < MinimumTerminalColumns || Session.Rows < MinimumTerminalRows;
    Session.NoticeShown = false;
}

// Keys typed while the screen cannot be seen would act blind.
KeptKeys KeptKeysNow() { return Session.TooSmall ? KeptKeys::None : KeptKeys::All; }

[[noreturn]] void LineGone() {
    if (Session.Taken) Session.Line->GiveBack(false);
    Session.Taken = false;
    throw TerminalGone{};
}

// Nothing came for the idle limit, or the time left is over: main says so
// where it may, gives the line back and ends the session; an application
// not yet written stays unwritten.
void EndSessionForTime() {
    if (TimeLeftOver()) throw TimeLeftEnded{};
    if (IdleLimitReached()) throw IdleSessionEnded{IdleLimitSeconds()};
}

// The line is read only while the PC's own buffer has room: a flood of
// keys (a held key, a paste on a terminal without bracketed paste) waits in
// the line instead of being thrown away, and a key typed after it is still
// read. A sequence begun, or a bracketed paste, is read on, so that an Esc
// is never taken for a lone one and pasted text takes no room.
bool ReadingInput() {
    return KeyPairsWaiting() < BiosKeyBufferKeys || DecoderWaitLength(Session.Line->EscWaitMs()) >= 0;
}

int MillisecondsSinceLastByte() {
    long long since = Session.Line->NowMs() - Session.LastByteMs;
    return static_cast<int>(std::min<long long>(since, std::numeric_limits<int>::max()));
}

// The decoder's deadline, counted from the last byte read.
bool DecoderDue() {
    int decoderWait = DecoderWaitLength(Session.Line->EscWaitMs());
    return decoderWait >= 0 && MillisecondsSinceLastByte() >= decoderWait;
}

// The wait: the caller's, cut to the decoder's deadline; none when held
// events were just released, since they are what the caller waits for.
int WaitLength(int timeoutMs, bool released) {
    int wait = released ? 0 : timeoutMs;
    int decoderWait = DecoderWaitLength(Session.Line->EscWaitMs());
    if (decoderWait >= 0) {
        int left = decoderWait - MillisecondsSinceLastByte();
        if (left < 0) left = 0;
        if (wait < 0 || wait > left) wait = left;
    }
    return wait;
}

// Reads what the line has; false when nothing was there.
bool ReadLine() {
    std::uint8_t bytes[ReadRoom];
    long n = Session.Line->Read(bytes, sizeof bytes);
    if (n < 0) LineGone();
    if (n == 0) return false;
    if (MillisecondsSinceLastByte() >= LateTailWindowMs(Session.Line->EscWaitMs())) ForgetLateKeyTail();
    Session.LastByteMs = Session.Line->NowMs();
    NoteInput();
    DeliverBytes(bytes, static_cast<std::size_t>(n), KeptKeysNow());
    return true;
}

void WaitUntil(long long deadlineMs, bool endOnInput) {
    for (;;) {
        if (endOnInput && !KeyBufferEmpty()) return;
        long long left = deadlineMs - Session.Line->NowMs();
        if (left <= 0) return;
        WaitForInput(static_cast<int>(left));
    }
}

}  // namespace

long long TerminalLine::NowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool StartTerminal(TerminalLine& line, const PcConfig& machine, std::string& problem) {
    Session = SessionState{};
    Session.Line = &line;
    if (!line.Open(problem)) return false;
    StartPc(machine);
    ResetDelivery(line.TypedIn());
    if (!line.Take(problem)) return false;
    Session.Taken = true;
    TakeRedraw();
    return true;
}

void RestoreTerminal(bool belowScreen) {
    if (!Session.Taken) return;
    FlushScreen();
    Session.Line->GiveBack(belowScreen);
    Session.Taken = false;
}

void FlushScreen() {
    if (!Session.Taken) return;
    TakeRedraw();
    int bells = Session.BellsPending;
    Session.BellsPending = 0;
    if (Session.TooSmall) {
        Session.Line->ShowTooSmall(Session.Columns, Session.Rows, bells, Session.NoticeShown);
        Session.NoticeShown = true;
    } else {
        Session.Line->Show(DisplayedFrame(), bells);
    }
}

void WaitForInput(int timeoutMs) {
    if (!Session.Line) return;
    // Before the screen goes out: a caller with no time left at the start
    // sees nothing but why.
    EndSessionForTime();
    TakeRedraw();
    bool released = ReleaseHeldEvents(KeptKeysNow());
    FlushScreen();
    bool reading = ReadingInput();
    LineWait found = Session.Line->Wait(WaitLength(IdleWaitLength(timeoutMs), released), reading);
    if (found == LineWait::Gone) LineGone();
    bool got = found == LineWait::Readable && reading && ReadLine();
    if (!got && DecoderDue()) SettleDecoder(KeptKeysNow());
    Session.Line->AfterWait();
    TakeRedraw();
    EndSessionForTime();
}

void WaitForInputFor(unsigned milliseconds) {
    if (Session.Line) WaitUntil(Session.Line->NowMs() + milliseconds, false);
}

void WaitForInputAtMost(unsigned milliseconds) {
    if (Session.Line) WaitUntil(Session.Line->NowMs() + milliseconds, true);
}

void RingBell() {
    ++BellsRung;
    if (Session.BellsPending < MostBellsAFrame) ++Session.BellsPending;
}

std::uint64_t BellsRungSinceStart() { return BellsRung; }
