// The application record's layout written down once: every field of the
// record with its offset, maximum length, export key and title, and every
// position with its form's fields (place, label, picture, the record field
// each fills). The position forms, the record's writer, the reader of
// application files and the tests all take the layout from here; the
// checks below hold the table to the ApplicationRecord struct.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <type_traits>

#include "record/record.h"

// The fields of the record, in record order.
enum class RecordField : std::uint8_t {
    PositionCode,
    Handle,
    RealName,
    PhoneNumber,
    CityState,
    Age,
    YearsActive,
    WorkCount,
    CanAnimate,
    CanMultiPage,
    Affiliations,
    ToolsUsed,
    BbsName,
    NetsOnline,
    Reserved,
    HdSpace,
    BbsPhone,
    Description1,
    Description2,
    Description3,
    Description4,
    Description5,
};

struct RecordFieldLayout {
    RecordField Field;
    const char* Name;         // as the record names it
    const char* Key;          // the export key; the five description lines share one
    std::uint16_t Offset;     // from the start of the record
    std::uint8_t MaxLength;   // of a string; 0 for the position code byte
    std::uint8_t Line;        // 1 to 5 for a description line, 0 otherwise
    const char* Title;        // shown for a field that a position's form does not show
};

inline constexpr RecordFieldLayout RecordLayout[] = {
    {RecordField::PositionCode, "PositionCode", "position_code", 0, 0, 0, "POSITION CODE"},
    {RecordField::Handle, "Handle", "handle", 1, 50, 0, "HANDLE"},
    {RecordField::RealName, "RealName", "real_name", 52, 50, 0, "REAL NAME"},
    {RecordField::PhoneNumber, "PhoneNumber", "phone_number", 103, 50, 0, "PHONE NUMBER"},
    {RecordField::CityState, "CityState", "city_state", 154, 50, 0, "CITY,STATE"},
    {RecordField::Age, "Age", "age", 205, 50, 0, "AGE"},
    {RecordField::YearsActive, "YearsActive", "years_active", 256, 50, 0, "YEARS ACTIVE"},
    {RecordField::WorkCount, "WorkCount", "work_count", 307, 50, 0, "WORKS MADE"},
    {RecordField::CanAnimate, "CanAnimate", "can_animate", 358, 50, 0, "CAN ANIMATE"},
    {RecordField::CanMultiPage, "CanMultiPage", "can_multi_page", 409, 50, 0, "CAN DO MULTI-PAGE"},
    {RecordField::Affiliations, "Affiliations", "affiliations", 460, 50, 0, "AFFILIATIONS"},
    {RecordField::ToolsUsed, "ToolsUsed", "tools_used", 511, 50, 0, "TOOLS USED"},
    {RecordField::BbsName, "BbsName", "bbs_name", 562, 50, 0, "BBS NAME"},
    {RecordField::NetsOnline, "NetsOnline", "nets_online", 613, 50, 0, "NETS ONLINE"},
    {RecordField::Reserved, "Reserved", "reserved", 664, 50, 0, "RESERVED"},
    {RecordField::HdSpace, "HdSpace", "hd_space", 715, 50, 0, "HD SPACE"},
    {RecordField::BbsPhone, "BbsPhone", "bbs_phone", 766, 50, 0, "BBS PHONE"},
    {RecordField::Description1, "Description line 1", "descriptions", 817, 30, 1, "DESCRIPTION LINE 1"},
    {RecordField::Description2, "Description line 2", "descriptions", 848, 30, 2, "DESCRIPTION LINE 2"},
    {RecordField::Description3, "Description line 3", "descriptions", 879, 30, 3, "DESCRIPTION LINE 3"},
    {RecordField::Description4, "Description line 4", "descriptions", 910, 30, 4, "DESCRIPTION LINE 4"},
    {RecordField::Description5, "Description line 5", "descriptions", 941, 30, 5, "DESCRIPTION LINE 5"},
};

