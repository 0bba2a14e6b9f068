// Direct video text writing: colour attributes, the choice of video memory
// and snow guard made at start-up, cell addresses, PutText and RepeatChar.
#pragma once

#include <cstdint>

#include "pc/pc.h"
#include "text/pstring.h"

using TextAttribute = std::uint8_t;

// The choices that StartVideoOutput makes once, which the writers and the
// region copies read.
struct VideoOutputState {
    std::uint16_t VideoBase = ColourSegment;  // B000h on monochrome, B800h otherwise
    std::uint8_t SnowAvoidance = 0;           // 1 on a colour adapter below EGA class
};
const VideoOutputState& VideoOutput();

TextAttribute ComposeAttribute(std::uint8_t foreground, std::uint8_t background);
std::uint16_t CellOffset(std::uint8_t x, std::uint8_t y);
void WaitForRetrace();
bool DetectEnhancedAdapter();
void StartVideoOutput();

void PutText(std::uint8_t x, std::uint8_t y, std::uint8_t foreground, std::uint8_t background,
             ShortString text);
ShortString RepeatChar(std::uint8_t count, char ch);
