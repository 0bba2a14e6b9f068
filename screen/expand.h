// The crunched screen format and its expander: colour codes, characters,
// runs and line breaks drawn straight into video memory in one pass.
#pragma once

#include <cstdint>

struct CrunchedScreen {
    const std::uint8_t* Data;
    std::uint16_t Length;
};

// Codes of the format.
namespace Crunch {
constexpr std::uint8_t LastForeground = 15;   // 0-15 set the foreground
constexpr std::uint8_t FirstBackground = 16;  // 16-23 set the background, blink cleared
constexpr std::uint8_t LastBackground = 23;
constexpr std::uint8_t LineBreak = 24;
constexpr std::uint8_t BlankRun = 25;  // n: n + 1 blanks
constexpr std::uint8_t CharRun = 26;   // n, c: n + 1 copies of c
constexpr std::uint8_t FirstChar = 27;
}  // namespace Crunch

// Draws Count bytes of Source into video memory at segment:offset. No
// clipping: the stand-in memory drops whatever falls past its end.
void ExpandScreen(const std::uint8_t* source, std::uint16_t segment, std::uint16_t offset,
                  std::uint16_t count);
