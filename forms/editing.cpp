// Picture masks and the editing of the field being edited.
#include "forms/editing.h"

#include <algorithm>
#include <string>

#include "forms/tables.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "support/console.h"
#include "support/strings.h"
#include "text/ascii.h"
#include "text/cp437.h"

namespace {

constexpr unsigned BeepHertz = 750;
constexpr unsigned BeepMilliseconds = 150;

bool IsNumeric(KeyCode key) {
    return (key >= '0' && key <= '9') || key == '-' || key == '.' || key == 'E' || key == 'e';
}

// A typed character and not a key: the printable ASCII characters, and the
// code page's characters from 128 up (a byte there only ever reaches a
// field as text, never as a key, whose codes share those values).
constexpr std::uint8_t FirstCodePageCharacter = 128;

bool IsCodePageCharacter(KeyCode key) { return key >= FirstCodePageCharacter; }

bool IsAlphabetic(KeyCode key) {
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || key == ' ' || key == ',' ||
           key == '.' || key == ':' || key == ';' || Cp437IsLetter(key);
}

bool IsPrintable(KeyCode key) { return Ascii::IsPrintable(key) || IsCodePageCharacter(key); }

InputField* CurrentInput() {
    FieldTable* table = ActiveFieldTable();
    return table ? FieldOf(table->CurrentField) : nullptr;
}

// The picture position under the field's cursor, counted from 1.
int PicturePosition(const InputField& field) { return field.CursorColumn - field.X + 1; }

// The picture character at a position; a position off the picture is no
// mask character and takes nothing.
char PictureAt(const InputField& field, int position) {
    if (position < 1 || position > static_cast<int>(field.Picture.Size())) return '\0';
    return field.Picture.At(static_cast<std::size_t>(position));
}

bool CursorOnMask(const InputField& field) { return IsMaskChar(PictureAt(field, PicturePosition(field))); }

void DrawField(std::uint8_t id, std::uint8_t fg, std::uint8_t bg) {
    InputField* field = FieldOf(id);
    if (!field || field->Picture.Empty()) return;
    PutText(field->X, field->Y, fg, bg, Build_Display(field->Buffer, field->Picture));
}

}  // namespace

bool MaskAccepts(char pictureChar, KeyCode key) {
    switch (pictureChar) {
    case Picture::Numeric: return IsNumeric(key);
    case Picture::Alphabetic: return IsAlphabetic(key);
    case Picture::Any:
    case Picture::Upper: return IsPrintable(key);
    default: return false;
    }
}

int StoredUnder(char pictureChar, KeyCode key) {
    if (pictureChar == Picture::Upper) key = static_cast<KeyCode>(UpperCase(static_cast<char>(key)));
    return MaskAccepts(pictureChar, key) ? key : -1;
}

PString<255> Build_Display(const FieldBuffer& buffer, const PString<255>& picture) {
    FieldTable* table = ActiveFieldTable();
    char fill = table ? table->FillCharacter : ' ';
    std::string display;
    std::size_t literals = 0;
    for (std::size_t i = 1; i <= picture.Size(); ++i) {
        char ch = picture.At(i);
        if (!IsMaskChar(ch)) {
            display += ch;
            ++literals;
            continue;
        }
        std::size_t k = i - literals;
        display += k <= buffer.Size() ? buffer.At(k) : fill;
    }
    return PString<255>(display);
}

void Draw_Field_Active(std::uint8_t id) {
    if (FieldTable* table = ActiveFieldTable()) DrawField(id, table->ActiveFg, table->ActiveBg);
}

void Draw_Field_Inactive(std::uint8_t id) {
    if (FieldTable* table = ActiveFieldTable()) DrawField(id, table->InactiveFg, table->InactiveBg);
}

void Draw_All_Fields() {
    FieldTable* table = ActiveFieldTable();
    if (!table) return;
    for (std::uint8_t id = 1; id <= table->FieldCount; ++id) Draw_Field_Inactive(id);
    table->Drawn = true;
}

void Error_Beep() {
    FieldTable* table = ActiveFieldTable();
    if (table && !table->BeepOn) return;
    StartTone(BeepHertz);
    // Cut short when more input waits: a flood of refused keys must not
    // queue up their pauses.
    PauseUntilInput(BeepMilliseconds);
    StopTone();
}

