// UTF-8 read by one rule everywhere: the shortest form of each character
// only, no surrogate halves, nothing past U+10FFFF. The byte-by-byte form
// serves a reader that gets its bytes as they come (the key decoder); the
// whole-text form serves those that have them all (file names, art).
#pragma once

#include <cstdint>
#include <string_view>

// A character being read byte by byte.
struct Utf8Reader {
    std::uint32_t Code = 0;
    int Left = 0;                // continuation bytes still to come; 0: between characters
    std::uint8_t Lowest = 0x80;  // the range the next continuation byte must lie in, which
    std::uint8_t Highest = 0xBF; // shuts out overlong forms, surrogates and the past-the-end
};

enum class Utf8Step : std::uint8_t {
    More,      // the character goes on
    Character, // a whole character is in code
    Broken,    // not UTF-8: the character so far is dropped (the byte too, unless BrokenBefore)
    BrokenBefore,  // the character so far is dropped, and this byte starts afresh
};

// Feeds one byte. A byte below 128 between characters is a character of its own.
Utf8Step ReadUtf8Byte(Utf8Reader& reader, std::uint8_t byte, char32_t& code);

// The character that starts text at at, and its length in bytes; a length
// of 0 when the bytes there are no whole character (its first byte is then
// the one to pass over).
struct Utf8Character {
    char32_t Code = 0;
    std::size_t Length = 0;
};
Utf8Character ReadUtf8Character(std::string_view text, std::size_t at);