inline constexpr std::size_t RecordFieldCount = std::size(RecordLayout);
inline constexpr std::size_t DescriptionLines = 5;

// The file: record slots of 972 bytes, slot 0 never written, the
// application in slot 1.
inline constexpr std::size_t ApplicationSlotOffset = ApplicationRecordSize;
inline constexpr std::size_t ApplicationFileSize = 2 * ApplicationRecordSize;

constexpr const RecordFieldLayout& LayoutOf(RecordField field) {
    return RecordLayout[static_cast<std::size_t>(field)];
}

// Bytes a field takes in the record: a string's length byte and characters.
constexpr std::size_t FieldSize(const RecordFieldLayout& field) {
    return field.MaxLength == 0 ? 1 : std::size_t{field.MaxLength} + 1;
}

// The record's string fields, in record order: all but the position code.
inline constexpr std::span<const RecordFieldLayout> RecordStrings{RecordLayout + 1, RecordFieldCount - 1};

// A form field of a position: its ID in the form's table, where it stands,
// the label that it answers on the form screen, its picture and the record
// field it fills. A description line has no label of its own: it stands
// under its form's description heading.
struct FormFieldLayout {
    std::uint8_t Id;
    std::uint8_t X;
    std::uint8_t Y;
    const char* Label;
    const char* Picture;
    RecordField Field;
};

struct PositionLayout {
    std::uint8_t Code;        // the record's position code
    const char* Name;
    const char* Stem;         // the application file's name before its full stop
    std::uint8_t FieldCount;  // fields the form's table makes, placed or not
    const char* DescriptionHeading[3];  // empty where the form has no description
    std::span<const FormFieldLayout> Fields;  // the placed fields in ID order
};

