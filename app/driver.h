// The application driver: start-up in its fixed order, the title screen,
// the menu of positions, one application per choice, and the closing screen.
#pragma once

#include <cstdint>
#include <string>

#include "app/application.h"

constexpr std::uint16_t ClosingScreenNumber = 7;

constexpr char MenuQuestion[] = "Your Choice : ";
constexpr char MenuQuitKey = 'Q';

// The menu's key press, upper-cased and echoed. A key that chooses nothing
// only has the menu drawn again: one with another key already waiting
// behind it is passed over at once, unechoed, so that junk or a paste of
// text costs no redraw a key and the screen ends as the last key leaves it.
char ReadMenuChoice();

struct CrunchedScreen;
// The position code that a menu key (upper case) chooses; 0 for a key
// that chooses none.
std::uint8_t PositionCodeChosenBy(char key);
// The screen that ShowScreenAndWait shows for a number: a position's
// requirements, or the closing screen; null for any other number.
const CrunchedScreen* InfoScreenOf(std::uint16_t screenNumber);

void ShowScreenAndWait(std::uint16_t screenNumber);

// What an end for time shows, waiting for nothing: the closing screen when
// an application of the run was written, which tells what to do next; else
// why, on row 1, as the program's reports are shown, with the cursor on
// the row below them, where what comes next (a shell's prompt, the board's
// own text) leaves them in view.
constexpr char TimeUpWords[] = "Your time is up - the application was not sent";
void ShowTimeUp(const std::string& words);
void ShowFormScreen(std::uint16_t screenNumber);

// The start-up routine of every subsystem, in their fixed order.
void StartSubsystems();

// The whole run, on the terminal that main has taken; the application
// files are written as file says.
[[noreturn]] void RunApplicationGenerator(const ApplicationFileOptions& file);
