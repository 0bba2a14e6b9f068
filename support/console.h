// Console services: the text console, keyboard, speaker, heap and BIOS calls
// on which every other part rests (the record file has support/recordfile.h).
// The console writes into the same video memory that the screen writers use,
// at its own cursor and colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/pc.h"  // CallInterrupt and RegisterSet
#include "text/pstring.h"

// Runs first at start-up, on the terminal that main has taken (or the
// headless stand-in that tests start): leaves a text mode (any mode but 0-3 and 7 becomes 3),
// records the mode and the screen's row count, and takes the text attribute
// from the cell at the cursor, blink removed.
void StartConsole();
std::uint8_t ConsoleStartMode();
std::uint8_t ConsoleRows();

void SetTextMode(std::uint8_t mode);  // 80x25 colour, cleared, start attribute back
void ClearScreen();                   // blanks in the text attribute, cursor to 1,1
void SetTextColor(std::uint8_t colour);  // foreground; background kept, blink cleared
std::uint8_t TextAttr();
void MoveConsoleCursor(int column, int row);  // off the screen: ignored
int ConsoleColumn();
int ConsoleRow();
void WriteChar(char ch);
void WriteText(std::string_view text);
// The echo of a key typed at a console prompt: a character is written as
// WriteChar writes it; a control character writes nothing, so that no key
// outside a form makes a tone or moves the cursor.
void EchoKey(char ch);

// The most characters ReadLine takes.
constexpr std::size_t ReadLineLimit = 126;
// An echoed line ended by Enter (not stored); Backspace removes a character,
// Esc all of them; at most ReadLineLimit characters. The echo wraps onto the rows
// below and is erased across them, so it always shows the line as it is. A paste is
// text for the line.
void ReadLine(ShortString& line);

// Waits; the character, or 0 for an extended key whose scan code the next
// call returns. A paste is no key press: it is dropped.
std::uint8_t ReadConsoleKey();
// One whole key press of the driver's own screens: an extended key's scan
// code is read and dropped. Returns the character (0 for an extended key).
char ReadWholeKey();
// True while a key or a pending scan code waits; consumes nothing but the
// pastes before it. When nothing waits it blocks on the terminal until
// something arrives (a key, a mouse report, a resize), so a polling loop
// idles; the name stays the one the form's error report and the mouse
// polling know it by.
bool KeyWaiting();

// True when a whole key press already waits (the pastes before it are
// dropped); unlike KeyWaiting it never waits for the terminal.
bool KeyPressWaiting();

// For the readers that take a paste as text: blocks as KeyWaiting does,
// then true while a key or a paste waits; whether a paste is next, and its
// text.
bool WaitForKeyOrPaste();
bool PasteNext();
std::string ReadPaste();

void StartTone(unsigned hertz);
void StopTone();
void Pause(unsigned milliseconds);
// A pause that ends at once when a key or a paste waits: the tone's, so that
// a flood of refused keys cannot queue up minutes of pauses.
void PauseUntilInput(unsigned milliseconds);

std::uint32_t LargestFreeBlock();
void* AllocateBlock(std::uint32_t size);  // beyond LargestFreeBlock: ends the program
void ReleaseBlock(void* block, std::uint32_t size);

[[noreturn]] void EndProgram(int exitCode);
