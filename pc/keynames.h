// The keyboard's vocabulary, written down once: the control characters the
// program names, the PC's scan codes by key, and the KeyCodes, which follow
// from the scan codes by the one rule of ScanToKeyCode.
#pragma once

#include <cstdint>

using KeyCode = std::uint8_t;

// Characters of the keyboard and the console by name.
namespace Ascii {
constexpr std::uint8_t Bel = 7, Backspace = 8, Tab = 9, Lf = 10, Cr = 13, Esc = 27, Space = 32, Del = 127;
constexpr std::uint8_t CtrlOffset = 64;  // Ctrl-A is 1 where A is 65
// The printable characters of ASCII: from the space to the tilde.
constexpr std::uint8_t FirstPrintable = Space, LastPrintable = 126;
constexpr bool IsPrintable(std::uint8_t c) { return c >= FirstPrintable && c <= LastPrintable; }
}  // namespace Ascii

// The PC's scan codes: what the BIOS gives beside the character of a key,
// and alone (the character 0) for an extended key.
namespace Scan {
constexpr std::uint8_t Esc = 1, Backspace = 14, Tab = 15, Enter = 28, Space = 57;
constexpr std::uint8_t ShiftTab = Tab;  // the same key, with no character
constexpr std::uint8_t LastDigitRowKey = 13;     // the row of 1 to 0, minus and equals ends here
constexpr std::uint8_t AltDigitRowOffset = 118;  // Alt-1 is 120 where the 1 key is 2
constexpr std::uint8_t AltE = 18, AltD = 32;     // Alt with a letter: that letter's key
constexpr std::uint8_t Unused = 26;              // a scan code that no key gives
// The function keys F1 to F10, alone and held with Shift, Ctrl and Alt, each
// run of ten in order; F11 and F12 in pairs above 132.
constexpr std::uint8_t F1 = 59, F10 = 68, ShiftF1 = 84, CtrlF1 = 94, AltF1 = 104;
constexpr std::uint8_t F11 = 133, ShiftF11 = 135, CtrlF11 = 137, AltF11 = 139;
// The keys of the editing block and the arrows, alone and held with Ctrl
// and Alt (with Shift they give their own codes).
constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77;
constexpr std::uint8_t End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83;
constexpr std::uint8_t CtrlHome = 119, CtrlUp = 141, CtrlPgUp = 132, CtrlLeft = 115, CtrlRight = 116;
constexpr std::uint8_t CtrlEnd = 117, CtrlDown = 145, CtrlPgDn = 118, CtrlIns = 146, CtrlDel = 147;
constexpr std::uint8_t AltHome = 151, AltUp = 152, AltPgUp = 153, AltLeft = 155, AltRight = 157;
constexpr std::uint8_t AltEnd = 159, AltDown = 160, AltPgDn = 161, AltIns = 162, AltDel = 163;
constexpr std::uint8_t AltTab = 165;
}  // namespace Scan

// The scan codes that have a KeyCode, and what is added to make it: most
// extended keys are their scan code plus 128; those from 128 to 140 (F11,
// F12 and their shifted kinds, Ctrl-PgUp) plus 6.
struct CodedScans {
    std::uint8_t First, Last, Added;
};
constexpr CodedScans CodedScanRanges[] = {
    {15, 15, 128},    // Shift-Tab
    {16, 25, 128},    // Alt with Q to P
    {30, 38, 128},    // Alt with A to L
    {44, 50, 128},    // Alt with Z to M
    {59, 68, 128},    // F1 to F10
    {71, 73, 128},    // Home, Up, PgUp
    {75, 75, 128},    // Left
    {77, 77, 128},    // Right
    {79, 127, 128},   // End on: the rest of the block, the shifted, Ctrl and Alt keys
    {128, 140, 6},    // F11, F12 and their kinds, Ctrl-PgUp
};

// The KeyCode of an extended key's scan code; 0 when it has none.
constexpr KeyCode ScanToKeyCode(std::uint8_t scan) {
    for (const CodedScans& range : CodedScanRanges)
        if (scan >= range.First && scan <= range.Last) return static_cast<KeyCode>(scan + range.Added);
    return 0;
}

// The codes the system names: characters are themselves, extended keys
// their scan code's KeyCode, the mouse 128 to 133.
namespace Key {
constexpr KeyCode Backspace = Ascii::Backspace, Tab = Ascii::Tab, Enter = Ascii::Cr, Esc = Ascii::Esc;
constexpr KeyCode MouseUp = 128, MouseDown = 129, MouseLeft = 130, MouseRight = 131;
constexpr KeyCode MouseRightButton = 132, MouseLeftButton = 133;
constexpr KeyCode ShiftTab = ScanToKeyCode(Scan::ShiftTab), AltE = ScanToKeyCode(Scan::AltE),
                  AltD = ScanToKeyCode(Scan::AltD);
constexpr KeyCode F1 = ScanToKeyCode(Scan::F1), F10 = ScanToKeyCode(Scan::F10);
constexpr KeyCode Home = ScanToKeyCode(Scan::Home), Up = ScanToKeyCode(Scan::Up), PgUp = ScanToKeyCode(Scan::PgUp),
                  Left = ScanToKeyCode(Scan::Left), Right = ScanToKeyCode(Scan::Right);
constexpr KeyCode End = ScanToKeyCode(Scan::End), Down = ScanToKeyCode(Scan::Down), PgDn = ScanToKeyCode(Scan::PgDn),
                  Ins = ScanToKeyCode(Scan::Ins), Del = ScanToKeyCode(Scan::Del);
constexpr KeyCode CtrlLeft = ScanToKeyCode(Scan::CtrlLeft), CtrlRight = ScanToKeyCode(Scan::CtrlRight);
// A character from 128 to 255 typed where only keys count (the one-line
// question): one code that no key, mouse action or form key uses, so that
// text never acts as a command. Scan code 26 has none of its own. A form
// gets the character itself, as text.
constexpr KeyCode TypedHighCharacter = Scan::Unused + 128;
static_assert(ScanToKeyCode(Scan::Unused) == 0);
}  // namespace Key

// The names the manual and the form engine's defaults use.
static_assert(Key::F10 == 196 && Key::Home == 199 && Key::ShiftTab == 143);
