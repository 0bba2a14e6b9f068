// The catalogue of the thirteen stored screens, crunched at build time from
// the sources under art/.
#pragma once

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

// Every full screen is drawn from row 2, column 1 of the colour text memory.
void DrawScreen(const CrunchedScreen& screen);
