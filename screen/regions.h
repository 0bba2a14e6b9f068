// Screen regions saved into a caller's buffer and put back, the hardware
// cursor's place and shape, a one-line question, and the screen's row count.
#pragma once

#include <cstdint>

#include "input/keys.h"
#include "pc/pc.h"
#include "text/pstring.h"

// The screen's row count, recorded once by StartScreenState.
struct ScreenState {
    std::uint8_t ScreenRows = PcScreenRows;
};
const ScreenState& Screen();

void CopyCellsFromVideo(std::uint16_t sourceOffset, std::uint8_t* destination, std::uint16_t count);
void CopyCellsToVideo(const std::uint8_t* source, std::uint16_t destinationOffset, std::uint16_t count);

void SaveRegion(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t* buffer);
void RestoreRegion(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                   const std::uint8_t* buffer);

// The cursor's shapes, in scan lines of the character cell: 8 lines on a
// colour adapter, 14 on the monochrome one. A start line with the cursor's
// off bit set turns it off.
struct CursorLines {
    std::uint8_t Start, End;
};
constexpr CursorLines ColourBlockLines{0, 7}, MonoBlockLines{0, 13};
constexpr CursorLines ColourUnderlineLines{6, 7}, MonoUnderlineLines{12, 13};
constexpr CursorLines HiddenLines{CursorOffBit, 0};

void PlaceCursor(std::uint8_t x, std::uint8_t y);
void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine);
// The form engine's shapes, of the memory chosen at start-up.
void BlockCursor();
void UnderlineCursor();

// The driver's cursor kinds: the underline of the display's current mode,
// or none.
constexpr std::uint8_t NormalCursor = 1;
constexpr std::uint8_t HiddenCursor = 3;
void SetCursorKind(std::uint8_t kind);

void PromptKey(std::uint8_t x, std::uint8_t y, std::uint8_t foreground, std::uint8_t background,
               ShortString text, KeyCode& key);

void StartScreenState();
