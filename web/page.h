// What the program asks of the page it runs in (web/loader.js keeps the
// other side): the emulator's output, the input it has gathered, a wait
// that yields to the browser, the tone, and the application file offered
// as a download.
#pragma once

#include <cstdint>

// Bytes for the page's terminal emulator.
void PageWrite(const std::uint8_t* bytes, int size);
// Copies at most room bytes of the input the page holds; how many.
int PageTakeInput(std::uint8_t* bytes, int room);
// Yields to the browser until input comes (when wantInput) or milliseconds
// pass (negative: no time limit, no timer).
void PageWaitForInput(int milliseconds, bool wantInput);
// The error tone: a short beep, or the page's visual bell where sound is off.
void PageBell(unsigned hertz, unsigned milliseconds);
// A finished application file, offered to the applicant under its name.
void PageOfferFile(const char* name, const std::uint8_t* bytes, int size);
