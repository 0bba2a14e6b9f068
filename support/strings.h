// String utilities: a text centred in a fixed width, a number written for
// messages, a letter in upper case.
#pragma once

#include <cstdint>

#include "support/pstring.h"

ShortString CentreText(std::string_view text, std::uint8_t width, char pad);
ShortString FormatNumber(double value, std::uint8_t decimals);
// Only the letters a to z change.
char UpperCase(char ch);
