// The stand-in PC's hardware: memory, BIOS answers, port, cursor, keyboard
// buffer and mouse driver.
#include "pc/pc.h"

#include <bitset>
#include <deque>
#include <string>
#include <utility>

namespace {

PcConfig Config;
// Each adapter's memory. A start or a mode set blanks it, but a block of it
// is filled with blanks only when first used: most runs use one screen of
// one adapter's memory, and filling all 64 KiB would keep it resident.
constexpr std::uint32_t BlankBlockBytes = 0x1000;
constexpr int BlankBlocks = VideoMemorySize / BlankBlockBytes;
struct VideoRam {
    std::uint8_t Bytes[VideoMemorySize];
    std::bitset<BlankBlocks> Pending;  // blocks blank as far as anyone can tell, not yet filled
};
VideoRam ColourMemory, MonoMemory;
std::uint8_t Mode = ColourTextMode;

int RetracePhase = 0;
PcActivity Counted;

HardwareCursor TheCursor;
// An entry of the keyboard buffer: a key pair, or a paste whose text waits
// in Pastes.
struct BufferEntry {
    KeyPair Key;
    bool Paste = false;
};
std::deque<BufferEntry> KeyBuffer;
std::deque<std::string> Pastes;
std::size_t KeysBuffered = 0;

// The mouse driver keeps its position in pixels on a screen of 640 x 200,
// like the PC's driver in an 80 x 25 text mode.
constexpr int PixelsPerCell = MousePixelsPerCell;
constexpr int MouseMaxX = ScreenColumns * PixelsPerCell - 1, MouseMaxY = PcScreenRows * PixelsPerCell - 1;
struct MouseDriver {
    int X = 320, Y = 96;
    bool Down[2] = {false, false};
    // A press that a read has not yet seen: a click made and released
    // between two reads of a reader that watches the mouse. What takes a
    // key from the keyboard first does not watch it, and the press goes
    // unseen, as it would on a PC whose driver tells only the buttons' state.
    bool PressedSinceRead[2] = {false, false};
    std::uint16_t Presses[2] = {0, 0};
};
MouseDriver Mouse;

void ForgetUnseenPresses() { Mouse.PressedSinceRead[0] = Mouse.PressedSinceRead[1] = false; }

void Blank(VideoRam& memory) { memory.Pending.set(); }

// The memory with its bytes from up to end (not included) filled in.
std::uint8_t* InUse(VideoRam& memory, std::uint32_t from = 0, std::uint32_t end = VideoMemorySize) {
    for (std::uint32_t block = from / BlankBlockBytes; block * BlankBlockBytes < end; ++block) {
        if (!memory.Pending[block]) continue;
        for (std::uint32_t i = block * BlankBlockBytes; i < (block + 1) * BlankBlockBytes; i += CellBytes) {
            memory.Bytes[i] = ' ';
            memory.Bytes[i + 1] = BlankAttribute;
        }
        memory.Pending[block] = false;
    }
    return memory.Bytes;
}

VideoRam* MemoryOf(std::uint16_t segment) {
    if (segment == ColourSegment) return &ColourMemory;
    if (segment == MonoSegment) return &MonoMemory;
    return nullptr;
}

VideoRam& MemoryOfMode(std::uint8_t mode) { return mode == MonochromeTextMode ? MonoMemory : ColourMemory; }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A driver that rounds to the cell: a set position lands on the nearest cell corner.
int SnapToCell(int pixels) { return (pixels + PixelsPerCell / 2) / PixelsPerCell * PixelsPerCell; }

void VideoBios(RegisterSet& r) {
    auto ah = static_cast<std::uint8_t>(r.AX >> 8), al = static_cast<std::uint8_t>(r.AX & 0xFF);
    auto bl = static_cast<std::uint8_t>(r.BX & 0xFF);
    switch (ah) {
    case 0x00:
        SetVideoMode(al);
        break;
    case 0x01:
        TheCursor.StartLine = static_cast<std::uint8_t>(r.CX >> 8);
        TheCursor.EndLine = static_cast<std::uint8_t>(r.CX & 0xFF);
        break;
    case 0x0F:
        r.AX = static_cast<std::uint16_t>((ScreenColumns << 8) | Mode);
        r.BX &= 0x00FF;  // display page 0
        break;
    case 0x1C:  // video state buffer size: a VGA answers
        if (al == 0x00 && Config.Adapter == AdapterKind::Vga) {
            r.AX = (r.AX & 0xFF00) | 0x1C;
            r.BX = 0x0003;
        }
        break;
    case 0x12:
        if (bl == 0x32 && Config.Adapter == AdapterKind::Vga) {
            r.AX = (r.AX & 0xFF00) | 0x12;
        } else if (bl == 0x10 && IsEnhancedAdapter(Config.Adapter)) {
            r.BX = 0x0003;  // colour, 256 KiB
            r.CX = 0x0009;  // feature bits 0, switches 9
        }
        break;
    default:
        break;
    }
}

void MouseBios(RegisterSet& r) {
    if (!Config.Mouse) return;
    switch (r.AX) {
    case 0:
        Mouse = MouseDriver{};
        r.AX = 0xFFFF;
        r.BX = 2;
        break;
    case 3: {
        std::uint16_t buttons = 0;
        for (int b = 0; b < 2; ++b) {
            if (Mouse.Down[b] || Mouse.PressedSinceRead[b]) buttons = static_cast<std::uint16_t>(buttons | 1u << b);
            Mouse.PressedSinceRead[b] = false;
        }
        r.BX = buttons;
        r.CX = static_cast<std::uint16_t>(Mouse.X);
        r.DX = static_cast<std::uint16_t>(Mouse.Y);
        break;
    }
    case 4:
        Mouse.X = Clamp(SnapToCell(static_cast<std::int16_t>(r.CX)), 0, MouseMaxX);
        Mouse.Y = Clamp(SnapToCell(static_cast<std::int16_t>(r.DX)), 0, MouseMaxY);
        break;
    case 5: {
        int b = r.BX == 1 ? 1 : 0;
        r.AX = static_cast<std::uint16_t>((Mouse.Down[0] ? 1 : 0) | (Mouse.Down[1] ? 2 : 0));
        r.BX = Mouse.Presses[b];
        r.CX = static_cast<std::uint16_t>(Mouse.X);
        r.DX = static_cast<std::uint16_t>(Mouse.Y);
        // The presses are counted out: a read of the buttons after this one
        // no longer reports them, only a button still held down.
        Mouse.Presses[b] = 0;
        Mouse.PressedSinceRead[b] = false;
        break;
    }
    default:
        break;
    }
}

}  // namespace

