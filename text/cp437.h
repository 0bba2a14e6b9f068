// Code page 437 and the character sets of terminals: each byte's glyph as a
// terminal of each set gets it, and the way back from a typed character.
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

// A byte from 128 to 255 whose glyph is a letter: the accented Latin
// letters, the Greek ones, and the few others of the code page (the
// ordinal indicators, the hooked f, the superscript n).
bool Cp437IsLetter(std::uint8_t byte);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code);

// The character sets a terminal may speak. Utf8 and Cp437 show every glyph;
// Latin1 shows the glyphs it has, Ascii none above 127; both draw lines with
// the DEC special graphics set and stand in plain characters for the rest.
enum class Charset : std::uint8_t { Utf8, Cp437, Latin1, Ascii };

// Appends what a terminal of the set gets for a byte's glyph. For a glyph
// that GlyphIsLineDrawing says is drawn with the DEC special graphics, it is
// the letter of that set: the caller switches the set in (ESC ( 0) first.
void AppendGlyph(std::string& out, std::uint8_t byte, Charset set);
bool GlyphIsLineDrawing(std::uint8_t byte, Charset set);

// The CP437 byte of a character typed on a terminal of a single-byte set
// (Cp437, Latin1, Ascii); -1 when the code page or the set lacks it.
int TypedByteToCp437(std::uint8_t byte, Charset set);
