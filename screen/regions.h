// Screen regions saved into a caller's buffer and put back, the hardware
// cursor's place and shape, a one-line question, and the screen's row count.
#pragma once

#include <cstdint>

#include "input/keys.h"
#include "support/pstring.h"

extern std::uint8_t ScreenRows;

void CopyCellsFromVideo(std::uint16_t sourceOffset, std::uint8_t* destination, std::uint16_t count);
void CopyCellsToVideo(const std::uint8_t* source, std::uint16_t destinationOffset, std::uint16_t count);

void SaveRegion(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t* buffer);
void RestoreRegion(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                   const std::uint8_t* buffer);

void PlaceCursor(std::uint8_t x, std::uint8_t y);
void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine);
void BlockCursor();
void UnderlineCursor();

void PromptKey(std::uint8_t x, std::uint8_t y, std::uint8_t foreground, std::uint8_t background,
               ShortString text, KeyCode& key);

void StartScreenState();