void StartPc(const PcConfig& config) {
    Config = config;
    Blank(ColourMemory);
    Blank(MonoMemory);
    Mode = config.Mode;
    RetracePhase = 0;
    // The write count only grows, so that a change shows across a restart too.
    Counted = PcActivity{.VideoWrites = Counted.VideoWrites + 1};
    TheCursor = HardwareCursor{};
    if (Mode == MonochromeTextMode) {
        TheCursor.StartLine = 12;
        TheCursor.EndLine = 13;
    }
    ClearKeyBuffer();
    Mouse = MouseDriver{};
}

const PcConfig& CurrentPcConfig() { return Config; }

std::uint8_t PeekVideo(std::uint16_t segment, std::uint32_t offset) {
    VideoRam* memory = MemoryOf(segment);
    return memory && offset < VideoMemorySize ? InUse(*memory, offset, offset + 1)[offset] : 0;
}

void PokeVideo(std::uint16_t segment, std::uint32_t offset, std::uint8_t value) {
    VideoRam* memory = MemoryOf(segment);
    if (!memory || offset >= VideoMemorySize) return;
    InUse(*memory, offset, offset + 1)[offset] = value;
    ++Counted.VideoWrites;
}

const std::uint8_t* VideoMemory(std::uint16_t segment) {
    VideoRam* memory = MemoryOf(segment);
    return memory ? InUse(*memory) : nullptr;
}

const std::uint8_t* DisplayedCells() { return InUse(MemoryOfMode(Mode), 0, PcScreenRows * RowBytes); }

std::uint8_t VideoMode() { return Mode; }