namespace record_layout_detail {

inline constexpr char Any30[] = "******************************";
inline constexpr char Any24[] = "************************";
inline constexpr char Any20[] = "********************";
inline constexpr char Phone[] = "###-###-####";
static_assert(sizeof(Any30) == 31 && sizeof(Any24) == 25 && sizeof(Any20) == 21);

// Handle, real name, age, phone number and city: the same five fields, at
// the same places, on every form.
inline constexpr std::array<FormFieldLayout, 5> PersonalDetails{{
    {1, 13, 6, "HANDLE:", Any30, RecordField::Handle},
    {2, 16, 7, "REAL NAME:", Any30, RecordField::RealName},
    {3, 10, 8, "AGE:", "##", RecordField::Age},
    {4, 19, 9, "PHONE NUMBER:", Phone, RecordField::PhoneNumber},
    {5, 17, 10, "CITY,STATE:", Any30, RecordField::CityState},
}};

// The five description lines beside the form, from column 50 on row 9 down,
// under the form's three-line description heading.
constexpr std::array<FormFieldLayout, DescriptionLines> DescriptionLinesFrom(std::uint8_t firstId) {
    std::array<FormFieldLayout, DescriptionLines> lines{};
    for (std::uint8_t i = 0; i < DescriptionLines; ++i)
        lines[i] = {static_cast<std::uint8_t>(firstId + i), 50, static_cast<std::uint8_t>(9 + i), nullptr, Any24,
                    static_cast<RecordField>(static_cast<std::uint8_t>(RecordField::Description1) + i)};
    return lines;
}

template <std::size_t... N>
constexpr std::array<FormFieldLayout, (N + ...)> Join(const std::array<FormFieldLayout, N>&... parts) {
    std::array<FormFieldLayout, (N + ...)> all{};
    std::size_t next = 0;
    ((std::copy(parts.begin(), parts.end(), all.begin() + static_cast<std::ptrdiff_t>(next)), next += N), ...);
    return all;
}

inline constexpr auto AnsiFields = Join(PersonalDetails,
    std::array<FormFieldLayout, 5>{{
        {7, 25, 12, "YEARS DRAWING ANSI:", "##", RecordField::YearsActive},
        {8, 17, 13, "ANSIS MADE:", "####", RecordField::WorkCount},
        {9, 29, 14, "CAN YOU DO ANSIMATIONS:", "!", RecordField::CanAnimate},
        {10, 34, 15, "CAN YOU DO MULTI-PAGE ANSIS:", "!", RecordField::CanMultiPage},
        {11, 5, 17, "PROGRAMS USED:", Any30, RecordField::ToolsUsed},
    }},
    DescriptionLinesFrom(13),
    std::array<FormFieldLayout, 1>{{{18, 50, 16, "PREVIOUS AFFILIATIONS", Any24, RecordField::Affiliations}}});

inline constexpr auto ProgrammerFields = Join(PersonalDetails,
    std::array<FormFieldLayout, 4>{{
        {7, 19, 12, "YEARS CODING:", "##", RecordField::YearsActive},
        {8, 20, 13, "PROGAMS MADE:", "####", RecordField::WorkCount},
        {9, 5, 15, "LANGUGES USED:", Any24, RecordField::ToolsUsed},
        {10, 50, 7, "PREVIOUS AFFILIATIONS", Any24, RecordField::Affiliations},
    }});

inline constexpr auto CourierFields = Join(PersonalDetails,
    std::array<FormFieldLayout, 3>{{
        {7, 20, 12, "YEARS COURING:", "##", RecordField::YearsActive},
        {8, 24, 13, "COURING EXPERINCE:", "####", RecordField::WorkCount},
        {9, 50, 7, "PREVIOUS AFFILIATIONS", Any20, RecordField::Affiliations},
    }});

inline constexpr auto DistSiteFields = Join(PersonalDetails,
    std::array<FormFieldLayout, 5>{{
        {6, 15, 12, "BBS NAME:", Any30, RecordField::BbsName},
        {7, 16, 13, "BBS PHONE:", Phone, RecordField::BbsPhone},
        {8, 19, 14, "AFFILIATIONS:", Any30, RecordField::Affiliations},
        {9, 18, 15, "NETS ONLINE:", Any30, RecordField::NetsOnline},
        {10, 15, 16, "HD SPACE:", "##########", RecordField::HdSpace},
    }},
    DescriptionLinesFrom(11));

inline constexpr auto VgaFields = Join(PersonalDetails,
    std::array<FormFieldLayout, 3>{{
        {7, 24, 12, "YEARS DRAWING VGA:", "##", RecordField::YearsActive},
        {8, 16, 13, "VGAS MADE:", "####", RecordField::WorkCount},
        {9, 5, 15, "PROGRAMS USED:", Any30, RecordField::ToolsUsed},
    }},
    DescriptionLinesFrom(10),
    std::array<FormFieldLayout, 1>{{{15, 50, 16, "PREVIOUS AFFILIATIONS", Any24, RecordField::Affiliations}}});

}  // namespace record_layout_detail

inline constexpr PositionLayout PositionLayouts[] = {
    {AnsiArtistCode, "ANSI artist", "ORZAANSI", 18,
     {"IN THE FOLLOWING SPACES", "PLEASE DESCRIBE YOUR ANSI", "STYLE AND TYPES:"},
     record_layout_detail::AnsiFields},
    {ProgrammerCode, "programmer", "ORZACODE", 10, {"", "", ""}, record_layout_detail::ProgrammerFields},
    {CourierCode, "courier", "ORZACOUR", 9, {"", "", ""}, record_layout_detail::CourierFields},
    {DistSiteCode, "distribution site", "ORZADIST", 16,
     {"IN THE FOLLOWING SPACES", "PLEASE DESCRIBE WHY WE", "SHOULD ACCEPT YOUR BOARD:"},
     record_layout_detail::DistSiteFields},
    {VgaArtistCode, "VGA artist", "ORZA-VGA", 15,
     {"IN THE FOLLOWING SPACES", "PLEASE DESCRIBE YOUR VGA", "STYLE AND TYPES:"},
     record_layout_detail::VgaFields},
};

