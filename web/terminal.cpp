// The page's line of the terminal session.
#include "web/terminal.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>

#include "web/page.h"

namespace {

// The bell is the form's error tone: its pitch and length.
constexpr unsigned ToneHertz = 750, ToneMilliseconds = 150;

bool SameCursor(const HardwareCursor& a, const HardwareCursor& b) {
    return a.Column == b.Column && a.Row == b.Row && a.StartLine == b.StartLine && a.EndLine == b.EndLine;
}

}  // namespace

// The page is always there, 80 x 25, with nothing to take or give back.
bool PageTerminal::Open(std::string&) { return true; }
bool PageTerminal::Take(std::string&) { return true; }
void PageTerminal::GiveBack(bool) {}

void PageTerminal::RingTones(int bells) {
    for (; bells > 0; --bells) PageBell(ToneHertz, ToneMilliseconds);
}

// The cells as the text memory holds them, and the hardware cursor with its
// start line, which the page draws as the VGA does.
void PageTerminal::Show(const ScreenFrame& frame, int bells) {
    RingTones(bells);
    const HardwareCursor& cursor = Cursor();
    if (AnyShown && std::memcmp(frame.Cells, Shown, FrameBytes) == 0 && SameCursor(cursor, ShownCursor)) return;
    std::memcpy(Shown, frame.Cells, FrameBytes);
    ShownCursor = cursor;
    AnyShown = true;
    PageShowFrame(frame.Cells, cursor.Column, cursor.Row, cursor.StartLine & ~CursorOffBit,
                  (cursor.StartLine & CursorOffBit) != 0);
}

// The page is never smaller than the screen.
void PageTerminal::ShowTooSmall(int, int, int bells, bool) { RingTones(bells); }

// What the page holds is taken at once, without a wait; else the wait
// yields to the browser.
LineWait PageTerminal::Wait(int timeoutMs, bool wantInput) {
    if (wantInput && TakenSize == 0) TakenSize = PageTakeInput(Taken, static_cast<int>(sizeof Taken));
    if (wantInput && TakenSize > 0) return LineWait::Readable;
    if (timeoutMs != 0) PageWaitForInput(timeoutMs, wantInput);
    if (wantInput) TakenSize = PageTakeInput(Taken, static_cast<int>(sizeof Taken));
    return TakenSize > 0 ? LineWait::Readable : LineWait::Nothing;
}

long PageTerminal::Read(std::uint8_t* bytes, std::size_t room) {
    std::size_t size = std::min(room, static_cast<std::size_t>(std::max(TakenSize, 0)));
    std::memcpy(bytes, Taken, size);
    std::memmove(Taken, Taken + size, static_cast<std::size_t>(TakenSize) - size);
    TakenSize -= static_cast<int>(size);
    return static_cast<long>(size);
}

long long PageTerminal::NowMs() const { return static_cast<long long>(emscripten_get_now()); }
