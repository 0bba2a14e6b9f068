// The one reader of keyboard and mouse: every key, extended key, mouse
// movement and button becomes one KeyCode byte, never 0.
#pragma once

#include <cstdint>
#include <string>

#include "pc/keynames.h"  // KeyCode, Key:: and ScanToKeyCode

// What StartKeyInput found.
struct KeyInputState {
    bool MouseFound = false;
};
const KeyInputState& KeyInput();

void StartKeyInput();
// A paste is no key press: ReadKeyCode drops it. A character from 128 to
// 255 typed on its own (an accented letter, a line), which shares its value
// with the mouse and the extended keys, gives TypedHighCharacter.
KeyCode ReadKeyCode();
// The same, but a paste, or a character from 128 to 255 typed on its own,
// gives 0 and its text, for the form that types it in.
KeyCode ReadKeyCodeOrPaste(std::string& pasted);

bool DetectMouse();
void ReadMouse(std::uint8_t& buttons, std::int16_t& column, std::int16_t& row);
void PlaceMouse(std::int16_t column, std::int16_t row);
bool MousePressesPending(std::uint16_t button);
