// The keys the tests press, named once: the bytes an xterm sends for each.
// The end-to-end tests send them to the program's terminal; the unit tests
// press them through the headless terminal's decoder, so that both speak of
// the same keys in the same words.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace keys {

inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view Tab = "\t";
inline constexpr std::string_view ShiftTab = "\x1b[Z";
inline constexpr std::string_view Esc = "\x1b";
inline constexpr std::string_view Backspace = "\x7f";
inline constexpr std::string_view Up = "\x1b[A";
inline constexpr std::string_view Down = "\x1b[B";
inline constexpr std::string_view Right = "\x1b[C";
inline constexpr std::string_view Left = "\x1b[D";
inline constexpr std::string_view Home = "\x1b[H";
inline constexpr std::string_view End = "\x1b[F";
inline constexpr std::string_view Insert = "\x1b[2~";
inline constexpr std::string_view Delete = "\x1b[3~";
inline constexpr std::string_view PageUp = "\x1b[5~";
inline constexpr std::string_view PageDown = "\x1b[6~";
inline constexpr std::string_view CtrlLeft = "\x1b[1;5D";
inline constexpr std::string_view CtrlRight = "\x1b[1;5C";
inline constexpr std::string_view CtrlC = "\x03";

// F1 to F12.
inline std::string F(int number) {
    static constexpr const char* FunctionKeys[] = {
        "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[17~",
        "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
    if (number < 1 || number > 12) throw std::out_of_range("function keys are F1 to F12");
    return FunctionKeys[number - 1];
}

// A function key with Shift (2), Alt (3) or Ctrl (5) held.
inline std::string F(int number, int modifier) {
    std::string plain = F(number);
    std::string held = ";" + std::to_string(modifier);
    if (plain[1] == 'O') return "\x1b[1" + held + plain.back();  // F1 to F4
    return plain.insert(plain.size() - 1, held);
}

// Esc, then the key.
inline std::string Alt(char key) { return std::string("\x1b") + key; }

// The control character of a letter.
inline std::string Ctrl(char letter) { return std::string(1, static_cast<char>(letter & 0x1F)); }

// SGR (1006) mouse reports; column and row from 1, button 0 left, 1 middle, 2 right.
inline std::string MouseReport(int code, int column, int row, char final) {
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(column) + ";" + std::to_string(row) + final;
}
inline constexpr int MouseMotionFlag = 32, NoButton = 3;
inline std::string MousePress(int button, int column, int row) { return MouseReport(button, column, row, 'M'); }
inline std::string MouseRelease(int button, int column, int row) { return MouseReport(button, column, row, 'm'); }
inline std::string MouseMove(int column, int row) {
    return MouseReport(MouseMotionFlag + NoButton, column, row, 'M');
}
inline std::string MouseDrag(int button, int column, int row) {
    return MouseReport(MouseMotionFlag + button, column, row, 'M');
}

// Text as a bracketed paste.
inline std::string Paste(std::string_view text) { return "\x1b[200~" + std::string(text) + "\x1b[201~"; }

}  // namespace keys