void SetVideoMode(std::uint8_t mode) {
    Mode = mode;
    Blank(MemoryOfMode(mode));
    ++Counted.VideoWrites;
    TheCursor = HardwareCursor{};
    if (mode == MonochromeTextMode) {
        TheCursor.StartLine = 12;
        TheCursor.EndLine = 13;
    }
}

std::uint8_t PeekMemory(LowMemoryAddress address) {
    if (address == VideoModeByte) return Mode;
    if (address == LastRowByte) return static_cast<std::uint8_t>(Config.Rows - 1);
    // The mouse driver's handler sits at offset 0x0120 of its segment.
    if (address == MouseVectorLow) return Config.Mouse ? 0x20 : 0;
    if (address == MouseVectorHigh) return Config.Mouse ? 0x01 : 0;
    return 0;
}

void CallInterrupt(std::uint8_t number, RegisterSet& regs) {
    if (number == VideoBiosInterrupt) VideoBios(regs);
    else if (number == MouseInterrupt) MouseBios(regs);
}

std::uint8_t ReadPort(std::uint16_t port) {
    if (port != StatusPort) return 0xFF;
    ++Counted.StatusPortReads;
    // Display, horizontal retrace, display, vertical retrace, over and over.
    static const std::uint8_t phases[4] = {0x00, 0x01, 0x00, 0x09};
    std::uint8_t value = phases[RetracePhase];
    RetracePhase = (RetracePhase + 1) % 4;
    return value;
}

void DisableInterrupts() {
    Counted.InterruptsDisabled = true;
    ++Counted.GuardedWindows;
}

void EnableInterrupts() { Counted.InterruptsDisabled = false; }

const PcActivity& Activity() { return Counted; }

const HardwareCursor& Cursor() { return TheCursor; }

void SetCursorPosition(int column, int row) {
    TheCursor.Column = column;
    TheCursor.Row = row;
}

int CellHeight() { return Mode == MonochromeTextMode ? 14 : 8; }

void PushKeyPair(KeyPair key) {
    // Bounded, so that a flood of input cannot grow it without end; the
    // terminal side reads no more while the BIOS's own room is full.
    constexpr std::size_t MostKeys = 4096;
    if (KeysBuffered >= MostKeys) return;
    KeyBuffer.push_back(BufferEntry{key, false});
    ++KeysBuffered;
}

void PushPaste(std::string text) {
    constexpr std::size_t MostPastes = 64;
    if (Pastes.size() >= MostPastes) return;
    KeyBuffer.push_back(BufferEntry{KeyPair{}, true});
    Pastes.push_back(std::move(text));
}

bool KeyPairWaiting() { return !KeyBuffer.empty() && !KeyBuffer.front().Paste; }

bool PasteWaiting() { return !KeyBuffer.empty() && KeyBuffer.front().Paste; }

bool KeyBufferEmpty() { return KeyBuffer.empty(); }

std::size_t KeyPairsWaiting() { return KeysBuffered; }

KeyPair PopKeyPair() {
    if (!KeyPairWaiting()) return KeyPair{};
    KeyPair key = KeyBuffer.front().Key;
    KeyBuffer.pop_front();
    --KeysBuffered;
    ForgetUnseenPresses();
    return key;
}

std::string PopPaste() {
    if (!PasteWaiting()) return std::string();
    std::string text = std::move(Pastes.front());
    Pastes.pop_front();
    KeyBuffer.pop_front();
    ForgetUnseenPresses();
    return text;
}

void ClearKeyBuffer() {
    KeyBuffer.clear();
    Pastes.clear();
    KeysBuffered = 0;
}

void MouseMovedBy(int columns, int rows) {
    Mouse.X = Clamp(Mouse.X + columns * PixelsPerCell, 0, MouseMaxX);
    Mouse.Y = Clamp(Mouse.Y + rows * PixelsPerCell, 0, MouseMaxY);
}

void MouseButton(int button, bool pressed) {
    if (button < 0 || button > 1) return;
    if (pressed && !Mouse.Down[button]) {
        Mouse.PressedSinceRead[button] = true;
        ++Mouse.Presses[button];
    }
    Mouse.Down[button] = pressed;
}
