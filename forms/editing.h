// Picture masks and the editing of the field being edited: the display
// string, drawing, typing in insert or overwrite mode, cursor moves,
// deletion, clearing, the error tone and storing back into the caller's string.
#pragma once

#include <cstdint>
#include <string>

#include "forms/tables.h"
#include "input/keys.h"
#include "record/picture.h"
#include "text/pstring.h"

// Whether a picture character takes a key (IsMaskChar: whether it stands
// for content at all).
bool MaskAccepts(char pictureChar, KeyCode key);
// The character that a picture position stores for a typed one (upper-cased
// under "!"), or -1 when the position refuses it: Type_Char's rule.
int StoredUnder(char pictureChar, KeyCode key);

PString<255> Build_Display(const FieldBuffer& buffer, const PString<255>& picture);
void Draw_Field_Active(std::uint8_t id);
void Draw_Field_Inactive(std::uint8_t id);
void Draw_All_Fields();
void Error_Beep();
void Type_Char(KeyCode key);
// A paste typed into the current field: each character through the picture,
// a refused one skipped, what the field cannot hold dropped, and one tone at
// most for the whole paste. It never leaves the field.
void Paste_Text(const std::string& text);
void Insert_Char(char ch);
void Overwrite_Char(char ch);
void Cursor_Right();
void Cursor_Left();
void Cursor_Home();
void Delete_Char();
void Backspace_Char();
void Clear_Field(std::uint8_t id);
void Store_Field(std::uint8_t id);
