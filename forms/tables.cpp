// The form engine's tables of input fields and the operations that define a
// form: tables made on the heap, fields placed, linked and bound.
#include "forms/tables.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "forms/editing.h"
#include "forms/errors.h"
#include "pc/pc.h"
#include "screen/regions.h"
#include "support/console.h"

namespace {

FormEngineState Engine;

// Makes a record on the stand-in heap, or reports error 2 when the largest
// free block is too small for it.
template <typename Record>
Record* NewRecord(std::uint32_t size) {
    if (LargestFreeBlock() < size) Form_Error(2, size);
    return new (AllocateBlock(size)) Record();
}

void ReleaseFields(FieldTable& table) {
    for (InputField*& field : table.Fields) {
        if (!field) continue;
        field->~InputField();
        ReleaseBlock(field, InputFieldSize());
        field = nullptr;
    }
}

void ReleaseTable(FieldTable*& table) {
    if (!table) return;
    ReleaseFields(*table);
    table->~FieldTable();
    ReleaseBlock(table, FieldTableSize());
    table = nullptr;
}

// Every table made so far, with its fields, back to the heap. Create_Tables
// does this too before it makes new ones: a table it replaced could never
// be reached again.
void ReleaseAllTables() {
    for (std::uint8_t i = 1; i <= MaxTables; ++i) ReleaseTable(Engine.Tables[i]);
}

// Stores a link when Add_Field may: a link above FieldCount keeps its value.
void StoreLink(std::uint8_t& link, bool& set, std::uint8_t value, std::uint8_t fieldCount) {
    if (value > fieldCount) return;
    link = value;
    set = true;
}

}  // namespace

std::uint32_t FieldTableSize() { return sizeof(FieldTable); }
std::uint32_t InputFieldSize() { return sizeof(InputField); }

const FormEngineState& FormEngine() { return Engine; }

FieldTable* ActiveFieldTable() {
    if (Engine.ActiveTable == 0 || Engine.ActiveTable > Engine.TableCount || Engine.ActiveTable > MaxTables) return nullptr;
    return Engine.Tables[Engine.ActiveTable];
}

InputField* FieldOf(std::uint8_t id) {
    FieldTable* table = ActiveFieldTable();
    if (!table || !table->FieldsCreated || id == 0 || id > table->FieldCount || id > MaxInputFields)
        return nullptr;
    return table->Fields[id];
}

void Init_Form_Engine() {
    Engine.ActiveTable = 1;
    Engine.TablesCreated = false;
}

void Init_Table_Defaults(FieldTable& table) {
    // Everything from ActiveFg to FinishKey; the field records stay.
    FieldTable fresh;
    std::copy(std::begin(table.Fields), std::end(table.Fields), fresh.Fields);
    table = fresh;
}

void Create_Tables(std::uint8_t count) {
    if (count >= 1 && count <= MaxTables) {
        ReleaseAllTables();
        Engine.TableCount = 0;
        for (std::uint8_t i = 1; i <= count; ++i) {
            Engine.Tables[i] = NewRecord<FieldTable>(FieldTableSize());
            Init_Table_Defaults(*Engine.Tables[i]);
        }
        Engine.TableCount = count;
    }
    Engine.TablesCreated = true;
}

void Activate_Table(std::uint8_t number) {
    if (!Engine.TablesCreated) Form_Error(12);
    if (number == 0 || number > Engine.TableCount) Form_Error(13);
    Engine.ActiveTable = number;
}

void Set_Field_Colors(std::uint8_t activeFg, std::uint8_t activeBg, std::uint8_t inactiveFg,
                      std::uint8_t inactiveBg, std::uint8_t messageFg, std::uint8_t messageBg) {
    FieldTable* table = ActiveFieldTable();
    if (!table) return;
    table->ActiveFg = activeFg;
    table->ActiveBg = activeBg;
    table->InactiveFg = inactiveFg;
    table->InactiveBg = inactiveBg;
    table->MessageFg = messageFg;
    table->MessageBg = messageBg;
}

void Set_Escape_Exit(bool allowed) {
    if (FieldTable* table = ActiveFieldTable()) table->EscapeExit = allowed;
}

void Create_Fields(std::uint8_t count) {
    if (!Engine.TablesCreated) Create_Tables(1);
    FieldTable* table = ActiveFieldTable();
    if (count < 1 || count > MaxInputFields) Form_Error(1, count);
    // After Dispose_Tables no table is active until Create_Tables runs again;
    // the fields' own operations then report error 3.
    if (!table) return;
    ReleaseFields(*table);
    table->FieldsCreated = false;
    for (std::uint8_t id = 1; id <= count; ++id) table->Fields[id] = NewRecord<InputField>(InputFieldSize());
    table->FieldCount = count;
    table->FieldsCreated = true;
}

void Check_Field_ID(std::uint8_t id) {
    FieldTable* table = ActiveFieldTable();
    if (!table || !table->FieldsCreated) Form_Error(3);
    if (id == 0 || id > table->FieldCount) Form_Error(4, id);
}

void Add_Field(std::uint8_t id, std::uint8_t up, std::uint8_t down, std::uint8_t left,
               std::uint8_t right, std::uint8_t x, std::uint8_t y) {
    Check_Field_ID(id);
    if (x == 0 || x > ScreenColumns || y == 0 || y > Screen().ScreenRows) Form_Error(6, id);
    std::uint8_t fieldCount = ActiveFieldTable()->FieldCount;
    InputField& field = *FieldOf(id);
    StoreLink(field.UpLink, field.UpSet, up, fieldCount);
    StoreLink(field.DownLink, field.DownSet, down, fieldCount);
    StoreLink(field.LeftLink, field.LeftSet, left, fieldCount);
    StoreLink(field.RightLink, field.RightSet, right, fieldCount);
    field.X = x;
    field.Y = y;
}

void Bind_String_Field(std::uint8_t id, StringRef target, const PString<255>& picture) {
    Check_Field_ID(id);
    InputField& field = *FieldOf(id);
    field.Target = target;
    field.Buffer = target.Text().substr(0, BufferLimit);
    field.Picture = picture;
    field.Width = Picture_Width(picture);
    Cursor_To_End(id);
}

void Dispose_Tables() {
    ReleaseAllTables();
    Engine.TableCount = 0;
}

std::uint8_t Picture_Width(const PString<255>& picture) {
    std::uint8_t width = 0;
    for (char ch : picture.Text())
        if (IsMaskChar(ch)) ++width;
    return width;
}

std::uint8_t Slot_Position(const FieldBuffer& buffer, const PString<255>& picture) {
    std::size_t masks = 0;
    std::string_view text = picture.Text();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsMaskChar(text[i]) && ++masks > buffer.Size()) return static_cast<std::uint8_t>(i + 1);
    }
    // Past a picture of 255 characters there is no further column to name.
    return static_cast<std::uint8_t>(text.size() < 255 ? text.size() + 1 : 255);
}

void Cursor_To_End(std::uint8_t id) {
    InputField* field = FieldOf(id);
    if (!field) return;
    std::size_t length = field->Buffer.Size();
    std::size_t pos = length == 0 ? 1 : std::min<std::size_t>(length + 1, field->Width);
    // A picture without mask characters still keeps the cursor at position 1.
    field->CursorPos = static_cast<std::uint8_t>(pos < 1 ? 1 : pos);
    std::size_t p = Slot_Position(field->Buffer, field->Picture);
    if (p > field->Picture.Size()) p = field->Picture.Size();
    field->CursorColumn = static_cast<std::uint8_t>(field->X + static_cast<int>(p) - 1);
}
