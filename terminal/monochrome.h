// How a terminal without colours shows a PC cell: the attribute's colours
// turned into the attributes every terminal has (bold, underline, blink,
// reverse video), so that the screens, their labels and the field being
// edited stay apart. The machine the user chose keeps its colour memory;
// only the showing changes.
#pragma once

#include <cstdint>

#include "text/cell.h"

struct MonoStyle {
    bool Blank = false;  // shows nothing but its shade: sent as a space
    bool Reverse = false;
    bool Bold = false;
    bool Underline = false;
    bool Blink = false;
    friend constexpr bool operator==(const MonoStyle&, const MonoStyle&) = default;
};

namespace mono_detail {
constexpr int Black = 0, Blue = 1, BrightBit = 0x08, DarkBits = 0x07;
}

// The table, from the PC attribute (and the glyph, for what it shows):
//   background not black            -> reverse video (a lit cell)
//   bright foreground               -> bold
//   blue on black, dark or bright   -> underline (the monochrome display's
//                                      own underline attribute)
//   bright foreground, background   -> underline, on a blank too (bold
//   not black                          does not show on a space)
//   blink bit                       -> blink
//   a blank, or a cell whose foreground equals its background,
//                                   -> a space, reverse where that colour
//                                      is not black
//   a steady full block             -> a space, reverse where its
//                                      foreground is not black
// So the form's fields (black on blue) are lit, the field being edited
// (light cyan on blue) lit and underlined, its text bold, and the labels
// (white or grey on black) not lit.
constexpr MonoStyle MonoStyleOf(std::uint8_t glyph, int attribute) {
    using namespace mono_detail;
    int foreground = attribute & ForegroundBits, background = (attribute & BackgroundBits) >> 4;
    MonoStyle style;
    if (ShowsOnlyForeground(glyph, attribute)) {
        style.Blank = true;
        style.Reverse = foreground != Black;
        return style;
    }
    bool lit = background != Black, bright = (foreground & BrightBit) != 0;
    if (IsBlank(glyph) || foreground == background) {
        style.Blank = true;
        style.Reverse = lit;
        style.Underline = lit && bright;
        return style;
    }
    style.Reverse = lit;
    style.Bold = bright;
    style.Underline = ((foreground & DarkBits) == Blue && !lit) || (bright && lit);
    style.Blink = (attribute & BlinkBit) != 0;
    return style;
}
