// The one reader of keyboard and mouse: every key, extended key, mouse
// movement and button becomes one KeyCode byte, never 0.
#pragma once

#include <cstdint>
#include <string>

using KeyCode = std::uint8_t;

// The codes the system names.
namespace Key {
constexpr KeyCode Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
constexpr KeyCode MouseUp = 128, MouseDown = 129, MouseLeft = 130, MouseRight = 131;
constexpr KeyCode MouseRightButton = 132, MouseLeftButton = 133;
constexpr KeyCode ShiftTab = 143, AltE = 146, AltD = 160;
constexpr KeyCode F1 = 187, F10 = 196;
constexpr KeyCode Home = 199, Up = 200, PgUp = 201, Left = 203, Right = 205;
constexpr KeyCode End = 207, Down = 208, PgDn = 209, Ins = 210, Del = 211;
constexpr KeyCode CtrlLeft = 243, CtrlRight = 244;
// A character from 128 to 255 typed where only keys count (the one-line
// question): one code that no key, mouse action or form key uses, so that
// text never acts as a command. It is the code of scan code 26, which has
// none of its own. A form gets the character itself, as text.
constexpr KeyCode TypedHighCharacter = 154;
}  // namespace Key

extern bool MouseFound;
extern std::int16_t MouseColumnThreshold;

void StartKeyInput();
// A paste is no key press: ReadKeyCode drops it. A character from 128 to
// 255 typed on its own (an accented letter, a line), which shares its value
// with the mouse and the extended keys, gives TypedHighCharacter.
KeyCode ReadKeyCode();
// The same, but a paste, or a character from 128 to 255 typed on its own,
// gives 0 and its text, for the form that types it in.
KeyCode ReadKeyCodeOrPaste(std::string& pasted);

// The KeyCode of an extended key's scan code; 0 when it has none.
KeyCode ScanToKeyCode(std::uint8_t scan);

bool DetectMouse();
void ReadMouse(std::uint8_t& buttons, std::int16_t& column, std::int16_t& row);
void PlaceMouse(std::int16_t column, std::int16_t row);
bool MousePressesPending(std::uint16_t button);
