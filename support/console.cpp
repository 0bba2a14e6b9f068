// Console services on the stand-in PC: the text console writes into video
// memory at its cursor, the keyboard is read from the BIOS buffer that the
// terminal fills, the speaker is the terminal's bell.
#include "support/console.h"

#include <cstdio>
#include <cstdlib>

#include "pc/keynames.h"
#include "pc/heap.h"
#include "terminal/terminal.h"

namespace {

std::uint8_t StartMode = 3;
std::uint8_t Rows = PcScreenRows;
std::uint8_t StartAttribute = 0x07;
std::uint8_t Attribute = 0x07;
std::uint8_t PendingScan = 0;   // the scan code of an extended key already half read
bool ScanPending = false;

constexpr unsigned LowestTone = 19;
constexpr unsigned BellTone = 800;  // the tone of a written Bel
// KeyWaiting blocks on the terminal until something arrives when nothing
// waits: a polling loop then costs nothing. Mouse reports, a resize and a
// return from a stop end that wait too, and so does the Esc wait.
constexpr int UntilInput = -1;

std::uint16_t ConsoleSegment() { return VideoMode() == MonochromeTextMode ? MonoSegment : ColourSegment; }

void PutCell(int column, int row, std::uint8_t ch, std::uint8_t attribute) {
    PokeVideo(ConsoleSegment(), CellByteOffset(column, row), ch);
    PokeVideo(ConsoleSegment(), CellByteOffset(column, row) + 1, attribute);
}

void ScrollUp() {
    std::uint16_t segment = ConsoleSegment();
    for (std::uint32_t i = 0; i < CellByteOffset(1, Rows); ++i)
        PokeVideo(segment, i, PeekVideo(segment, i + RowBytes));
    for (int column = 1; column <= ScreenColumns; ++column) PutCell(column, Rows, ' ', Attribute);
}

void NewLine() {
    int row = Cursor().Row + 1;
    if (row > Rows) {
        ScrollUp();
        row = Rows;
    }
    SetCursorPosition(Cursor().Column, row);
}

bool IsTextMode(std::uint8_t mode) { return mode <= ColourTextMode || mode == MonochromeTextMode; }

// Where only key presses count, a paste is none.
void DropPastes() {
    if (ScanPending) return;
    while (PasteWaiting()) PopPaste();
}

// The last character of the echo goes: the cursor steps back one cell, from
// the first column to the last of the row above, where the echo wrapped, and
// that cell is blanked with the cursor left on it.
void EraseLastEchoed() {
    int column = Cursor().Column, row = Cursor().Row;
    if (column > 1) {
        --column;
    } else if (row > 1) {
        column = ScreenColumns;
        --row;
    }
    SetCursorPosition(column, row);
    PutCell(column, row, ' ', Attribute);
}

}  // namespace

void StartConsole() {
    if (!IsTextMode(VideoMode())) SetVideoMode(ColourTextMode);
    StartMode = VideoMode();
    bool enhanced = IsEnhancedAdapter(CurrentPcConfig().Adapter);
    Rows = enhanced ? static_cast<std::uint8_t>(PeekMemory(LastRowByte) + 1) : PcScreenRows;
    const HardwareCursor& cursor = Cursor();
    StartAttribute = PeekVideo(ConsoleSegment(), CellByteOffset(cursor.Column, cursor.Row) + 1) & 0x7F;
    Attribute = StartAttribute;
    ScanPending = false;
}

std::uint8_t ConsoleStartMode() { return StartMode; }

std::uint8_t ConsoleRows() { return Rows; }

void SetTextMode(std::uint8_t mode) {
    SetVideoMode(mode);
    Attribute = StartAttribute;
}

void ClearScreen() {
    for (int row = 1; row <= Rows; ++row)
        for (int column = 1; column <= ScreenColumns; ++column) PutCell(column, row, ' ', Attribute);
    SetCursorPosition(1, 1);
}

void SetTextColor(std::uint8_t colour) {
    Attribute = static_cast<std::uint8_t>((Attribute & 0x70) | (colour & 0x0F));
}

std::uint8_t TextAttr() { return Attribute; }

void MoveConsoleCursor(int column, int row) {
    if (column < 1 || column > ScreenColumns || row < 1 || row > Rows) return;
    SetCursorPosition(column, row);
}

int ConsoleColumn() { return Cursor().Column; }

int ConsoleRow() { return Cursor().Row; }

