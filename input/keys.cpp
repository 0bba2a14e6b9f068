// Key reading and the mouse.
#include "input/keys.h"

#include <string>

#include "pc/pc.h"
#include "support/console.h"

namespace {

KeyInputState State;
// How far from the centre the mouse must move, in cells, to count.
constexpr std::int16_t MouseColumnThreshold = 1;

constexpr std::int16_t CentreColumn = 40, CentreRow = 13;
constexpr std::int16_t RowThreshold = 1;
constexpr unsigned ClickPauseMs = 200;
constexpr std::uint8_t FirstHighCharacter = 128;

// The mouse's code of one pass, or 0.
KeyCode PollMouse() {
    std::uint8_t buttons = 0;
    std::int16_t column = 0, row = 0;
    ReadMouse(buttons, column, row);
    KeyCode code = 0;
    if (buttons == 1) {
        code = Key::MouseLeftButton;
        Pause(ClickPauseMs);
        while (MousePressesPending(0)) {
        }
    } else if (buttons == 2) {
        code = Key::MouseRightButton;
        Pause(ClickPauseMs);
        while (MousePressesPending(1)) {
        }
    }
    if (static_cast<std::int16_t>(row - CentreRow) > RowThreshold) code = Key::MouseDown;
    else if (static_cast<std::int16_t>(CentreRow - row) > RowThreshold) code = Key::MouseUp;
    else if (static_cast<std::int16_t>(column - CentreColumn) > MouseColumnThreshold) code = Key::MouseRight;
    else if (static_cast<std::int16_t>(CentreColumn - column) > MouseColumnThreshold) code = Key::MouseLeft;
    return code;
}

KeyCode MouseCode() { return State.MouseFound ? PollMouse() : 0; }

// Where a character typed from 128 up goes: into the text, or as the one
// code of its own.
enum class HighCharacters { AsText, AsCode };

// The keyboard's next key that has a KeyCode, or 0 and a paste's text; a
// key without a code is dropped, and the reader then waits on the keyboard
// alone.
KeyCode ReadKeyboardOrPaste(std::string& pasted, HighCharacters high) {
    for (;;) {
        while (!WaitForKeyOrPaste()) {
        }
        if (PasteNext()) {
            pasted = ReadPaste();
            return 0;
        }
        std::uint8_t ch = ReadConsoleKey();
        // Typed text above 127 shares its values with the mouse and the
        // extended keys: it is text, as a paste is, or the code of its own.
        if (ch >= FirstHighCharacter && high == HighCharacters::AsCode) return Key::TypedHighCharacter;
        if (ch >= FirstHighCharacter) {
            pasted.assign(1, static_cast<char>(ch));
            return 0;
        }
        if (ch != 0) return ch;
        KeyCode code = ScanToKeyCode(ReadConsoleKey());
        if (code != 0) return code;
    }
}

}  // namespace

bool DetectMouse() {
    std::uint16_t vector = static_cast<std::uint16_t>(PeekMemory(MouseVectorLow) | (PeekMemory(MouseVectorHigh) << 8));
    if (vector == 0) return false;
    RegisterSet r;
    r.AX = 0;
    CallInterrupt(MouseInterrupt, r);
    return r.AX != 0;
}

void ReadMouse(std::uint8_t& buttons, std::int16_t& column, std::int16_t& row) {
    RegisterSet r;
    r.AX = 3;
    CallInterrupt(MouseInterrupt, r);
    column = static_cast<std::int16_t>(r.CX / MousePixelsPerCell);
    row = static_cast<std::int16_t>(r.DX / MousePixelsPerCell);
    buttons = static_cast<std::uint8_t>(r.BX & 3);
}

void PlaceMouse(std::int16_t column, std::int16_t row) {
    RegisterSet r;
    r.AX = 4;
    r.CX = static_cast<std::uint16_t>(column * MousePixelsPerCell - 1);
    r.DX = static_cast<std::uint16_t>(row * MousePixelsPerCell - 1);
    CallInterrupt(MouseInterrupt, r);
}

bool MousePressesPending(std::uint16_t button) {
    RegisterSet r;
    r.AX = 5;
    r.BX = button;
    CallInterrupt(MouseInterrupt, r);
    return r.BX > 0;
}

void StartKeyInput() {
    State.MouseFound = DetectMouse();
}

const KeyInputState& KeyInput() { return State; }

namespace {

KeyCode ReadKeyCodeOrText(std::string& pasted, HighCharacters high) {
    if (State.MouseFound) PlaceMouse(CentreColumn, CentreRow);
    for (;;) {
        KeyCode mouse = MouseCode();
        if (mouse != 0) return mouse;
        if (!WaitForKeyOrPaste()) continue;
        // WaitForKeyOrPaste may have waited for the key, and what came with
        // it may hold a movement sent before it: the mouse is asked once
        // more, and its code comes first while the key waits for the next call.
        mouse = MouseCode();
        return mouse != 0 ? mouse : ReadKeyboardOrPaste(pasted, high);
    }
}

}  // namespace

KeyCode ReadKeyCodeOrPaste(std::string& pasted) { return ReadKeyCodeOrText(pasted, HighCharacters::AsText); }

KeyCode ReadKeyCode() {
    for (;;) {
        std::string ignored;
        KeyCode code = ReadKeyCodeOrText(ignored, HighCharacters::AsCode);
        if (code != 0) return code;
    }
}
