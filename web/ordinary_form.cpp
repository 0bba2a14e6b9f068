// What the page's scripts call in the program (web/form.js and
// web/loader.js): the positions and their fields for the ordinary form, a
// typed answer checked through its picture by the form's own rules, the
// application written through the record code and offered as a download
// like the screen's; and the answers so far, kept by the page over a reload
// and given back to the next form.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "app/plainwords.h"
#include "app/positions.h"
#include "app/application.h"
#include "app/screens.h"
#include "forms/lineentry.h"
#include "forms/tables.h"
#include "pc/keynames.h"
#include "record/layout.h"
#include "support/console.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace {

// What the last call answered, kept until the next.
std::string Answer;

std::string Utf8Of(std::string_view codePageText) {
    std::string out;
    for (char ch : codePageText) AppendCp437AsUtf8(out, static_cast<std::uint8_t>(ch));
    return out;
}

// A JSON string of code-page text.
std::string Json(std::string_view codePageText) {
    std::string out = "\"";
    for (char ch : Utf8Of(codePageText)) {
        if (ch == '"' || ch == '\\') out += '\\';
        if (static_cast<unsigned char>(ch) < 0x20) {
            constexpr char Hex[] = "0123456789abcdef";
            out += std::string("\\u00") + Hex[ch >> 4] + Hex[ch & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// Typed text as the screen reads it: each character as its code-page byte,
// NotInCodePage where the page lacks it.
TypedLine Decode(const std::string& utf8) {
    TypedLine line;
    for (std::size_t i = 0; i < utf8.size();) {
        Utf8Character character = ReadUtf8Character(utf8, i);
        line.push_back(character.Length == 0 ? NotInCodePage : UnicodeToCp437(character.Code));
        i += character.Length == 0 ? 1 : character.Length;
    }
    return line;
}

const FormFieldLayout* FieldAt(int code, int index) {
    const PositionLayout* position = PositionOfCode(static_cast<std::uint8_t>(code));
    if (position == nullptr || index < 0 || static_cast<std::size_t>(index) >= position->Fields.size()) return nullptr;
    return &position->Fields[static_cast<std::size_t>(index)];
}

std::string FieldJson(const FormFieldLayout& field) {
    const RecordFieldLayout& stored = LayoutOf(field.Field);
    return "{\"label\":" + Json(field.Label ? field.Label : stored.Title) +
           ",\"line\":" + std::to_string(stored.Line) + ",\"width\":" + std::to_string(std::strlen(field.Picture)) +
           ",\"picture\":" + Json(field.Picture) + ",\"takes\":" + Json(PictureWords(field.Picture)) + "}";
}

// The words of a requirements screen, a row of text each.
std::string ScreenWordsJson(std::uint8_t code) {
    const CrunchedScreen* screen = nullptr;
    for (const Position& position : Positions)
        if (position.Layout.Code == code) screen = &position.RequirementsScreen;
    std::string out = "[";
    if (screen)
        for (const ScreenTextPiece& piece : TextOfScreen(*screen))
            out += (out.size() > 1 ? "," : "") + std::string("{\"row\":") + std::to_string(piece.Row) +
                   ",\"text\":" + Json(piece.Text) + "}";
    return out + "]";
}

std::string PositionJson(const PositionLayout& position) {
    std::string fields, heading;
    for (const FormFieldLayout& field : position.Fields) fields += (fields.empty() ? "" : ",") + FieldJson(field);
    for (const char* line : position.DescriptionHeading)
        if (*line) heading += (heading.empty() ? "" : " ") + std::string(line);
    return "{\"code\":" + std::to_string(position.Code) + ",\"name\":" + Json(position.Name) +
           ",\"heading\":" + Json(heading) + ",\"requirements\":" + ScreenWordsJson(position.Code) +
           ",\"fields\":[" + fields + "]}";
}

// The answers so far: the record with the field being edited as it stands,
// as the file would hold it.
ApplicationRecord AnswersSoFar() {
    ApplicationRecord answers = RecordForFile(Application);
    const FieldTable* table = ActiveFieldTable();
    const InputField* field = table ? FieldOf(table->CurrentField) : nullptr;
    if (field == nullptr || field->Target.Length == nullptr) return answers;
    std::ptrdiff_t at = field->Target.Length - reinterpret_cast<std::uint8_t*>(&Application);
    if (at < 0 || static_cast<std::size_t>(at) + 1 + field->Target.MaxLength > sizeof answers) return answers;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&answers) + at;
    StringRef{bytes, reinterpret_cast<char*>(bytes + 1), field->Target.MaxLength}.Assign(field->Buffer.Text());
    return RecordForFile(answers);
}

ApplicationRecord Kept;

}  // namespace

extern "C" {

// The five positions, each with its fields in their Tab order: label, width,
// picture and what the picture takes in words; and the acronym question.
EMSCRIPTEN_KEEPALIVE const char* FormPositions() {
    std::string positions;
    for (const PositionLayout& position : PositionLayouts)
        positions += (positions.empty() ? "" : ",") + PositionJson(position);
    Answer = "{\"acronymQuestion\":" + Json(AcronymQuestion) + ",\"positions\":[" + positions + "]}";
    return Answer.c_str();
}

// A typed answer (UTF-8) for the index-th field of a position, as typing
// it into the form would store it: {"taken":true} or {"taken":false,
// "reason":...}.
EMSCRIPTEN_KEEPALIVE const char* FormCheckAnswer(int code, int index, const char* utf8) {
    const FormFieldLayout* field = FieldAt(code, index);
    if (field == nullptr) return "{\"taken\":false,\"reason\":\"no such field\"}";
    TypedLine line = Decode(utf8);
    LineEntry entry = EnterLine(field->Picture, line);
    Answer = entry.Taken ? "{\"taken\":true,\"shown\":" + Json(entry.Stored) + "}"
                         : "{\"taken\":false,\"reason\":" + Json(RefusalWords(field->Picture, line, entry)) + "}";
    return Answer.c_str();
}

// Starts an application of a position on an empty record.
EMSCRIPTEN_KEEPALIVE int FormBegin(int code) {
    if (PositionOfCode(static_cast<std::uint8_t>(code)) == nullptr) return 0;
    ClearApplication();
    Application.PositionCode = static_cast<std::uint8_t>(code);
    return 1;
}

// Stores an answer into the record as the form would; 0 when refused.
EMSCRIPTEN_KEEPALIVE int FormStoreAnswer(int code, int index, const char* utf8) {
    const FormFieldLayout* field = FieldAt(code, index);
    if (field == nullptr || Application.PositionCode != code) return 0;
    LineEntry entry = EnterLine(field->Picture, Decode(utf8));
    if (!entry.Taken) return 0;
    FieldRef(Application, LayoutOf(field->Field)).Assign(entry.Stored);
    return 1;
}

// Writes the record under the acronym, as the screen's acronym line takes
// it (its printable characters), through the record code; the page is
// offered the file. The file's name, or an empty one when nothing was written.
EMSCRIPTEN_KEEPALIVE const char* FormWriteApplication(const char* acronymUtf8) {
    const PositionLayout* position = PositionOfCode(Application.PositionCode);
    std::string acronym;
    for (int ch : Decode(acronymUtf8))
        if (ch >= Ascii::FirstPrintable && ch != Ascii::Del && acronym.size() < ReadLineLimit)
            acronym += static_cast<char>(ch);
    if (position == nullptr) return "";
    Acronym = acronym;
    ApplicationWrite outcome = WriteApplication(position->Stem, {});
    Answer = outcome.Written ? Utf8Of(outcome.ShownName) : "";
    return Answer.c_str();
}

// A record's size and where a written file holds its application, from
// the record's own layout: the page keeps records and reads files by them.
EMSCRIPTEN_KEEPALIVE std::uint32_t PageRecordSize() { return ApplicationRecordSize; }
EMSCRIPTEN_KEEPALIVE std::uint32_t PageApplicationOffset() { return ApplicationSlotOffset; }

// The record with the answers so far, for the page to keep.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* PageAnswersSoFar() {
    Kept = AnswersSoFar();
    return reinterpret_cast<const std::uint8_t*>(&Kept);
}

// Room for a kept record that the page gives back (PagePresetAnswers).
EMSCRIPTEN_KEEPALIVE std::uint8_t* PageKeptRecord() { return reinterpret_cast<std::uint8_t*>(&Kept); }

// The kept record's answers fill the next form's empty fields.
EMSCRIPTEN_KEEPALIVE void PagePresetAnswers() { PresetAnswers(Kept); }

}  // extern "C"
