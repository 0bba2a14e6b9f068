// The input loop of a running form.
#include "forms/loop.h"

#include <string>

#include "forms/editing.h"
#include "forms/tables.h"
#include "pc/pc.h"
#include "screen/regions.h"
#include "support/strings.h"

// Runs a form on the active table until Done is set. Run_Form picks the starting field, then
// Handle_Key takes one key or paste at a time. A paste goes into the current field as text, the
// finish key to Finish_Form, and other keys through CarryOut to the editing routines, a move along
// a link or the erase question. The current field is then drawn active again, wherever the key has
// led.
const char EraseQuestion[] = "Erase all entries!  Are you sure? (Y/N)";

namespace {

// Ends the loop in Run_Form, which alone resets it; a finished form leaves it true.
bool Done = false;

// The table of the running form with its current field, when both exist.
FieldTable* RunningTable() {
    FieldTable* table = ActiveFieldTable();
    // Checking the current field here lets callers dereference FieldOf(CurrentField) without a
    // test of their own.
    return table && FieldOf(table->CurrentField) ? table : nullptr;
}

void ShowCurrentField(const FieldTable& table) {
    Draw_Field_Active(table.CurrentField);
    const InputField& field = *FieldOf(table.CurrentField);
    PlaceCursor(field.CursorColumn, field.Y);
}

// Where a link leads: a link that Add_Field never stored keeps the field.
std::uint8_t LinkTarget(const FieldTable& table, std::uint8_t link, bool set) {
    // An unset link also holds 0, which Move_To_Field would take as the end of the form; the flag
    // tells the two apart.
    return set ? link : table.CurrentField;
}

void ToggleInsertMode(FieldTable& table) {
    table.InsertMode = !table.InsertMode;
    if (table.InsertMode)
        UnderlineCursor();
    else
        BlockCursor();
}

// Leaves without Store_Field, unlike Finish_Form; fields left earlier by a move have already been
// stored.
void Escape(const FieldTable& table) {
    if (table.EscapeExit)
        Done = true;
    else
        Error_Beep();
}

// The action of one key of a running form.
void CarryOut(FieldTable& table, KeyCode key) {
    const InputField& field = *FieldOf(table.CurrentField);
    // Takes 32 to 126 as text, so the switch sees only control codes and codes above 126, such as
    // Home at 199.
    if (Ascii::IsPrintable(key)) {
        Type_Char(key);
        return;
    }
    switch (key) {
    case Key::Esc:
    case Key::MouseRightButton: Escape(table); break;
    case Key::Tab:
    case Key::Enter:
    case Key::CtrlRight:
    case Key::MouseRight:
    case Key::MouseLeftButton: Move_To_Field(LinkTarget(table, field.RightLink, field.RightSet)); break;
    case Key::ShiftTab:
    case Key::CtrlLeft:
    case Key::MouseLeft: Move_To_Field(LinkTarget(table, field.LeftLink, field.LeftSet)); break;
    case Key::Up:
    case Key::MouseUp: Move_To_Field(LinkTarget(table, field.UpLink, field.UpSet)); break;
    case Key::Down:
    case Key::MouseDown: Move_To_Field(LinkTarget(table, field.DownLink, field.DownSet)); break;
    case Key::Backspace: Backspace_Char(); break;
    case Key::Del: Delete_Char(); break;
    case Key::Left: Cursor_Left(); break;
    case Key::Right: Cursor_Right(); break;
    case Key::Home: Cursor_Home(); break;
    case Key::End: Cursor_To_End(table.CurrentField); break;
    case Key::AltD: Clear_Field(table.CurrentField); break;
    case Key::AltE: Erase_All_Fields(); break;
    case Key::Ins: ToggleInsertMode(table); break;
    default: Error_Beep(); break;
    }
}

}  // namespace

void Run_Form(std::uint8_t startField) {
    FieldTable* table = ActiveFieldTable();
    if (!table || !table->FieldsCreated) return;
    if (!table->Drawn) Draw_All_Fields();
    // A start outside 1 to FieldCount falls back to field 1.
    table->CurrentField = startField >= 1 && startField <= table->FieldCount ? startField : 1;
    ShowCurrentField(*table);
    UnderlineCursor();
    Done = false;
    while (!Done) Handle_Key();
}

void Handle_Key() {
    FieldTable* table = RunningTable();
    if (!table) {
        Done = true;
        return;
    }
    std::string pasted;
    KeyCode key = ReadKeyCodeOrPaste(pasted);
    if (key == 0)
        Paste_Text(pasted);  // text for the field, never a key
    else if (key == table->FinishKey)
        Finish_Form();
    // Finish_Form has set Done, so the finish key is not carried out a second time; F10 would
    // reach the default case and beep.
    if (!Done && key != 0) CarryOut(*table, key);
    ShowCurrentField(*table);
}

void Move_To_Field(std::uint8_t target) {
    FieldTable* table = RunningTable();
    if (!table) return;
    // Stores before CurrentField changes, even when the move ends the form or stays in place.
    Store_Field(table->CurrentField);
    Draw_Field_Inactive(table->CurrentField);
    if (target == 0) {
        Done = true;
        return;
    }
    // Never a field that does not exist: a target above FieldCount keeps the field.
    if (FieldOf(target)) table->CurrentField = target;
    const InputField& entered = *FieldOf(table->CurrentField);
    PlaceCursor(entered.CursorColumn, entered.Y);
}

void Finish_Form() {
    FieldTable* table = RunningTable();
    if (table) Store_Field(table->CurrentField);
    Done = true;
}

void Erase_All_Fields() {
    FieldTable* table = RunningTable();
    if (!table) return;
    Error_Beep();
    KeyCode answer = 0;
    PromptKey(1, table->PromptRow, table->MessageFg, table->MessageBg,
              CentreText(EraseQuestion, ScreenColumns, ' '), answer);
    if (answer != 'Y' && answer != 'y') return;
    // The uint8_t counter cannot wrap, as Create_Fields allows at most 40 fields.
    for (std::uint8_t id = 1; id <= table->FieldCount; ++id) Clear_Field(id);
    Draw_All_Fields();
    table->CurrentField = 1;
}
