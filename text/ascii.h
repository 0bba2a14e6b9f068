// Letter case as the program and its files take it: only the letters a to z
// and A to Z change, whatever the locale (the C library's own case tables
// would be paged in for this alone).
#pragma once

constexpr char UpperCase(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }
constexpr char LowerCase(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }
