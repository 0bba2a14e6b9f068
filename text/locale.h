// The character set that text for a person is shown in, from the locale
// and from TERM's names of the bulletin-board world: what the terminal's
// kind and the reader's output both start from.
#pragma once

#include <string>

#include "text/cp437.h"

// A set as nl_langinfo names it ("UTF-8", "ISO-8859-1", "IBM437"); any
// other is taken as ASCII.
Charset CharsetOfCodeset(const std::string& codeset);
// The character set of the locale that LC_ALL, LC_CTYPE or LANG name (the
// first set and not empty); empty for the C locale.
std::string LocaleCodeset();
// Terminals of the bulletin-board world, which speak code page 437 whatever
// the locale says.
bool SpeaksCp437(const char* term);
// The set for text on a terminal that TERM names, in this locale.
Charset TextCharset(const char* term);
