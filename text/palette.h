// The sixteen colours of the PC's text palette: their VGA values, and the
// ANSI colour number that stands for each on a terminal. The one table of
// colours for the presenter, the cruncher's previews and the pictures.
#pragma once

#include <cstdint>
#include <string>

struct VgaColour {
    std::uint8_t Red, Green, Blue;
};

// Colour numbers 0 to 15 as the VGA's DAC shows them in text mode: levels
// 00, 55, AA and FF, with brown's green at half (AA5500), not at AA.
constexpr VgaColour VgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The PC numbers its colours blue-green-red (1 blue, 4 red); ANSI numbers
// them red-green-blue (1 red, 4 blue). The same swap maps both ways.
constexpr int AnsiColourOf(int pcColour) {
    constexpr int Swap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return Swap[pcColour & 7] + (pcColour & 8);
}

// Appends to the parameters of an SGR sequence (";" between) the one that
// sets a PC colour as the foreground or the background: the terminal's own
// colour of that ANSI number, or with 24-bit colour the VGA value itself.
inline void AppendSgrColour(std::string& codes, int pcColour, bool background, bool trueColour) {
    if (!codes.empty()) codes += ';';
    if (trueColour) {
        const VgaColour& vga = VgaPalette[pcColour & 15];
        codes += background ? "48;2;" : "38;2;";
        codes += std::to_string(vga.Red) + ';' + std::to_string(vga.Green) + ';' + std::to_string(vga.Blue);
        return;
    }
    // 30-37 and 40-47 the eight, 90-97 and 100-107 the bright ones.
    int ansi = AnsiColourOf(pcColour);
    int code = (background ? 40 : 30) + (ansi < 8 ? ansi : 60 + (ansi - 8));
    codes += std::to_string(code);
}