// The position with this code; nullptr for a code that names none.
constexpr const PositionLayout* PositionOfCode(std::uint8_t code) {
    for (const PositionLayout& position : PositionLayouts)
        if (position.Code == code) return &position;
    return nullptr;
}

// The form field of a position that fills a record field; nullptr when the
// position's form does not show it.
constexpr const FormFieldLayout* FormFieldOf(const PositionLayout& position, RecordField field) {
    for (const FormFieldLayout& f : position.Fields)
        if (f.Field == field) return &f;
    return nullptr;
}

// A string field of a record, to read or to write through.
inline StringRef FieldRef(ApplicationRecord& record, const RecordFieldLayout& field) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record) + field.Offset;
    return StringRef{bytes, reinterpret_cast<char*>(bytes + 1), field.MaxLength};
}

// ---- the table held to the struct ----
namespace record_layout_detail {

// Every field follows the one before without a gap, each in its enum's
// place, and the last ends where the record does.
constexpr bool FieldsFollowOneAnother() {
    std::size_t next = 0;
    for (std::size_t i = 0; i < RecordFieldCount; ++i) {
        const RecordFieldLayout& field = RecordLayout[i];
        if (static_cast<std::size_t>(field.Field) != i || field.Offset != next) return false;
        next += FieldSize(field);
    }
    return next == ApplicationRecordSize;
}
static_assert(FieldsFollowOneAnother());

#define RECORD_LAYOUT_MATCHES(member)                                                     \
    static_assert(LayoutOf(RecordField::member).Offset == offsetof(ApplicationRecord, member) && \
                  LayoutOf(RecordField::member).MaxLength == decltype(ApplicationRecord::member)::MaxLength)
RECORD_LAYOUT_MATCHES(Handle);
RECORD_LAYOUT_MATCHES(RealName);
RECORD_LAYOUT_MATCHES(PhoneNumber);
RECORD_LAYOUT_MATCHES(CityState);
RECORD_LAYOUT_MATCHES(Age);
RECORD_LAYOUT_MATCHES(YearsActive);
RECORD_LAYOUT_MATCHES(WorkCount);
RECORD_LAYOUT_MATCHES(CanAnimate);
RECORD_LAYOUT_MATCHES(CanMultiPage);
RECORD_LAYOUT_MATCHES(Affiliations);
RECORD_LAYOUT_MATCHES(ToolsUsed);
RECORD_LAYOUT_MATCHES(BbsName);
RECORD_LAYOUT_MATCHES(NetsOnline);
RECORD_LAYOUT_MATCHES(Reserved);
RECORD_LAYOUT_MATCHES(HdSpace);
RECORD_LAYOUT_MATCHES(BbsPhone);
#undef RECORD_LAYOUT_MATCHES
static_assert(offsetof(ApplicationRecord, PositionCode) == 0 && sizeof(ApplicationRecord::PositionCode) == 1);
static_assert(alignof(ApplicationRecord) == 1);
static_assert(LayoutOf(RecordField::Description1).Offset == offsetof(ApplicationRecord, Description));
static_assert(sizeof(ApplicationRecord::Description) == DescriptionLines * sizeof(ApplicationRecord::Description[0]));
static_assert(LayoutOf(RecordField::Description1).MaxLength ==
              std::remove_reference_t<decltype(ApplicationRecord::Description[0])>::MaxLength);

// Each form's fields in ID order, within the fields its table makes, each
// picture no wider than its record string.
constexpr bool FormsFitTheirTables() {
    for (const PositionLayout& position : PositionLayouts) {
        std::uint8_t previous = 0;
        for (const FormFieldLayout& f : position.Fields) {
            if (f.Id <= previous || f.Id > position.FieldCount) return false;
            if (std::string_view(f.Picture).size() > LayoutOf(f.Field).MaxLength) return false;
            if ((f.Label == nullptr) != (LayoutOf(f.Field).Line != 0)) return false;
            previous = f.Id;
        }
    }
    return true;
}
static_assert(FormsFitTheirTables());

}  // namespace record_layout_detail
