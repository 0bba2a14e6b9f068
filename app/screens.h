// The catalogue of the thirteen stored screens, crunched at build time from
// the sources under art/.
#pragma once

#include <cstdint>
#include <span>

#include "screen/expand.h"

extern const CrunchedScreen TitleScreen;
extern const CrunchedScreen MenuScreen;
extern const CrunchedScreen AnsiInfoScreen;
extern const CrunchedScreen ProgrammerInfoScreen;
extern const CrunchedScreen CourierInfoScreen;
extern const CrunchedScreen DistSiteInfoScreen;
extern const CrunchedScreen VgaInfoScreen;
extern const CrunchedScreen AnsiFormScreen;
extern const CrunchedScreen ProgrammerFormScreen;
extern const CrunchedScreen CourierFormScreen;
extern const CrunchedScreen DistSiteFormScreen;
extern const CrunchedScreen VgaFormScreen;
extern const CrunchedScreen ClosingScreen;

// A run of words that a screen shows on one row (its Row from 2, its Column
// from 1), read from the screen's source at build time like the screen.
struct ScreenTextPiece {
    std::uint8_t Row;
    std::uint8_t Column;
    const char* Text;
};

// The words of one of the stored screens in reading order: what the plain
// mode says instead of drawing it. Empty for a screen without words.
std::span<const ScreenTextPiece> TextOfScreen(const CrunchedScreen& screen);

// Every full screen is drawn from row 2, column 1 of the colour text memory.
void DrawScreen(const CrunchedScreen& screen);
