// The plain mode's lines of input, cut from the bytes as they come: each
// byte looked at once, and a line longer than any answer can be refused as
// soon as it is that long, its bytes dropped up to its line end, never held.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Longer than any answer: 126 acronym characters of up to four bytes each.
constexpr std::size_t PlainLineLimit = 4096;

struct PlainLine {
    std::string Text;      // without its line end (LF, or CR LF)
    bool TooLong = false;  // more than PlainLineLimit bytes; Text is empty
};

class PlainLines {
public:
    // Bytes as they were read.
    void Append(std::string_view bytes);
    // The next whole line; none until its line end has come (or, for a
    // line too long, until it is too long).
    std::optional<PlainLine> Take();
    // At the input's end: the last line, which has no line end; none when
    // nothing is left.
    std::optional<PlainLine> TakeLast();

private:
    std::string pending_;
    std::size_t start_ = 0;    // where the next line begins in pending_
    std::size_t scanned_ = 0;  // pending_ holds no line end before this
    bool dropping_ = false;    // inside a line already refused as too long
};
