// Screen regions, the cursor and the one-line prompt.
#include "screen/regions.h"

#include "pc/pc.h"
#include "screen/video.h"
#include "support/console.h"

namespace {

ScreenState State;

void SetShape(CursorLines lines) { SetCursorShape(lines.Start, lines.End); }

}  // namespace

const ScreenState& Screen() { return State; }

// count is in cells: destination needs count * CellBytes bytes, filled character first, attribute
// second, the layout CopyCellsToVideo takes back.
void CopyCellsFromVideo(std::uint16_t sourceOffset, std::uint8_t* destination, std::uint16_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t at = sourceOffset + i * CellBytes;
        if (VideoOutput().SnowAvoidance) {
            // Interrupts stay off until both bytes are read, or a handler could use up the short
            // retrace; they return after each cell, so none waits a whole row.
            DisableInterrupts();
            WaitForRetrace();
        }
        std::uint8_t ch = PeekVideo(VideoOutput().VideoBase, at);
        std::uint8_t attribute = PeekVideo(VideoOutput().VideoBase, at + 1);
        if (VideoOutput().SnowAvoidance) EnableInterrupts();
        destination[i * CellBytes] = ch;
        destination[i * CellBytes + 1] = attribute;
    }
}

void CopyCellsToVideo(const std::uint8_t* source, std::uint16_t destinationOffset, std::uint16_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t at = destinationOffset + i * CellBytes;
        std::uint8_t ch = source[i * CellBytes];
        std::uint8_t attribute = source[i * CellBytes + 1];
        if (VideoOutput().SnowAvoidance) {
            DisableInterrupts();
            WaitForRetrace();
        }
        PokeVideo(VideoOutput().VideoBase, at, ch);
        PokeVideo(VideoOutput().VideoBase, at + 1, attribute);
        if (VideoOutput().SnowAvoidance) EnableInterrupts();
    }
}

namespace {

// Both directions walk the rectangle row by row, Y1 first, one copy a row.
template <typename CopyRow>
void ForEachRegionRow(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, CopyRow copy) {
    // Both ends count: columns 10 to 14 give 5, so the second row starts 5 cells into the buffer.
    // An x2 of x1 - 1 gives 0 and copies nothing; anything lower wraps to a large width.
    std::uint8_t width = static_cast<std::uint8_t>(x2 - x1 + 1);
    if (y1 > y2) return;
    // The counter is an int, since an 8-bit one could never pass a y2 of 255.
    for (int y = y1; y <= y2; ++y)
        copy(CellOffset(x1, static_cast<std::uint8_t>(y)), static_cast<std::uint32_t>((y - y1) * width * CellBytes), width);
}

}  // namespace

void SaveRegion(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t* buffer) {
    ForEachRegionRow(x1, y1, x2, y2, [&](std::uint16_t screen, std::uint32_t at, std::uint8_t width) {
        CopyCellsFromVideo(screen, buffer + at, width);
    });
}

// The buffer stores no corners, only packed rows, so the rectangle must be the one given to
// SaveRegion.
void RestoreRegion(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                   const std::uint8_t* buffer) {
    ForEachRegionRow(x1, y1, x2, y2, [&](std::uint16_t screen, std::uint32_t at, std::uint8_t width) {
        CopyCellsToVideo(buffer + at, screen, width);
    });
}

void PlaceCursor(std::uint8_t x, std::uint8_t y) { MoveConsoleCursor(x, y); }

void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
    RegisterSet r;
    r.AX = 0x0100;
    r.CX = static_cast<std::uint16_t>((startLine << 8) | endLine);
    CallInterrupt(VideoBiosInterrupt, r);
}

// Goes by the segment StartVideoOutput chose, while SetCursorKind reads the BIOS mode byte at each
// call.
void BlockCursor() { SetShape(VideoOutput().VideoBase == MonoSegment ? MonoBlockLines : ColourBlockLines); }

void UnderlineCursor() { SetShape(VideoOutput().VideoBase == MonoSegment ? MonoUnderlineLines : ColourUnderlineLines); }

void SetCursorKind(std::uint8_t kind) {
    bool monochrome = PeekMemory(VideoModeByte) == MonochromeTextMode;
    if (kind == HiddenCursor) SetShape(HiddenLines);
    else SetShape(monochrome ? MonoUnderlineLines : ColourUnderlineLines);
}

void PromptKey(std::uint8_t x, std::uint8_t y, std::uint8_t foreground, std::uint8_t background,
               ShortString text, KeyCode& key) {
    ShortString shown(text.Text().substr(0, ScreenColumns));
    std::uint8_t length = shown.Length;
    std::uint8_t saved[RowBytes];
    // Empty text gives x - 1, a width of 0 that copies nothing. At x 70, 20 characters give 89:
    // the copies run on into the next row just as PutText does, so those cells come back too.
    std::uint8_t lastColumn = static_cast<std::uint8_t>(x + length - 1);
    SaveRegion(x, y, lastColumn, y, saved);
    PutText(x, y, foreground, background, shown);
    key = ReadKeyCode();
    RestoreRegion(x, y, lastColumn, y, saved);
}

// Needs StartConsole first, which measures the rows.
void StartScreenState() { State.ScreenRows = ConsoleRows(); }
