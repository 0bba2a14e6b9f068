// The form engine's fatal error reports: a numbered message on row 12, a
// wait for a key that is left unread, then the end of the program.
#pragma once

#include <cstdint>

#include "text/pstring.h"

// The text of message Number with Value written in (free heap read now).
ShortString Form_Error_Text(std::uint8_t number, std::int64_t value);
[[noreturn]] void Form_Error(std::uint8_t number, std::int64_t value = 0);
