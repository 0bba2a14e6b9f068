// The application driver: start-up in its fixed order, the title screen,
// the menu of positions, one application per choice, and the closing screen.
#pragma once

#include <cstdint>

constexpr std::uint16_t ClosingScreenNumber = 7;

void ShowScreenAndWait(std::uint16_t screenNumber);
void ShowFormScreen(std::uint16_t screenNumber);

// The start-up routine of every subsystem, in their fixed order.
void StartSubsystems();

[[noreturn]] void RunApplicationGenerator();
