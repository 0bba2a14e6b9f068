// The expander of crunched screens.
#include "screen/expand.h"

#include "pc/pc.h"

namespace {

// Turns a stream of one-byte codes into character and attribute cells in video memory.
// ExpandScreen takes the codes in turn; each changes the state held here or writes through Cell,
// which moves Write on. Colours stay in force, across line breaks too, until another code changes
// them.
struct Expansion {
    std::uint16_t Segment;
    std::uint32_t Write;      // the write position, a byte offset
    std::uint32_t LineStart;  // where the current line began
    std::uint8_t Attribute = 0;

    void Cell(std::uint8_t ch) {
        PokeVideo(Segment, Write, ch);
        PokeVideo(Segment, Write + 1, Attribute);
        Write += CellBytes;
    }
};

}  // namespace

void ExpandScreen(const std::uint8_t* source, std::uint16_t segment, std::uint16_t offset,
                  std::uint16_t count) {
    Expansion e{segment, offset, offset};
    std::uint32_t remaining = count;
    std::uint32_t i = 0;
    // A run code whose operands lie past the count has none to take: it stops.
    auto operand = [&](std::uint8_t& value) {
        // remaining still counts the byte at i, so an operand follows only when it is above 1.
        if (remaining <= 1) return false;
        --remaining;
        value = source[++i];
        return true;
    };
    for (;;) {
        std::uint8_t code = source[i];
        std::uint8_t n = 0, c = 0;
        if (code <= Crunch::LastForeground) {
            e.Attribute = static_cast<std::uint8_t>((e.Attribute & 0xF0) | code);
        } else if (code <= Crunch::LastBackground) {
            // FirstBackground + 1 turns attribute 0x07 into 0x17.
            e.Attribute = static_cast<std::uint8_t>((e.Attribute & 0x0F) | ((code - Crunch::FirstBackground) << 4));
        } else if (code == Crunch::LineBreak) {
            // Steps from LineStart, not Write, so the next line begins in the same column.
            e.LineStart += RowBytes;
            e.Write = e.LineStart;
        } else if (code == Crunch::BlankRun) {
            if (!operand(n)) return;
            // n is the run less one: 0 writes one cell, 255 writes 256; an 8-bit k could never
            // pass 255.
            for (int k = 0; k <= n; ++k) e.Cell(' ');
        } else if (code == Crunch::CharRun) {
            if (!operand(n) || !operand(c)) return;
            for (int k = 0; k <= n; ++k) e.Cell(c);
        } else {
            e.Cell(code);
        }
        // Tested after the code is handled, so source[0] is read even for a count of 0.
        if (remaining <= 1) return;
        --remaining;
        ++i;
    }
}
