// The five position forms: each defines table 1 of the form engine over the
// application record and sets the record's position code.
#pragma once

#include <cstdint>

#include "record/record.h"  // the position codes

void DefineAnsiForm();
void DefineProgrammerForm();
void DefineCourierForm();
void DefineDistSiteForm();
void DefineVgaForm();

// The form of the position with that code; any other code defines nothing.
void DefinePositionForm(std::uint8_t positionCode);
