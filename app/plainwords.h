// What the plain mode says of a picture and of a refused line: words that
// a speech synthesizer reads as they are meant (no symbol that it would
// pass over in silence), made from the form engine's own picture rules.
#pragma once

#include <string>

#include "forms/lineentry.h"

// What one mask character takes: "digits, minus, full stop, capital E and
// small e"; "any characters".
std::string MaskWords(char pictureChar);

// What a picture takes, for the field's prompt: "any characters, up to
// 30"; "up to 2 characters: digits, minus, ..."; "10 characters: digits,
// minus, ...; shown as 555-123-4567".
std::string PictureWords(const std::string& picture);

// One code-page character as a listener should hear it: "space", "capital
// E", "small e", "the digit 5", "left parenthesis"; a character beyond
// ASCII is itself.
std::string CharacterWords(int ch);

// Why a picture refuses a line, after the field's name: "takes digits,
// minus, full stop, capital E and small e; character 4, space, is not one
// of them".
std::string RefusalWords(const std::string& picture, const TypedLine& line, const LineEntry& entry);

// A line that fills a fixed-length picture (one with literals) only in
// part: "9 of 10 characters"; empty for any other line.
std::string PartFilledWords(const std::string& picture, const LineEntry& entry);
