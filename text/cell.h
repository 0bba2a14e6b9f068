// What a cell of the PC's text screen shows of its attribute: the one rule
// for the presenter, the cruncher and the picture tools. A blank shows only
// its background; a steady full block only its foreground (a blinking one
// shows its background too, while it blinks off); any other glyph both.
#pragma once

#include <cstdint>

constexpr std::uint8_t FullBlock = 0xDB;
constexpr std::uint8_t BlankGlyph = ' ';

// The bits of a TextAttribute.
constexpr int ForegroundBits = 0x0F;
constexpr int BackgroundBits = 0x70;
constexpr int BlinkBit = 0x80;

// Bytes 0, 32 and 255 all show as an empty cell.
constexpr bool IsBlank(std::uint8_t glyph) { return glyph == 0 || glyph == BlankGlyph || glyph == 0xFF; }

constexpr bool ShowsOnlyBackground(std::uint8_t glyph) { return IsBlank(glyph); }
constexpr bool ShowsOnlyForeground(std::uint8_t glyph, int attribute) {
    return glyph == FullBlock && (attribute & BlinkBit) == 0;
}
