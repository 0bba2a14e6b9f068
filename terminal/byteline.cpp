// The lines of bytes: frames through the presenter.
#include "terminal/byteline.h"

#include <string>

#include "terminal/delivery.h"
#include "terminal/idle.h"
#include "terminal/sequences.h"

// Sends frames and notices as single writes, each wait cut to the session's time limits. A new
// size or newly learned true colour invalidates the presenter, so the next frame is drawn whole; a
// new size also raises the redraw flag, which is taken once.
void ByteLine::Show(const ScreenFrame& frame, int bells) {
    std::string out(static_cast<std::size_t>(bells), '\a');
    out += RenderFrame(Presenter, frame);
    if (out.empty()) return;
    // Set before the first byte leaves, so a signal during the write finds the update marked open.
    if (out.find(sequence::BeginUpdate) != std::string::npos) UpdateOpen = 1;
    Write(out, IdleWaitLength(-1));
    UpdateOpen = 0;
}

void ByteLine::ShowTooSmall(int columns, int rows, int bells, bool alreadyShown) {
    std::string out(static_cast<std::size_t>(bells), '\a');
    if (!alreadyShown) out += TooSmallNotice(columns, rows);
    if (!out.empty()) Write(out, IdleWaitLength(-1));
}

bool ByteLine::TakeRedraw(int& columns, int& rows) {
    if (!RedrawPending) return false;
    RedrawPending = false;
    columns = Columns;
    rows = Rows;
    return true;
}

void ByteLine::StartPresenter(const TerminalKind& kind) {
    Kind = kind;
    ResetPresenter(Presenter, MinimumTerminalColumns, MinimumTerminalRows, Kind);
}

void ByteLine::SetSize(int columns, int rows) {
    Columns = columns;
    Rows = rows;
    Presenter.TerminalColumns = columns;
    Presenter.TerminalRows = rows;
    InvalidatePresenter(Presenter);
    RedrawPending = true;
}

void ByteLine::TakeTrueColour() {
    // Both -1 (not told) and 0 (no) leave the colours alone.
    if (!Kind.AsksTrueColour || AnswersHeard().DirectColour != 1) return;
    Kind.AsksTrueColour = false;
    Kind.TrueColour = true;
    Presenter.Kind = Kind;
    InvalidatePresenter(Presenter);
}

std::size_t ByteLine::BelowScreen(char* text, std::size_t room) const {
    std::string_view reset = sequence::ResetColours;
    // The tail's line feed then moves the cursor below this row.
    int row = Rows < PcScreenRows ? Rows : PcScreenRows;
    const char tail[] = ";1H\r\n";
    // The 4 covers Esc, [ and two row digits; too little room yields 0, not a partial sequence.
    if (room < reset.size() + 4 + sizeof tail) return 0;
    std::size_t n = 0;
    for (char c : reset) text[n++] = c;
    text[n++] = '\x1b';
    text[n++] = '[';
    // Row 12 gives 1 then 2; row 7 gives just 7.
    if (row >= 10) text[n++] = static_cast<char>('0' + row / 10);
    text[n++] = static_cast<char>('0' + row % 10);
    for (const char* t = tail; *t; ++t) text[n++] = *t;
    return n;
}
