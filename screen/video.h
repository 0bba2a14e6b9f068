// Direct video text writing: colour attributes, the choice of video memory
// and snow guard made at start-up, cell addresses, PutText and RepeatChar.
#pragma once

#include <cstdint>

#include "support/pstring.h"

using TextAttribute = std::uint8_t;

extern std::uint16_t VideoBase;     // B000h on monochrome, B800h otherwise
extern std::uint8_t SnowAvoidance;  // 1 on a colour adapter below EGA class

TextAttribute ComposeAttribute(std::uint8_t foreground, std::uint8_t background);
std::uint16_t CellOffset(std::uint8_t x, std::uint8_t y);
void WaitForRetrace();
bool DetectEnhancedAdapter();
void StartVideoOutput();

void PutText(std::uint8_t x, std::uint8_t y, std::uint8_t foreground, std::uint8_t background,
             ShortString text);
ShortString RepeatChar(std::uint8_t count, char ch);
