// The page's line of the terminal session.
#include "web/terminal.h"

#include <emscripten.h>

#include <cstring>

#include "terminal/sequences.h"
#include "terminal/termkind.h"
#include "web/page.h"

namespace {

// The bell is the form's error tone: its pitch and length.
constexpr unsigned ToneHertz = 750, ToneMilliseconds = 150;

// The emulator of the page: the 80 x 25 screen of an xterm with 24-bit
// colours that takes UTF-8.
TerminalKind PageTerminalKind() {
    TerminalClues clues;
    clues.Term = "xterm-256color";
    clues.ColourTerm = "truecolor";
    clues.Codeset = "UTF-8";
    return KindOf(clues);
}

}  // namespace

// The page is always a terminal, of one kind.
bool PageTerminal::Open(std::string&) {
    StartPresenter(PageTerminalKind());
    SetSize(ScreenColumns, PcScreenRows);
    return true;
}

bool PageTerminal::Take(std::string&) {
    Write(sequence::PageTakeModes, -1);
    return true;
}

void PageTerminal::GiveBack(bool) { Write(sequence::PageGiveBack, -1); }

// Each bell the page's tone, the frame for its emulator.
void PageTerminal::Show(const ScreenFrame& frame, int bells) {
    for (; bells > 0; --bells) PageBell(ToneHertz, ToneMilliseconds);
    ByteLine::Show(frame, 0);
}

bool PageTerminal::Write(std::string_view bytes, int) {
    if (!bytes.empty()) PageWrite(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    return true;
}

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
    std::size_t size = std::min(room, static_cast<std::size_t>(TakenSize > 0 ? TakenSize : 0));
    std::memcpy(bytes, Taken, size);
    std::memmove(Taken, Taken + size, static_cast<std::size_t>(TakenSize) - size);
    TakenSize -= static_cast<int>(size);
    return static_cast<long>(size);
}

long long PageTerminal::NowMs() const { return static_cast<long long>(emscripten_get_now()); }
