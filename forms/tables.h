// The form engine's tables of input fields: neighbour links, screen places,
// picture masks bound to the caller's strings, and the operations that
// define a form before it runs. Misuse is fatal (forms/errors.h).
#pragma once

#include <cstdint>

#include "input/keys.h"
#include "text/pstring.h"

constexpr std::uint8_t MaxTables = 10;
constexpr std::uint8_t MaxInputFields = 40;
// The characters a field's Buffer holds, whatever a longer picture would take.
constexpr std::size_t BufferLimit = 80;
using FieldBuffer = PString<BufferLimit>;

struct InputField {
    std::uint8_t UpLink = 0;
    std::uint8_t DownLink = 0;
    std::uint8_t LeftLink = 0;
    std::uint8_t RightLink = 0;
    std::uint8_t X = 0;
    std::uint8_t Y = 0;
    std::uint8_t CursorColumn = 0;
    std::uint8_t CursorPos = 0;
    std::uint8_t Width = 0;
    FieldBuffer Buffer;
    PString<255> Picture;
    StringRef Target;
    // Which links Add_Field stored; a move along any other keeps the field.
    bool UpSet = false, DownSet = false, LeftSet = false, RightSet = false;
};

struct FieldTable {
    InputField* Fields[MaxInputFields + 1] = {};  // indexed 1..MaxInputFields
    std::uint8_t ActiveFg = 15;
    std::uint8_t ActiveBg = 1;
    std::uint8_t InactiveFg = 1;
    std::uint8_t InactiveBg = 7;
    std::uint8_t MessageFg = 14;
    std::uint8_t MessageBg = 4;
    std::uint8_t FieldCount = 40;
    std::uint8_t CurrentField = 1;
    bool EscapeExit = false;
    bool FieldsCreated = false;
    bool Drawn = false;
    bool BeepOn = true;
    char FillCharacter = ' ';
    std::uint8_t PromptRow = 24;
    bool InsertMode = true;
    KeyCode FinishKey = Key::F10;
};

// The engine's state: its tables and which of them is active.
struct FormEngineState {
    FieldTable* Tables[MaxTables + 1] = {};  // indexed 1..MaxTables
    std::uint8_t ActiveTable = 1;
    bool TablesCreated = false;
    std::uint8_t TableCount = 0;
};
const FormEngineState& FormEngine();

// The active table, or null when it does not exist.
FieldTable* ActiveFieldTable();
// Field ID of the active table, or null.
InputField* FieldOf(std::uint8_t id);

void Init_Form_Engine();
void Init_Table_Defaults(FieldTable& table);
void Create_Tables(std::uint8_t count);
void Activate_Table(std::uint8_t number);
void Set_Field_Colors(std::uint8_t activeFg, std::uint8_t activeBg, std::uint8_t inactiveFg,
                      std::uint8_t inactiveBg, std::uint8_t messageFg, std::uint8_t messageBg);
void Set_Escape_Exit(bool allowed);
void Create_Fields(std::uint8_t count);
void Add_Field(std::uint8_t id, std::uint8_t up, std::uint8_t down, std::uint8_t left,
               std::uint8_t right, std::uint8_t x, std::uint8_t y);
void Bind_String_Field(std::uint8_t id, StringRef target, const PString<255>& picture);
template <std::size_t N>
void Bind_String_Field(std::uint8_t id, PString<N>& target, const PString<255>& picture) {
    Bind_String_Field(id, RefTo(target), picture);
}
void Dispose_Tables();

void Check_Field_ID(std::uint8_t id);
std::uint8_t Picture_Width(const PString<255>& picture);
std::uint8_t Slot_Position(const FieldBuffer& buffer, const PString<255>& picture);
void Cursor_To_End(std::uint8_t id);

// The sizes the engine asks of the heap for its records.
std::uint32_t FieldTableSize();
std::uint32_t InputFieldSize();
