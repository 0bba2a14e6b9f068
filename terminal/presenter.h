// Turns the PC screen (80 x 25 cells of code page 437 and attributes, the
// hardware cursor) into terminal output: a diff against what the terminal
// already shows, in as few bytes as the terminal allows.
#pragma once

#include <cstdint>
#include <string>

#include "pc/pc.h"
#include "terminal/termkind.h"

struct ScreenFrame {
    const std::uint8_t* Cells = nullptr;  // 80 x 25 words: character, attribute
    int CursorColumn = 1, CursorRow = 1;  // from 1
    bool CursorVisible = true;
    bool CursorBlock = false;  // a block, else an underline
};

// The smallest terminal that shows the screen: every column, and the rows
// down to the last one the screens draw on; a smaller one gets the notice.
constexpr int MinimumTerminalColumns = ScreenColumns, MinimumTerminalRows = 24;

// One cell as the terminal has it.
struct ShownCell {
    std::uint8_t Glyph = 0;
    std::uint16_t Colours = 0;
};

struct PresenterState {
    int TerminalColumns = MinimumTerminalColumns, TerminalRows = MinimumTerminalRows;
    TerminalKind Kind;          // what this terminal does unlike an xterm
    bool Valid = false;         // false: the next frame draws everything
    // Each cell as the terminal has it: the glyph sent (a full block may go
    // as a blank in reverse video) and its colours, foreground in bits 0-3,
    // background in 4-7, blink in 8, reverse in 9. Colours a cell does not
    // show (a blank's foreground) may differ from the frame's.
    ShownCell Shown[PcScreenRows][ScreenColumns] = {};
    // The frame's own rows as they were last drawn, where they were.
    std::uint8_t Drawn[PcScreenRows][RowBytes] = {};
    bool RowDrawn[PcScreenRows] = {};
    // What the terminal's own state is known to be.
    int Column = 0, Row = 0;    // the terminal cursor, 0 when unknown
    int Attribute = -1;         // the colours of the current SGR as Shown has them, -1 unknown
    int ShapeShown = -1;        // -1 unknown, 0 hidden, 1 underline, 2 block
    bool LineDrawing = false;   // DEC's line-drawing set is switched in (only within a frame)
    // An erase tried for its bytes alone: every cell is taken as
    // ErasedCell, and nothing drawn is kept in Shown.
    bool ErasedTrial = false;
    ShownCell ErasedCell{};
};

void ResetPresenter(PresenterState& state, int terminalColumns, int terminalRows, const TerminalKind& kind);
// The next frame draws every cell again (after a resize or a return from a stop).
void InvalidatePresenter(PresenterState& state);
// The bytes that bring the terminal from what it shows to frame; empty when
// nothing changed. Rows beyond the terminal are not drawn. A frame of more
// than a few cells is wrapped in synchronized-update mode.
std::string RenderFrame(PresenterState& state, const ScreenFrame& frame);

// The stand-in PC's screen as its display shows it: the displayed cells and
// the hardware cursor, its shape read as block or underline.
ScreenFrame DisplayedFrame();
// What a terminal smaller than the minimum shows instead of the screen.
std::string TooSmallNotice(int terminalColumns, int terminalRows);
