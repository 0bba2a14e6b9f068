// The stand-in PC: text video memory at B800h and B000h, the video BIOS and
// mouse driver interrupts, the BIOS data bytes, the colour adapter's status
// port, interrupt masking, the hardware cursor and the keyboard buffer.
// Everything above the platform reaches the "hardware" through this unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct RegisterSet {
    std::uint16_t AX = 0, BX = 0, CX = 0, DX = 0, BP = 0, SI = 0, DI = 0, DS = 0, ES = 0, Flags = 0;
};

enum class AdapterKind { Monochrome, Cga, Ega, Vga };
// An adapter of EGA class or better: it answers the enhanced BIOS queries
// and keeps the row count of its many-line modes.
constexpr bool IsEnhancedAdapter(AdapterKind adapter) {
    return adapter == AdapterKind::Ega || adapter == AdapterKind::Vga;
}

// The BIOS video modes of text: 80 x 25 in colour, and the monochrome one.
constexpr std::uint8_t ColourTextMode = 3;
constexpr std::uint8_t MonochromeTextMode = 7;

struct PcConfig {
    AdapterKind Adapter = AdapterKind::Vga;
    std::uint8_t Mode = ColourTextMode;  // the BIOS video mode at start
    std::uint8_t Rows = 25;     // text rows the BIOS reports
    bool Mouse = true;          // a mouse driver is installed
};

constexpr std::uint16_t ColourSegment = 0xB800;
constexpr std::uint16_t MonoSegment = 0xB000;
constexpr std::uint32_t VideoMemorySize = 0x8000;  // 32 KiB behind each segment

// The text screen: 80 columns of 2-byte cells (character, then attribute),
// 25 rows in the BIOS's own modes.
constexpr int ScreenColumns = 80;
constexpr int PcScreenRows = 25;
constexpr int CellBytes = 2;
constexpr int RowBytes = ScreenColumns * CellBytes;
// A cleared cell: a space, light grey on black.
constexpr std::uint8_t BlankAttribute = 0x07;

// Where the cell at column, row (from 1) lies in a text memory.
constexpr std::uint32_t CellByteOffset(int column, int row) {
    return static_cast<std::uint32_t>((row - 1) * RowBytes + (column - 1) * CellBytes);
}

// The mouse driver counts in pixels, 8 to a text cell.
constexpr int MousePixelsPerCell = 8;

// Resets every piece of stand-in hardware to the state of a PC just started:
// both text memories blank in attribute 07h, cursor at the top-left in the
// underline shape, keyboard buffer and mouse idle.
void StartPc(const PcConfig& config);
const PcConfig& CurrentPcConfig();

// Video memory, by segment and offset. Only B800h and B000h hold memory;
// anything else, and every offset past the 32 KiB, reads 0 and drops writes.
std::uint8_t PeekVideo(std::uint16_t segment, std::uint32_t offset);
void PokeVideo(std::uint16_t segment, std::uint32_t offset, std::uint8_t value);
// The whole 32 KiB behind a segment, read-only; null for any other segment.
const std::uint8_t* VideoMemory(std::uint16_t segment);
// The cells the display shows: a screen of words of the current mode's memory.
const std::uint8_t* DisplayedCells();

// The BIOS video mode (also the data byte at 0040:0049) and a mode set.
std::uint8_t VideoMode();
void SetVideoMode(std::uint8_t mode);

// The bytes of low memory that the program reads, by segment and offset.
struct LowMemoryAddress {
    std::uint16_t Segment, Offset;
    bool operator==(const LowMemoryAddress&) const = default;
};
constexpr LowMemoryAddress VideoModeByte{0x0040, 0x0049};    // the BIOS's current video mode
constexpr LowMemoryAddress LastRowByte{0x0040, 0x0084};      // rows less one, kept by an EGA or VGA
constexpr LowMemoryAddress MouseVectorLow{0x0000, 0x00CC};   // interrupt 33h's offset word, low byte
constexpr LowMemoryAddress MouseVectorHigh{0x0000, 0x00CD};  // and high byte: non-zero with a mouse driver
std::uint8_t PeekMemory(LowMemoryAddress address);

// Interrupts 10h (01h, 0Fh, 1C00h, 1200h BL 32h, 12h BL 10h) and 33h (0, 3, 4, 5).
constexpr std::uint8_t VideoBiosInterrupt = 0x10;
constexpr std::uint8_t MouseInterrupt = 0x33;
void CallInterrupt(std::uint8_t number, RegisterSet& regs);

// Port 3DAh: bit 0 while any retrace runs, bit 3 in a vertical retrace.
// The stand-in cycles through the retrace states, so every wait ends.
constexpr std::uint16_t StatusPort = 0x3DA;
std::uint8_t ReadPort(std::uint16_t port);

void DisableInterrupts();
void EnableInterrupts();

// What the program has done to the machine since StartPc: counted, so the
// snow guard and the unchanged-cell skip can be seen at work.
struct PcActivity {
    std::uint64_t VideoWrites = 0;      // writes into video memory, mode sets included
    std::uint64_t StatusPortReads = 0;  // reads of port 3DAh
    std::uint64_t GuardedWindows = 0;   // times interrupts were disabled
    bool InterruptsDisabled = false;
};
const PcActivity& Activity();

// The hardware cursor: cell from 1, and its shape in scan lines.
struct HardwareCursor {
    int Column = 1, Row = 1;
    std::uint8_t StartLine = 6, EndLine = 7;
};
// Set in the start line, bit 5 turns the cursor off.
constexpr std::uint8_t CursorOffBit = 0x20;
const HardwareCursor& Cursor();
void SetCursorPosition(int column, int row);
int CellHeight();  // scan lines in a character cell: 14 in mode 7, 8 otherwise

// The keyboard buffer: pairs of (character, scan code), character 0 for an
// extended key. Filled from the terminal, or by tests. A paste waits in it
// as one entry, in its place among the keys, its text beside it; it takes
// none of the keys' room.
struct KeyPair {
    std::uint8_t Char = 0;
    std::uint8_t Scan = 0;
};
constexpr std::size_t BiosKeyBufferKeys = 15;  // the room of the PC's own buffer
void PushKeyPair(KeyPair key);
void PushPaste(std::string text);
bool KeyPairWaiting();  // the next entry is a key pair
bool PasteWaiting();    // the next entry is a paste
bool KeyBufferEmpty();
std::size_t KeyPairsWaiting();  // key pairs only
KeyPair PopKeyPair();    // the next key pair; none when a paste is next
std::string PopPaste();  // the next paste's text; empty when a key pair is next
void ClearKeyBuffer();

// The mouse driver's inputs: movement in cells as the terminal reports it,
// and the two buttons (0 left, 1 right). A click made and released before
// the buttons are read is reported by the next read, unless a key or paste
// is taken from the keyboard buffer first.
void MouseMovedBy(int columns, int rows);
void MouseButton(int button, bool pressed);
