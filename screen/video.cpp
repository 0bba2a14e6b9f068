// Direct video text writing.
#include "screen/video.h"

#include "pc/pc.h"
#include "support/console.h"

namespace {

VideoOutputState Video;

constexpr std::uint8_t RetraceAny = 0x01;
constexpr std::uint8_t RetraceVertical = 0x08;

void StoreCell(std::uint32_t offset, std::uint8_t ch, TextAttribute attribute) {
    PokeVideo(Video.VideoBase, offset, ch);
    PokeVideo(Video.VideoBase, offset + 1, attribute);
}

}  // namespace

const VideoOutputState& VideoOutput() { return Video; }

// Foreground in the low four bits, background above them: 14 on 1 gives 0x1E.
TextAttribute ComposeAttribute(std::uint8_t foreground, std::uint8_t background) {
    return static_cast<TextAttribute>((foreground | (background << 4)) & 0xFF);
}

std::uint16_t CellOffset(std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint16_t>(CellByteOffset(x, y));
}

// Returns at once in vertical retrace. Otherwise it lets a horizontal retrace already under way
// end and waits for the next to begin, so the caller gets a whole one rather than its tail.
void WaitForRetrace() {
    for (;;) {
        std::uint8_t status = ReadPort(StatusPort);
        if (status & RetraceVertical) return;
        if (!(status & RetraceAny)) break;
    }
    while (!(ReadPort(StatusPort) & RetraceAny)) {
    }
}

// Asks the BIOS for VGA functions first, then for EGA information; a BIOS that knows a VGA call
// answers with its function number in AL.
bool DetectEnhancedAdapter() {
    RegisterSet r;
    r.AX = 0x1C00;
    r.CX = 7;
    CallInterrupt(VideoBiosInterrupt, r);
    if ((r.AX & 0xFF) == 0x1C) return true;

    r = RegisterSet{};
    r.AX = 0x1200;
    r.BX = 0x32;
    CallInterrupt(VideoBiosInterrupt, r);
    if ((r.AX & 0xFF) == 0x12) return true;

    r = RegisterSet{};
    r.AX = 0x1200;
    r.BX = 0x10;
    // A value the EGA call overwrites: still 0xFFFF afterwards means that no EGA BIOS answered.
    r.CX = 0xFFFF;
    CallInterrupt(VideoBiosInterrupt, r);
    return r.CX != 0xFFFF;
}

void StartVideoOutput() {
    RegisterSet r;
    r.AX = 0x0F00;
    CallInterrupt(VideoBiosInterrupt, r);
    // AL holds the mode; AH, masked off, holds the column count.
    if ((r.AX & 0xFF) == MonochromeTextMode) {
        Video.VideoBase = MonoSegment;
        Video.SnowAvoidance = 0;
    } else {
        Video.VideoBase = ColourSegment;
        Video.SnowAvoidance = DetectEnhancedAdapter() ? 0 : 1;
    }
}

void PutText(std::uint8_t x, std::uint8_t y, std::uint8_t foreground, std::uint8_t background,
             ShortString text) {
    std::string_view cells = text.Text().substr(0, ScreenColumns);
    TextAttribute attribute = ComposeAttribute(foreground, background);
    // The offset is kept in 16 bits, as the address arithmetic of the PC would.
    std::uint16_t offset = CellOffset(x, y);
    for (char ch : cells) {
        if (Video.SnowAvoidance) {
            DisableInterrupts();
            WaitForRetrace();
            StoreCell(offset, static_cast<std::uint8_t>(ch), attribute);
            EnableInterrupts();
        } else {
            StoreCell(offset, static_cast<std::uint8_t>(ch), attribute);
        }
        // Text past the right edge is not clipped: it runs on into the next row's cells.
        offset = static_cast<std::uint16_t>(offset + CellBytes);
    }
}

ShortString RepeatChar(std::uint8_t count, char ch) {
    // A count above ScreenColumns gives one character, not a full row; 0 gives an empty string.
    if (count > ScreenColumns) count = 1;
    return ShortString(std::string(count, ch));
}