namespace {

// The editing operations without their tone: each tells whether the
// character was taken.

bool InsertQuietly(char ch) {
    InputField* field = CurrentInput();
    if (!field) return false;
    std::string text = field->Buffer.Str();
    // Buffer holds 80 characters, whatever a longer picture would take.
    if (text.size() >= field->Width || text.size() >= BufferLimit) return false;
    text.insert(std::min<std::size_t>(field->CursorPos - 1u, text.size()), 1, ch);
    field->Buffer = text;
    Cursor_Right();
    return true;
}

bool OverwriteQuietly(char ch) {
    InputField* field = CurrentInput();
    if (!field) return false;
    std::string text = field->Buffer.Str();
    std::size_t at = std::min<std::size_t>(field->CursorPos - 1u, text.size());
    if (at < text.size())
        text[at] = ch;
    else if (text.size() < BufferLimit)
        text += ch;
    else
        return false;
    field->Buffer = text;
    Cursor_Right();
    return true;
}

bool TypeQuietly(KeyCode key) {
    FieldTable* table = ActiveFieldTable();
    InputField* field = CurrentInput();
    if (!table || !field) return false;
    int stored = StoredUnder(PictureAt(*field, PicturePosition(*field)), key);
    if (stored < 0) return false;
    char ch = static_cast<char>(stored);
    return table->InsertMode ? InsertQuietly(ch) : OverwriteQuietly(ch);
}

bool InsertRoomLeft(const InputField& field) {
    return field.Buffer.Size() < field.Width && field.Buffer.Size() < BufferLimit;
}

bool AnyPrintableFrom(const std::string& text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i)
        if (static_cast<std::uint8_t>(text[i]) >= 32) return true;
    return false;
}

}  // namespace

// Without a field to edit there is nothing to refuse, and no tone.
void Type_Char(KeyCode key) {
    if (ActiveFieldTable() && CurrentInput() && !TypeQuietly(key)) Error_Beep();
}

void Insert_Char(char ch) {
    if (CurrentInput() && !InsertQuietly(ch)) Error_Beep();
}

void Overwrite_Char(char ch) {
    if (CurrentInput() && !OverwriteQuietly(ch)) Error_Beep();
}

void Paste_Text(const std::string& text) {
    FieldTable* table = ActiveFieldTable();
    InputField* field = CurrentInput();
    if (!table || !field) return;
    // Typed text of which nothing could be kept (a character the code page
    // lacks) is refused too.
    bool refused = text.empty();
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto code = static_cast<std::uint8_t>(text[i]);
        if (code < 32) continue;  // never a command
        if (table->InsertMode && !InsertRoomLeft(*field)) {
            refused = true;  // the rest has no room
            break;
        }
        std::uint8_t before = field->CursorPos;
        if (!TypeQuietly(code)) {
            refused = true;
            continue;
        }
        // Overwriting, the cursor stays on the last position once it is
        // written: what follows has no room.
        if (!table->InsertMode && field->CursorPos == before) {
            refused = AnyPrintableFrom(text, i + 1) || refused;
            break;
        }
    }
    if (refused) Error_Beep();
}

void Cursor_Right() {
    InputField* field = CurrentInput();
    if (!field) return;
    if (field->CursorPos <= field->Buffer.Size() && field->CursorPos < field->Width) {
        ++field->CursorPos;
        // Over the literals to the next mask character; the last one ends the picture.
        do {
            ++field->CursorColumn;
        } while (!CursorOnMask(*field) && PicturePosition(*field) < static_cast<int>(field->Picture.Size()));
    }
    PlaceCursor(field->CursorColumn, field->Y);
}

void Cursor_Left() {
    InputField* field = CurrentInput();
    if (!field || field->CursorPos <= 1) return;
    --field->CursorPos;
    do {
        --field->CursorColumn;
    } while (!CursorOnMask(*field) && PicturePosition(*field) > 1);
}

void Cursor_Home() {
    InputField* field = CurrentInput();
    if (!field) return;
    std::uint8_t before;
    do {
        before = field->CursorColumn;
        Cursor_Left();
    } while (field->CursorColumn != before);
}

void Delete_Char() {
    InputField* field = CurrentInput();
    if (!field || field->CursorPos < 1 || field->CursorPos > field->Buffer.Size()) return;
    std::string text = field->Buffer.Str();
    text.erase(field->CursorPos - 1u, 1);
    field->Buffer = text;
}

void Backspace_Char() {
    InputField* field = CurrentInput();
    if (!field) return;
    // The cursor never goes behind the last mask position: there, in a full
    // field, it stands on the last character, and that is the one to go.
    bool onLastOfFull = field->Width > 0 && field->CursorPos == field->Width && field->Buffer.Size() >= field->Width;
    if (onLastOfFull) {
        Delete_Char();
        return;
    }
    if (field->CursorPos <= 1) return;
    Cursor_Left();
    Delete_Char();
}

void Clear_Field(std::uint8_t id) {
    InputField* field = FieldOf(id);
    if (!field) return;
    field->Buffer = "";
    Cursor_To_End(id);
}

void Store_Field(std::uint8_t id) {
    if (InputField* field = FieldOf(id)) field->Target.Assign(field->Buffer.Text());
}
