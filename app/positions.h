// The five position forms: each defines table 1 of the form engine over the
// application record and sets the record's position code.
#pragma once

#include <cstdint>

// The position codes, the first byte of the record; 5 belongs to no position.
constexpr std::uint8_t AnsiArtistCode = 1;
constexpr std::uint8_t ProgrammerCode = 2;
constexpr std::uint8_t CourierCode = 3;
constexpr std::uint8_t DistSiteCode = 4;
constexpr std::uint8_t VgaArtistCode = 6;

void DefineAnsiForm();
void DefineProgrammerForm();
void DefineCourierForm();
void DefineDistSiteForm();
void DefineVgaForm();

// The form of the position with that code; any other code defines nothing.
void DefinePositionForm(std::uint8_t positionCode);
