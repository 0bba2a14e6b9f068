// Measures the presenter: the bytes it sends for a full redraw of a busy
// screen, of a mostly blank one and of the title screen and for a one-cell
// change, in the terminal's sixteen colours and in 24-bit colour, and the
// time of one RenderFrame for an unchanged and for a fully changed frame.
//
//   presenter_bench
//
// Prints a table: figure, value, unit.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/screens.h"
#include "pc/pc.h"
#include "terminal/presenter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr int CellCount = Columns * Rows;

using Cells = std::vector<std::uint8_t>;

void SetCell(Cells& cells, int index, std::uint8_t glyph, std::uint8_t attribute) {
    cells[index * 2] = glyph;
    cells[index * 2 + 1] = attribute;
}

// Art of the kind the title screens have: shades, blocks and lines in runs
// of a few colours, hardly a blank.
Cells BusyScreen(unsigned seed) {
    std::mt19937 random(seed);
    const std::uint8_t glyphs[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xC4, 0xCD, 'O', 'R', 'Z', 'A'};
    Cells cells(CellCount * 2);
    std::uint8_t attribute = 0x1F;
    for (int i = 0; i < CellCount; ++i) {
        if (random() % 6 == 0) attribute = static_cast<std::uint8_t>(random() % 128);
        SetCell(cells, i, glyphs[random() % sizeof glyphs], attribute);
    }
    return cells;
}

// A form screen: a blue background, a title and a few labels.
Cells MostlyBlankScreen() {
    Cells cells(CellCount * 2);
    for (int i = 0; i < CellCount; ++i) SetCell(cells, i, ' ', 0x17);
    const std::string title = "Application Generator  v1.0";
    for (std::size_t i = 0; i < title.size(); ++i) SetCell(cells, 80 + 26 + static_cast<int>(i), title[i], 0x1F);
    for (int row = 5; row < 15; row += 2) {
        const std::string label = "Handle    :";
        for (std::size_t i = 0; i < label.size(); ++i) SetCell(cells, row * 80 + 4 + static_cast<int>(i), label[i], 0x1E);
    }
    return cells;
}

ScreenFrame FrameOf(const Cells& cells) {
    ScreenFrame frame;
    frame.Cells = cells.data();
    frame.CursorColumn = 18;
    frame.CursorRow = 6;
    return frame;
}

TerminalKind Colours(bool trueColour) {
    TerminalKind kind;
    kind.TrueColour = trueColour;
    return kind;
}

// The title screen as the program draws it.
Cells TitleScreenCells() {
    StartPc(PcConfig{});
    DrawScreen(TitleScreen);
    return Cells(DisplayedCells(), DisplayedCells() + CellCount * 2);
}

std::size_t FullRedrawBytes(const Cells& cells, bool trueColour = false) {
    PresenterState state;
    ResetPresenter(state, Columns, Rows, Colours(trueColour));
    return RenderFrame(state, FrameOf(cells)).size();
}

// A character typed into a mostly blank screen already shown; returns the
// bytes of its frame and leaves state, cells and frame just after it.
std::size_t TypeFirstCharacter(PresenterState& state, Cells& cells, ScreenFrame& frame, bool trueColour) {
    cells = MostlyBlankScreen();
    ResetPresenter(state, Columns, Rows, Colours(trueColour));
    RenderFrame(state, FrameOf(cells));
    SetCell(cells, 5 * 80 + 17, 'J', 0x17);
    frame = FrameOf(cells);
    frame.CursorColumn = 19;
    return RenderFrame(state, frame).size();
}

std::size_t OneCellChangeBytes(bool trueColour = false) {
    PresenterState state;
    Cells cells;
    ScreenFrame frame;
    return TypeFirstCharacter(state, cells, frame, trueColour);
}

// A character typed after another in the same field: its colours are set.
std::size_t NextTypedCharacterBytes(bool trueColour) {
    PresenterState state;
    Cells cells;
    ScreenFrame frame;
    TypeFirstCharacter(state, cells, frame, trueColour);
    SetCell(cells, 5 * 80 + 18, 'o', 0x17);
    frame.CursorColumn = 20;
    return RenderFrame(state, frame).size();
}

// Microseconds per RenderFrame, the frames taken in turn.
double MicrosecondsPerFrame(const std::vector<Cells>& frames, int count) {
    PresenterState state;
    ResetPresenter(state, Columns, Rows, TerminalKind{});
    std::size_t bytes = RenderFrame(state, FrameOf(frames[0])).size();
    auto start = Clock::now();
    for (int i = 1; i <= count; ++i) bytes += RenderFrame(state, FrameOf(frames[i % frames.size()])).size();
    std::chrono::duration<double, std::micro> spent = Clock::now() - start;
    // Keeps the work from being optimised away.
    if (bytes == 0) std::puts("");
    return spent.count() / count;
}

}  // namespace

int main() {
    Cells busy = BusyScreen(1);
    Cells otherBusy = BusyScreen(2);
    Cells blank = MostlyBlankScreen();
    std::printf("%-40s %12s %s\n", "figure", "value", "unit");
    std::printf("%-40s %12zu %s\n", "full redraw, busy screen", FullRedrawBytes(busy), "bytes");
    std::printf("%-40s %12zu %s\n", "full redraw, mostly blank screen", FullRedrawBytes(blank), "bytes");
    std::printf("%-40s %12zu %s\n", "one typed character", OneCellChangeBytes(), "bytes");
    Cells title = TitleScreenCells();
    std::printf("%-40s %12zu %s\n", "full redraw, title screen", FullRedrawBytes(title), "bytes");
    std::printf("%-40s %12zu %s\n", "full redraw, title screen, 24-bit", FullRedrawBytes(title, true), "bytes");
    std::printf("%-40s %12zu %s\n", "full redraw, busy screen, 24-bit", FullRedrawBytes(busy, true), "bytes");
    std::printf("%-40s %12zu %s\n", "full redraw, mostly blank screen, 24-bit", FullRedrawBytes(blank, true),
                "bytes");
    std::printf("%-40s %12zu %s\n", "one typed character, 24-bit", OneCellChangeBytes(true), "bytes");
    std::printf("%-40s %12zu %s\n", "next typed character", NextTypedCharacterBytes(false), "bytes");
    std::printf("%-40s %12zu %s\n", "next typed character, 24-bit", NextTypedCharacterBytes(true), "bytes");
    std::printf("%-40s %12.3f %s\n", "RenderFrame, unchanged frame", MicrosecondsPerFrame({busy}, 200000), "us");
    std::printf("%-40s %12.3f %s\n", "RenderFrame, every cell changed", MicrosecondsPerFrame({busy, otherBusy}, 5000),
                "us");
    return 0;
}
