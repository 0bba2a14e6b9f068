// Code page 437 and Unicode: each byte's glyph for the terminal, and the way
// back from a typed Unicode character.
#pragma once

#include <cstdint>
#include <string>

// The Unicode code point of the glyph that the PC shows for a byte (the
// control bytes 1-31 and 127 show their pictures, 0 and 255 show blanks).
char32_t Cp437ToUnicode(std::uint8_t byte);

// Appends the UTF-8 form of a byte's glyph.
void AppendCp437AsUtf8(std::string& out, std::uint8_t byte);

// The CP437 byte for a typed code point; -1 when the code page lacks it.
// Code points below 128 are themselves.
int UnicodeToCp437(char32_t code);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code);
