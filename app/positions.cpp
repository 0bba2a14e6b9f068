// The five position forms, each defined from its position's layout: the
// placed fields in ID order with their places, pictures and record strings.
// The links follow from that order, for the placed fields of every form make
// one ring: Down and Tab lead to the next, Up and Shift-Tab to the previous,
// and the last leads back to the first. Only "CITY,STATE:" breaks the ring:
// its Shift-Tab goes back to "AGE:", its Up to "PHONE NUMBER:".
#include "app/positions.h"

#include <cstddef>
#include <iterator>

#include "app/application.h"
#include "app/screens.h"
#include "record/layout.h"
#include "forms/tables.h"

namespace {

// The field being edited is light cyan on blue, the others black on blue.
// The erase-all question comes in the engine's own yellow on red.
constexpr std::uint8_t EditedFg = 11, EditedBg = 1;
constexpr std::uint8_t OtherFg = 0, OtherBg = 1;
constexpr std::uint8_t MessageFg = 14, MessageBg = 4;

constexpr std::uint8_t AgeField = 3;
constexpr std::uint8_t CityStateField = 5;

using FieldList = std::span<const FormFieldLayout>;

std::uint8_t PreviousId(FieldList fields, std::size_t i) {
    return fields[(i + fields.size() - 1) % fields.size()].Id;
}

std::uint8_t NextId(FieldList fields, std::size_t i) {
    return fields[(i + 1) % fields.size()].Id;
}

// Table 1 with the position's field count, of which the placed fields are
// linked into their ring and bound to the record.
void DefineForm(std::uint8_t positionCode) {
    const PositionLayout& position = *PositionOfCode(positionCode);
    FieldList fields = position.Fields;
    Create_Tables(1);
    Activate_Table(1);
    Set_Field_Colors(EditedFg, EditedBg, OtherFg, OtherBg, MessageFg, MessageBg);
    Set_Escape_Exit(true);
    Create_Fields(position.FieldCount);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FormFieldLayout& f = fields[i];
        std::uint8_t previous = PreviousId(fields, i);
        std::uint8_t next = NextId(fields, i);
        std::uint8_t left = f.Id == CityStateField ? AgeField : previous;
        Add_Field(f.Id, previous, next, left, next, f.X, f.Y);
    }
    Application.PositionCode = positionCode;
    for (const FormFieldLayout& f : fields)
        Bind_String_Field(f.Id, FieldRef(Application, LayoutOf(f.Field)), ShortString(f.Picture));
}

const Position PositionRows[] = {
    {*PositionOfCode(AnsiArtistCode), 'A', AnsiInfoScreen, AnsiFormScreen},
    {*PositionOfCode(ProgrammerCode), 'P', ProgrammerInfoScreen, ProgrammerFormScreen},
    {*PositionOfCode(CourierCode), 'C', CourierInfoScreen, CourierFormScreen},
    {*PositionOfCode(DistSiteCode), 'D', DistSiteInfoScreen, DistSiteFormScreen},
    {*PositionOfCode(VgaArtistCode), 'V', VgaInfoScreen, VgaFormScreen},
};
static_assert(std::size(PositionRows) == std::size(PositionLayouts));

}  // namespace

const std::span<const Position> Positions{PositionRows};

const Position* PositionNumbered(std::uint16_t code) {
    for (const Position& position : Positions)
        if (position.Layout.Code == code) return &position;
    return nullptr;
}

const Position* PositionChosenBy(char key) {
    for (const Position& position : Positions)
        if (position.MenuKey == key) return &position;
    return nullptr;
}

void DefinePositionForm(std::uint8_t positionCode) {
    if (PositionOfCode(positionCode) != nullptr) DefineForm(positionCode);
}
