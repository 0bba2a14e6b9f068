// The five position forms. Each lists its placed fields in ID order: where
// the field stands, its picture and the record string it fills. The links
// follow from that order, for the placed fields of every form make one ring:
// Down and Tab lead to the next, Up and Shift-Tab to the previous, and the
// last leads back to the first. Only "CITY,STATE:" breaks the ring: its
// Shift-Tab goes back to "AGE:", its Up to "PHONE NUMBER:".
#include "app/positions.h"

#include <cstddef>
#include <vector>

#include "app/record.h"
#include "forms/tables.h"
#include "screen/video.h"

namespace {

struct PlacedField {
    std::uint8_t Id;
    std::uint8_t X;
    std::uint8_t Y;
    ShortString Picture;
    StringRef Target;
};
using FieldList = std::vector<PlacedField>;

// The field being edited is light cyan on blue, the others black on blue.
// The erase-all question comes in the engine's own yellow on red.
constexpr std::uint8_t EditedFg = 11, EditedBg = 1;
constexpr std::uint8_t OtherFg = 0, OtherBg = 1;
constexpr std::uint8_t MessageFg = 14, MessageBg = 4;

constexpr std::uint8_t AgeField = 3;
constexpr std::uint8_t CityStateField = 5;

constexpr char PhonePicture[] = "###-###-####";
constexpr std::uint8_t DescriptionColumn = 50;
constexpr std::uint8_t DescriptionFirstRow = 9;

ShortString Stars(std::uint8_t count) { return RepeatChar(count, '*'); }

// Handle, real name, age, phone number and city: the same five fields, at
// the same places, on every form.
FieldList PersonalDetails() {
    return {
        {1, 13, 6, Stars(30), RefTo(Application.Handle)},
        {2, 16, 7, Stars(30), RefTo(Application.RealName)},
        {3, 10, 8, "##", RefTo(Application.Age)},
        {4, 19, 9, PhonePicture, RefTo(Application.PhoneNumber)},
        {CityStateField, 17, 10, Stars(30), RefTo(Application.CityState)},
    };
}

// The five description lines beside the form, under its three-line heading.
void AddDescriptionLines(FieldList& fields, std::uint8_t firstId) {
    for (std::uint8_t line = 0; line < 5; ++line)
        fields.push_back({static_cast<std::uint8_t>(firstId + line), DescriptionColumn,
                          static_cast<std::uint8_t>(DescriptionFirstRow + line), Stars(24),
                          RefTo(Application.Description[line])});
}

std::uint8_t PreviousId(const FieldList& fields, std::size_t i) {
    return fields[(i + fields.size() - 1) % fields.size()].Id;
}

std::uint8_t NextId(const FieldList& fields, std::size_t i) {
    return fields[(i + 1) % fields.size()].Id;
}

// Table 1 with fieldCount fields, of which those listed are placed, linked
// into their ring and bound to the record.
void DefineForm(std::uint8_t positionCode, std::uint8_t fieldCount, const FieldList& fields) {
    Create_Tables(1);
    Activate_Table(1);
    Set_Field_Colors(EditedFg, EditedBg, OtherFg, OtherBg, MessageFg, MessageBg);
    Set_Escape_Exit(true);
    Create_Fields(fieldCount);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const PlacedField& f = fields[i];
        std::uint8_t previous = PreviousId(fields, i);
        std::uint8_t next = NextId(fields, i);
        std::uint8_t left = f.Id == CityStateField ? AgeField : previous;
        Add_Field(f.Id, previous, next, left, next, f.X, f.Y);
    }
    Application.PositionCode = positionCode;
    for (const PlacedField& f : fields) Bind_String_Field(f.Id, f.Target, f.Picture);
}

}  // namespace

// Fields 6 and 12 are made but never placed.
void DefineAnsiForm() {
    FieldList fields = PersonalDetails();
    fields.insert(fields.end(), {
        {7, 25, 12, "##", RefTo(Application.YearsActive)},
        {8, 17, 13, "####", RefTo(Application.WorkCount)},
        {9, 29, 14, "!", RefTo(Application.CanAnimate)},
        {10, 34, 15, "!", RefTo(Application.CanMultiPage)},
        {11, 5, 17, Stars(30), RefTo(Application.ToolsUsed)},
    });
    AddDescriptionLines(fields, 13);
    fields.push_back({18, 50, 16, Stars(24), RefTo(Application.Affiliations)});
    DefineForm(AnsiArtistCode, 18, fields);
}

// Field 6 is made but never placed.
void DefineProgrammerForm() {
    FieldList fields = PersonalDetails();
    fields.insert(fields.end(), {
        {7, 19, 12, "##", RefTo(Application.YearsActive)},
        {8, 20, 13, "####", RefTo(Application.WorkCount)},
        {9, 5, 15, Stars(24), RefTo(Application.ToolsUsed)},
        {10, 50, 7, Stars(24), RefTo(Application.Affiliations)},
    });
    DefineForm(ProgrammerCode, 10, fields);
}

// Field 6 is made but never placed.
void DefineCourierForm() {
    FieldList fields = PersonalDetails();
    fields.insert(fields.end(), {
        {7, 20, 12, "##", RefTo(Application.YearsActive)},
        {8, 24, 13, "####", RefTo(Application.WorkCount)},
        {9, 50, 7, Stars(20), RefTo(Application.Affiliations)},
    });
    DefineForm(CourierCode, 9, fields);
}

// Field 16 is made but never placed.
void DefineDistSiteForm() {
    FieldList fields = PersonalDetails();
    fields.insert(fields.end(), {
        {6, 15, 12, Stars(30), RefTo(Application.BbsName)},
        {7, 16, 13, PhonePicture, RefTo(Application.BbsPhone)},
        {8, 19, 14, Stars(30), RefTo(Application.Affiliations)},
        {9, 18, 15, Stars(30), RefTo(Application.NetsOnline)},
        {10, 15, 16, "##########", RefTo(Application.HdSpace)},
    });
    AddDescriptionLines(fields, 11);
    DefineForm(DistSiteCode, 16, fields);
}

// Field 6 is made but never placed.
void DefineVgaForm() {
    FieldList fields = PersonalDetails();
    fields.insert(fields.end(), {
        {7, 24, 12, "##", RefTo(Application.YearsActive)},
        {8, 16, 13, "####", RefTo(Application.WorkCount)},
        {9, 5, 15, Stars(30), RefTo(Application.ToolsUsed)},
    });
    AddDescriptionLines(fields, 10);
    fields.push_back({15, 50, 16, Stars(24), RefTo(Application.Affiliations)});
    DefineForm(VgaArtistCode, 15, fields);
}

void DefinePositionForm(std::uint8_t positionCode) {
    switch (positionCode) {
    case AnsiArtistCode: DefineAnsiForm(); break;
    case ProgrammerCode: DefineProgrammerForm(); break;
    case CourierCode: DefineCourierForm(); break;
    case DistSiteCode: DefineDistSiteForm(); break;
    case VgaArtistCode: DefineVgaForm(); break;
    default: break;
    }
}
