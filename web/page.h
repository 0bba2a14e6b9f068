// What the program asks of the page it runs in (web/loader.js keeps the
// other side): the screen's frames, the input it has gathered, a wait
// that yields to the browser, the tone, and the application file offered
// as a download.
#pragma once

#include <cstdint>

// A frame for the page to draw: the 80 x 25 cells as the text memory holds
// them (character, attribute), the cursor's cell from 1, its start line in
// an eight-line cell and whether it is off.
void PageShowFrame(const std::uint8_t* cells, int column, int row, int startLine, bool off);
// Copies at most room bytes of the input the page holds; how many.
int PageTakeInput(std::uint8_t* bytes, int room);
// Yields to the browser until input comes (when wantInput) or milliseconds
// pass (negative: no time limit, no timer).
void PageWaitForInput(int milliseconds, bool wantInput);
// The error tone: a short beep, or the page's visual bell where sound is off.
void PageBell(unsigned hertz, unsigned milliseconds);
// A finished application file, offered to the applicant under its name.
void PageOfferFile(const char* name, const std::uint8_t* bytes, int size);
