// The five position forms as their designer laid them out: every placed
// field with its place, links, picture and record string, shared by the
// unit tests and the end-to-end tests of the forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/positions.h"
#include "record/layout.h"

namespace position_layouts {

// The record strings the forms fill, by their names in the record.
using enum RecordField;
// Line counts from 1, so DescriptionLine(3) is Description1 + 2. This works only while the
// description enumerators stay consecutive in RecordField. Nothing checks the range; the tables
// below pass 1 to 5.
constexpr RecordField DescriptionLine(int line) {
    return static_cast<RecordField>(static_cast<int>(Description1) + line - 1);
}

// The length of a picture matters as much as its characters, so n is spelled out in each row:
// Affiliations takes 20 in Courier, 30 in DistSite and 24 in the other forms. A negative n would
// wrap to a huge size and make the string constructor throw.
inline std::string Stars(int n) { return std::string(static_cast<std::size_t>(n), '*'); }
// Ten digit places and two dashes, 12 characters in all. It stands above Forms(), which copies it,
// so it is already built if a later global in an including file calls Forms() while it is
// initialized.
inline const std::string Phone = "###-###-####";

// The tables fill this by position, and the first seven members are all ints, so two swapped
// numbers still compile. Keep the member order and the rows in step.
struct Field {
    // The four links hold field ids, not indexes into the vector. Left mostly equals up and right
    // equals down, but CityState (id 5) has up 4 and left 3 in all five forms, so left can't be
    // derived from up.
    int id, x, y, up, down, left, right;
    std::string picture;
    RecordField target;
};

struct Form {
    const char* name;
    char menuKey;
    const char* stem;
    // Not the form's place in the list: the codes run 1, 2, 3, 4, 6, so Vga has index 4 but code
    // 6. It must fit in a byte, as DefineFormOf narrows it.
    int positionCode;
    // Counts the unplaced ids too, so fields.size() is fieldCount less unplaced.size(): for Ansi
    // 18 - 2 = 16 rows.
    int fieldCount;
    // Ids within 1 to fieldCount that have no row in fields; no link leads to them.
    std::vector<int> unplaced;
    std::vector<Field> fields;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in Form's namespace; without
// it, a failing parameter would print as raw bytes.
inline void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }
// The product's definition of the form.
inline void DefineFormOf(const Form& form) { DefinePositionForm(static_cast<std::uint8_t>(form.positionCode)); }

// The forms as their designer laid them out, field by field.
inline const std::vector<Form>& Forms() {
    // Built on the first call and kept to the program's end, so references into it stay valid. In
    // each form the down links make one ring through the placed fields, and the up links run it
    // backwards. Ansi goes 5 to 7 and 11 to 13, past its unplaced 6 and 12, then 18 back to 1.
    // When a field is added or removed, mend its neighbours' links, fieldCount and unplaced
    // together.
    static const std::vector<Form> forms = {
        {"Ansi", 'a', "ORZAANSI", 1, 18, {6, 12},
         {
             {1, 13, 6, 18, 2, 18, 2, Stars(30), Handle},
             {2, 16, 7, 1, 3, 1, 3, Stars(30), RealName},
             {3, 10, 8, 2, 4, 2, 4, "##", Age},
             {4, 19, 9, 3, 5, 3, 5, Phone, PhoneNumber},
             {5, 17, 10, 4, 7, 3, 7, Stars(30), CityState},
             {7, 25, 12, 5, 8, 5, 8, "##", YearsActive},
             {8, 17, 13, 7, 9, 7, 9, "####", WorkCount},
             {9, 29, 14, 8, 10, 8, 10, "!", CanAnimate},
             {10, 34, 15, 9, 11, 9, 11, "!", CanMultiPage},
             {11, 5, 17, 10, 13, 10, 13, Stars(30), ToolsUsed},
             {13, 50, 9, 11, 14, 11, 14, Stars(24), DescriptionLine(1)},
             {14, 50, 10, 13, 15, 13, 15, Stars(24), DescriptionLine(2)},
             {15, 50, 11, 14, 16, 14, 16, Stars(24), DescriptionLine(3)},
             {16, 50, 12, 15, 17, 15, 17, Stars(24), DescriptionLine(4)},
             {17, 50, 13, 16, 18, 16, 18, Stars(24), DescriptionLine(5)},
             {18, 50, 16, 17, 1, 17, 1, Stars(24), Affiliations},
         }},
        {"Programmer", 'p', "ORZACODE", 2, 10, {6},
         {
             {1, 13, 6, 10, 2, 10, 2, Stars(30), Handle},
             {2, 16, 7, 1, 3, 1, 3, Stars(30), RealName},
             {3, 10, 8, 2, 4, 2, 4, "##", Age},
             {4, 19, 9, 3, 5, 3, 5, Phone, PhoneNumber},
             {5, 17, 10, 4, 7, 3, 7, Stars(30), CityState},
             {7, 19, 12, 5, 8, 5, 8, "##", YearsActive},
             {8, 20, 13, 7, 9, 7, 9, "####", WorkCount},
             {9, 5, 15, 8, 10, 8, 10, Stars(24), ToolsUsed},
             {10, 50, 7, 9, 1, 9, 1, Stars(24), Affiliations},
         }},
        {"Courier", 'c', "ORZACOUR", 3, 9, {6},
         {
             {1, 13, 6, 9, 2, 9, 2, Stars(30), Handle},
             {2, 16, 7, 1, 3, 1, 3, Stars(30), RealName},
             {3, 10, 8, 2, 4, 2, 4, "##", Age},
             {4, 19, 9, 3, 5, 3, 5, Phone, PhoneNumber},
             {5, 17, 10, 4, 7, 3, 7, Stars(30), CityState},
             {7, 20, 12, 5, 8, 5, 8, "##", YearsActive},
             {8, 24, 13, 7, 9, 7, 9, "####", WorkCount},
             {9, 50, 7, 8, 1, 8, 1, Stars(20), Affiliations},
         }},
        {"DistSite", 'd', "ORZADIST", 4, 16, {16},
         {
             {1, 13, 6, 15, 2, 15, 2, Stars(30), Handle},
             {2, 16, 7, 1, 3, 1, 3, Stars(30), RealName},
             {3, 10, 8, 2, 4, 2, 4, "##", Age},
             {4, 19, 9, 3, 5, 3, 5, Phone, PhoneNumber},
             {5, 17, 10, 4, 6, 3, 6, Stars(30), CityState},
             {6, 15, 12, 5, 7, 5, 7, Stars(30), BbsName},
             {7, 16, 13, 6, 8, 6, 8, Phone, BbsPhone},
             {8, 19, 14, 7, 9, 7, 9, Stars(30), Affiliations},
             {9, 18, 15, 8, 10, 8, 10, Stars(30), NetsOnline},
             {10, 15, 16, 9, 11, 9, 11, "##########", HdSpace},
             {11, 50, 9, 10, 12, 10, 12, Stars(24), DescriptionLine(1)},
             {12, 50, 10, 11, 13, 11, 13, Stars(24), DescriptionLine(2)},
             {13, 50, 11, 12, 14, 12, 14, Stars(24), DescriptionLine(3)},
             {14, 50, 12, 13, 15, 13, 15, Stars(24), DescriptionLine(4)},
             {15, 50, 13, 14, 1, 14, 1, Stars(24), DescriptionLine(5)},
         }},
        {"Vga", 'v', "ORZA-VGA", 6, 15, {6},
         {
             {1, 13, 6, 15, 2, 15, 2, Stars(30), Handle},
             {2, 16, 7, 1, 3, 1, 3, Stars(30), RealName},
             {3, 10, 8, 2, 4, 2, 4, "##", Age},
             {4, 19, 9, 3, 5, 3, 5, Phone, PhoneNumber},
             {5, 17, 10, 4, 7, 3, 7, Stars(30), CityState},
             {7, 24, 12, 5, 8, 5, 8, "##", YearsActive},
             {8, 16, 13, 7, 9, 7, 9, "####", WorkCount},
             {9, 5, 15, 8, 10, 8, 10, Stars(30), ToolsUsed},
             {10, 50, 9, 9, 11, 9, 11, Stars(24), DescriptionLine(1)},
             {11, 50, 10, 10, 12, 10, 12, Stars(24), DescriptionLine(2)},
             {12, 50, 11, 11, 13, 11, 13, Stars(24), DescriptionLine(3)},
             {13, 50, 12, 12, 14, 12, 14, Stars(24), DescriptionLine(4)},
             {14, 50, 13, 13, 15, 13, 15, Stars(24), DescriptionLine(5)},
             {15, 50, 16, 14, 1, 14, 1, Stars(24), Affiliations},
         }},
    };
    return forms;
}

}  // namespace position_layouts
