// The five positions, one row each: the record's layout of the position
// (its code, name, file-name stem and form fields, shared with every reader
// of application files), the key that chooses it in the menu, and its
// requirements and form screens; and the form each defines over the
// application record.
#pragma once

#include <cstdint>
#include <span>

#include "record/layout.h"
#include "screen/expand.h"

struct Position {
    const PositionLayout& Layout;
    char MenuKey;
    const CrunchedScreen& RequirementsScreen;
    const CrunchedScreen& FormScreen;
};

extern const std::span<const Position> Positions;

// The position of that code, or chosen by that key of the menu (upper
// case); nullptr for none.
const Position* PositionNumbered(std::uint16_t code);
const Position* PositionChosenBy(char key);

// Defines table 1 of the form engine for the position of that code and
// sets the record's position code; any other code defines nothing.
void DefinePositionForm(std::uint8_t positionCode);
