// The form engine's fatal error reports.
#include "forms/errors.h"

#include <string>

#include "forms/tables.h"
#include "screen/video.h"
#include "support/console.h"

namespace {

constexpr std::uint8_t MessageRow = 12;
constexpr std::uint8_t MessageFg = 0;  // black
constexpr std::uint8_t MessageBg = 7;  // on light grey

// A whole number as the number writer gives it with no decimals; written
// as an integer, so that no floating-point printing is linked in for it.
std::string Decimal(std::int64_t value) { return std::to_string(value); }

// The fixed texts, by number; 1, 2, 4, 6, 8 and 9 have a value written in.
// The table is the engine's whole, but only 1 to 4, 6, 12 and 13 are
// raised: 5 and 7 to 11 belong to operations (links changed, messages,
// fields disposed of alone) that this engine does not have, and are kept
// for the table's sake only.
std::string MessageText(std::uint8_t number, std::int64_t value) {
    switch (number) {
    case 1:
        return "Error 1: Invalid value of " + Decimal(value) + " in Create_Fields with a MaxInputFields of " +
               Decimal(MaxInputFields);
    case 2:
        return "Error 2 : Insufficient Memory on Heap. Available " + Decimal(LargestFreeBlock()) +
               ". Required " + Decimal(value);
    case 3: return "Error 3 : Field operation not allowed before before Create_Fields";
    case 4: return "Error 4 : Field ID: " + Decimal(value) + " out of range";
    case 5: return "Error 5 : cannot change fields, invalid target field ID: " + Decimal(value);
    case 6: return "Error 6 : Invalid X or Y value defined in Add_Field ID: " + Decimal(value);
    case 7: return "Error 7 : Cannot Add_message before calling Add_Field";
    case 8: return "Error 8 : Cannot Add_Message, invalid Field ID: " + Decimal(value);
    case 9: return "Error 9 : Invalid X or Y coordinate defined in Add_Message ID: " + Decimal(value);
    case 10: return "Error 10 : Cannot Dispose_fields, no fields exist";
    case 11: return "Error 11 : Cannot Create_Fields - fields already created, reset with Dispose_fields";
    case 12: return "Error 12 : Use Create_Tables before Activate_Table";
    case 13: return "Error 13 : Cannot Activate_Table - Table outside range";
    default: return "Aborting";
    }
}

}  // namespace

ShortString Form_Error_Text(std::uint8_t number, std::int64_t value) {
    return ShortString(MessageText(number, value));
}

void Form_Error(std::uint8_t number, std::int64_t value) {
    PutText(1, MessageRow, MessageFg, MessageBg, Form_Error_Text(number, value));
    // The key that ends the wait stays in the keyboard's buffer.
    while (!KeyWaiting()) {
    }
    EndProgram(0);
}