void WriteChar(char ch) {
    std::uint8_t byte = static_cast<std::uint8_t>(ch);
    const HardwareCursor& cursor = Cursor();
    switch (byte) {
    case Ascii::Bel:
        StartTone(BellTone);
        return;
    case Ascii::Backspace:
        if (cursor.Column > 1) SetCursorPosition(cursor.Column - 1, cursor.Row);
        return;
    case Ascii::Lf:
        NewLine();
        return;
    case Ascii::Cr:
        SetCursorPosition(1, cursor.Row);
        return;
    default:
        break;
    }
    PutCell(cursor.Column, cursor.Row, byte, Attribute);
    if (cursor.Column < ScreenColumns) {
        SetCursorPosition(cursor.Column + 1, cursor.Row);
    } else {
        SetCursorPosition(1, cursor.Row);
        NewLine();
    }
}

void WriteText(std::string_view text) {
    for (char ch : text) WriteChar(ch);
}

void EchoKey(char ch) {
    if (static_cast<std::uint8_t>(ch) >= Ascii::FirstPrintable) WriteChar(ch);
}

namespace {

// What fits of a paste goes into the line, echoed; line ends and other
// control characters never reach a paste.
void AddPaste(std::string& typed, const std::string& pasted) {
    for (char ch : pasted) {
        if (typed.size() >= ReadLineLimit) return;
        if (static_cast<std::uint8_t>(ch) < Ascii::FirstPrintable) continue;
        typed += ch;
        EchoKey(ch);
    }
}

}  // namespace

void ReadLine(ShortString& line) {
    std::string typed;
    for (;;) {
        while (!WaitForKeyOrPaste()) {
        }
        if (PasteNext()) {
            AddPaste(typed, ReadPaste());
            continue;
        }
        std::uint8_t ch = ReadConsoleKey();
        if (ch == 0) {
            ReadConsoleKey();  // an extended key has no place in a line
        } else if (ch == Ascii::Cr) {
            break;
        } else if (ch == Ascii::Backspace) {
            if (!typed.empty()) {
                typed.pop_back();
                EraseLastEchoed();
            }
        } else if (ch == Ascii::Esc) {
            for (; !typed.empty(); typed.pop_back()) EraseLastEchoed();
        } else if (ch >= Ascii::FirstPrintable && typed.size() < ReadLineLimit) {
            typed += static_cast<char>(ch);
            EchoKey(static_cast<char>(ch));
        }
    }
    WriteText("\r\n");
    line = typed;
}

std::uint8_t ReadConsoleKey() {
    if (ScanPending) {
        ScanPending = false;
        return PendingScan;
    }
    for (DropPastes(); !KeyPairWaiting(); DropPastes()) WaitForInput(UntilInput);
    KeyPair key = PopKeyPair();
    if (key.Char == 0) {
        PendingScan = key.Scan;
        ScanPending = true;
    }
    return key.Char;
}

char ReadWholeKey() {
    char ch = static_cast<char>(ReadConsoleKey());
    if (ch == 0) ReadConsoleKey();
    return ch;
}

bool KeyWaiting() {
    DropPastes();
    if (ScanPending || KeyPairWaiting()) return true;
    WaitForInput(UntilInput);
    DropPastes();
    return KeyPairWaiting();
}

bool KeyPressWaiting() {
    DropPastes();
    return ScanPending || KeyPairWaiting();
}

bool WaitForKeyOrPaste() {
    if (ScanPending || !KeyBufferEmpty()) return true;
    WaitForInput(UntilInput);
    return !KeyBufferEmpty();
}

bool PasteNext() { return !ScanPending && PasteWaiting(); }

std::string ReadPaste() { return ScanPending ? std::string() : PopPaste(); }

void StartTone(unsigned hertz) {
    if (hertz >= LowestTone) RingBell();
}

// A terminal's bell ends by itself: there is no tone to stop.
void StopTone() {}

void Pause(unsigned milliseconds) { WaitForInputFor(milliseconds); }

void PauseUntilInput(unsigned milliseconds) { WaitForInputAtMost(milliseconds); }

std::uint32_t LargestFreeBlock() { return HeapFree(); }

void* AllocateBlock(std::uint32_t size) {
    void* block = HeapAllocate(size);
    if (!block) {
        RestoreTerminal();
        std::fputs("Heap overflow\n", stderr);
        std::exit(1);
    }
    return block;
}

void ReleaseBlock(void* block, std::uint32_t size) { HeapRelease(block, size); }

void EndProgram(int exitCode) {
    RestoreTerminal();
    std::exit(exitCode);
}
