// String utilities: a text centred in a fixed width, a number written for
// messages.
#pragma once

#include <cstdint>

#include "text/pstring.h"

ShortString CentreText(std::string_view text, std::uint8_t width, char pad);
ShortString FormatNumber(double value, std::uint8_t decimals);
