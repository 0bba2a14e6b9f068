// The table by which a terminal without colours shows a PC cell.
#include "terminal/monochrome.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Holds MonoStyleOf to a fixed table: each row gives a glyph and a PC attribute byte, and the five
// style flags that must come back. One test walks the rows and compares whole styles, so a flag
// set by mistake fails a row just as a missing one does. What describes the row and appears only
// in the failure message.
struct StyleCase {
    const char* What;
    std::uint8_t Glyph;
    int Attribute;
    MonoStyle Style;  // Blank, Reverse, Bold, Underline, Blink
};

// The low four bits of an attribute are the foreground, the next three the background and the top
// bit is blink. So 0x1B is background 1, blue, with foreground 11, light cyan, and 0x44 has 4 for
// both, which hides the letter and makes the cell a blank. A full block shows only its foreground:
// 0x70 paints black over grey and is unlit.
constexpr StyleCase Cases[] = {
    {"grey text on black: plain", 'A', 0x07, {}},
    {"white text: bold", 'A', 0x0F, {false, false, true, false, false}},
    {"dark grey text: bold (bright black)", 'A', 0x08, {false, false, true, false, false}},
    {"blue on black: underline", 'A', 0x01, {false, false, false, true, false}},
    {"light blue on black: bold underline", 'A', 0x09, {false, false, true, true, false}},
    {"blue on grey: lit, no underline", 'A', 0x71, {false, true, false, false, false}},
    {"a form's field, black on blue: lit", 'A', 0x10, {false, true, false, false, false}},
    {"the field being edited, light cyan on blue: lit, bold, underlined", 'x', 0x1B, {false, true, true, true, false}},
    {"the field being edited, blank: lit and underlined", ' ', 0x1B, {true, true, false, true, false}},
    {"an other field, blank: lit only", ' ', 0x10, {true, true, false, false, false}},
    {"the message line, yellow on red: lit, bold, underlined", 'E', 0x4E, {false, true, true, true, false}},
    {"blinking red: blink", 'A', 0x84, {false, false, false, false, true}},
    {"a blank on black", ' ', 0x0F, {true, false, false, false, false}},
    {"a blank on blue: lit", ' ', 0x17, {true, true, false, false, false}},
    {"byte 0 and 255 are blanks too", 0xFF, 0x70, {true, true, false, false, false}},
    {"foreground as background: a blank", 'A', 0x44, {true, true, false, false, false}},
    {"black on black: an unlit blank", 'A', 0x00, {true, false, false, false, false}},
    {"a full block of a colour: lit", FullBlock, 0x0C, {true, true, false, false, false}},
    {"a black full block: unlit", FullBlock, 0x70, {true, false, false, false, false}},
    {"a blinking full block keeps its glyph", FullBlock, 0x8E, {false, false, true, false, true}},
};

TEST(MonoStyle, FollowsTheTable) {
    for (const StyleCase& c : Cases) {
        MonoStyle got = MonoStyleOf(c.Glyph, c.Attribute);
        // The flags are printed one by one so that a failed row shows which of them differs.
        EXPECT_EQ(got, c.Style) << c.What << ": blank " << got.Blank << " reverse " << got.Reverse << " bold "
                                << got.Bold << " underline " << got.Underline << " blink " << got.Blink;
    }
}

}  // namespace
