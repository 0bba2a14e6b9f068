// The outputs of one application file. The record's text is code page 437:
// each byte goes out as its glyph (in the terminal's character set for the
// text view, in UTF-8 for JSON and CSV). File names come from the file
// system, not from the record: they go out as the UTF-8 they are, each
// byte that is not UTF-8 as U+FFFD, and on a terminal a control character
// as the code page's picture of it.
#include "reader/views.h"

#include <cstdint>
#include <cstdlib>

#include "record/picture.h"
#include "text/cp437.h"
#include "text/outside_text.h"
#include "text/utf8.h"
#include "text/locale.h"

namespace {

constexpr std::size_t LabelColumn = 30;  // the longest label and two blanks
constexpr char32_t Replacement = 0xFFFD;

// ---- UTF-8 of file names ----

// Calls each(code point) for the name's characters, U+FFFD for each byte
// that is not UTF-8.
template <typename Each>
void ForEachCodePoint(std::string_view name, Each each) {
    for (std::size_t i = 0; i < name.size();) {
        Utf8Character character = ReadUtf8Character(name, i);
        if (character.Length == 0) {
            each(Replacement);
            ++i;
        } else {
            each(character.Code);
            i += character.Length;
        }
    }
}

bool IsUtf8(std::string_view name) {
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = ReadUtf8Character(name, i).Length;
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// A name that is not UTF-8 is shown with U+FFFD for its stray bytes, which
// two names can share and which cannot open the file: its bytes go with it
// in hex as well, two lower-case digits each.
constexpr char HexKey[] = "file_hex";

std::string NameBytesInHex(std::string_view name) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string hex;
    for (char c : name) {
        auto byte = static_cast<std::uint8_t>(c);
        hex += Hex[byte >> 4];
        hex += Hex[byte & 0xF];
    }
    return hex;
}

// C0, DEL and C1: code points that a terminal may act on.
bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

// ---- code page 437 text ----

TerminalGlyphs MakeUtf8Glyphs() {
    TerminalGlyphs glyphs;
    for (std::size_t b = 0; b < 256; ++b) AppendCp437AsUtf8(glyphs.Of[b], static_cast<std::uint8_t>(b));
    return glyphs;
}

const TerminalGlyphs& Utf8() {
    static const TerminalGlyphs glyphs = MakeUtf8Glyphs();
    return glyphs;
}

// Inside a JSON string: the UTF-8 glyphs, the quote and backslash escaped.
const TerminalGlyphs& JsonGlyphs() {
    static const TerminalGlyphs glyphs = [] {
        TerminalGlyphs json = MakeUtf8Glyphs();
        json.Of['"'] = "\\\"";
        json.Of['\\'] = "\\\\";
        return json;
    }();
    return glyphs;
}

// A byte that goes out as itself everywhere: printable ASCII, but for the
// quote and backslash that JSON escapes.
bool Plain(std::uint8_t b) { return b >= 0x20 && b < 0x7F && b != '"' && b != '\\'; }

// The text's glyphs; runs of plain bytes in one piece.
void AppendGlyphs(std::string& out, std::string_view text, const TerminalGlyphs& glyphs) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t run = i;
        while (run < text.size() && Plain(static_cast<std::uint8_t>(text[run]))) ++run;
        out.append(text, i, run - i);
        if (run == text.size()) break;
        out += glyphs.Of[static_cast<std::uint8_t>(text[run])];
        i = run + 1;
    }
}

// ---- the text view ----

void AppendLabel(std::string& out, std::string_view label) {
    out += "  ";
    out += label;
    out.append(label.size() < LabelColumn ? LabelColumn - label.size() : 1, ' ');
}

// A picture's fixed characters (the phone number's dashes) between the
// stored characters, which fill its input positions; what does not fit
// after them.
std::string ThroughPicture(std::string_view text, std::string_view picture) {
    std::string shown;
    std::size_t next = 0;
    for (char p : picture) {
        if (next == text.size()) break;
        shown += IsMaskChar(p) ? text[next++] : p;
    }
    shown.append(text.substr(next));
    return shown;
}

// The value after its label; an empty one leaves no blanks at the line's end.
void AppendValue(std::string& out, std::optional<std::string_view> text, const TerminalGlyphs& glyphs) {
    if (!text)
        out += "(not in the file)";
    else if (text->empty())
        out.erase(out.find_last_not_of(' ') + 1);
    else
        AppendGlyphs(out, *text, glyphs);
    out += '\n';
}

void AppendFormField(std::string& out, const PositionLayout& position, const FormFieldLayout& field,
                     const FileContents& file, const TerminalGlyphs& glyphs) {
    const RecordFieldLayout& layout = LayoutOf(field.Field);
    std::optional<std::string_view> text = FieldText(file, layout);
    if (layout.Line == 0) {
        AppendLabel(out, field.Label);
        std::string shown;
        if (text) shown = ThroughPicture(*text, field.Picture);
        AppendValue(out, text ? std::optional<std::string_view>(shown) : std::nullopt, glyphs);
        return;
    }
    if (layout.Line == 1) {
        out += " ";
        for (const char* line : position.DescriptionHeading) (out += ' ') += line;
        out += '\n';
    }
    out += "    ";
    out += static_cast<char>('0' + layout.Line);
    out += "  ";
    AppendValue(out, text, glyphs);
}

// The fields that hold text though the position's form does not show them:
// answers of an earlier application in the same run, or of no form at all.
void AppendOtherFields(std::string& out, const PositionLayout* position, const FileContents& file,
                       const TerminalGlyphs& glyphs) {
    bool headed = false;
    for (const RecordFieldLayout& field : RecordStrings) {
        if (position != nullptr && FormFieldOf(*position, field.Field) != nullptr) continue;
        std::optional<std::string_view> text = FieldText(file, field);
        if (!text || text->empty()) continue;
        if (!headed && position != nullptr)
            out += "  Not on this position's form (carried over from an earlier application):\n";
        headed = true;
        AppendLabel(out, field.Title);
        AppendValue(out, text, glyphs);
    }
}

// ---- JSON and CSV ----

void AppendJsonString(std::string& out, std::string_view cp437) {
    out += '"';
    AppendGlyphs(out, cp437, JsonGlyphs());
    out += '"';
}

void AppendJsonName(std::string& out, std::string_view name) {
    static constexpr char Hex[] = "0123456789abcdef";
    out += '"';
    ForEachCodePoint(name, [&](char32_t code) {
        switch (code) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Escaped, not sent: C0, DEL and the C1 controls, which some
            // terminals obey even in UTF-8.
            if (IsControl(code)) {
                out += "\\u00";
                out += Hex[code >> 4];
                out += Hex[code & 0xF];
            } else {
                AppendUtf8(out, code);
            }
        }
    });
    out += '"';
}

void AppendJsonField(std::string& out, std::optional<std::string_view> text) {
    if (text)
        AppendJsonString(out, *text);
    else
        out += "null";
}

// A spreadsheet takes a cell that starts with one of these as a formula
// (a tab or a carriage return can hide one after it).
constexpr std::string_view FormulaStarts = "=+-@\t\r";

// A CSV field of UTF-8 text: quoted, its quotes doubled, when it holds a
// quote, a comma or a line break. Guarded, text that a spreadsheet would
// take as a formula gets a leading "'", which makes it text there.
void AppendCsvField(std::string& out, std::string_view utf8, CsvCells cells) {
    bool formula = !utf8.empty() && FormulaStarts.find(utf8.front()) != std::string_view::npos;
    std::string_view guard = formula && cells == CsvCells::Guarded ? "'" : "";
    if (utf8.find_first_of("\",\r\n") == std::string_view::npos) {
        (out += guard) += utf8;
        return;
    }
    (out += '"') += guard;
    for (char ch : utf8) {
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
}

// A name for CSV: its line breaks and tabs are text there (quoted), its
// other control characters the code page's pictures of them, "?" for C1.
std::string CsvName(std::string_view name) {
    std::string utf8;
    ForEachCodePoint(name, [&](char32_t code) {
        if (code == '\n' || code == '\r' || code == '\t' || !IsControl(code))
            AppendUtf8(utf8, code);
        else if (code < 0x80)
            AppendCp437AsUtf8(utf8, static_cast<std::uint8_t>(code));
        else
            utf8 += '?';
    });
    return utf8;
}

}  // namespace

TerminalGlyphs GlyphsForTerminal() { return GlyphsFor(TextCharset(std::getenv("TERM"))); }

TerminalGlyphs GlyphsFor(Charset set) {
    if (set == Charset::Utf8) return Utf8();
    TerminalGlyphs glyphs;
    glyphs.Utf8 = false;
    glyphs.Set = set;
    for (std::size_t b = 0; b < 256; ++b) {
        auto byte = static_cast<std::uint8_t>(b);
        // The text view may go to a file or a pager: no switch into the
        // line-drawing set there, a plain stand-in instead.
        if (GlyphIsLineDrawing(byte, set))
            glyphs.Of[b] = "+";
        else
            AppendGlyph(glyphs.Of[b], byte, set);
    }
    return glyphs;
}

std::string NameForTerminal(std::string_view path, const TerminalGlyphs& glyphs) {
    return TextForTerminal(path, glyphs.Set);
}

void AppendTextView(std::string& out, std::string_view path, const FileContents& file, const TerminalGlyphs& glyphs) {
    out += NameForTerminal(path, glyphs);
    std::optional<std::uint8_t> code = PositionCode(file);
    if (!code) {
        out += ": no application in the file\n";
        return;
    }
    const PositionLayout* position = PositionOfCode(*code);
    out += ": ";
    out += position ? position->Name : "no position";
    out += " (position code " + std::to_string(*code) + ")\n";
    if (position)
        for (const FormFieldLayout& field : position->Fields) AppendFormField(out, *position, field, file, glyphs);
    AppendOtherFields(out, position, file, glyphs);
}

void AppendJsonLine(std::string& out, std::string_view path, const FileContents& file) {
    out += "{\"file\":";
    AppendJsonName(out, path);
    if (!IsUtf8(path)) {
        out += ",\"";
        out += HexKey;
        out += "\":\"" + NameBytesInHex(path) + '"';
    }
    std::optional<std::uint8_t> code = PositionCode(file);
    const PositionLayout* position = code ? PositionOfCode(*code) : nullptr;
    out += ",\"position_code\":";
    out += code ? std::to_string(*code) : "null";
    out += ",\"position\":";
    if (position) AppendJsonString(out, position->Name);
    else out += "null";
    for (const RecordFieldLayout& field : RecordStrings) {
        if (field.Line > 1) {
            out += ',';
        } else {
            out += ",\"";
            out += field.Key;
            out += field.Line == 1 ? "\":[" : "\":";
        }
        AppendJsonField(out, FieldText(file, field));
        if (field.Line == DescriptionLines) out += ']';
    }
    out += "}\n";
}

void AppendCsvHeader(std::string& out) {
    out += "file,position_code,position";
    for (const RecordFieldLayout& field : RecordStrings) {
        out += ',';
        if (field.Line == 0) {
            out += field.Key;
        } else {
            out += "description_";
            out += static_cast<char>('0' + field.Line);
        }
    }
    // Last, so that the columns before it stay where they were.
    (out += ',') += HexKey;
    out += "\r\n";
}

void AppendCsvRow(std::string& out, std::string_view path, const FileContents& file, CsvCells cells) {
    AppendCsvField(out, CsvName(path), cells);
    std::optional<std::uint8_t> code = PositionCode(file);
    const PositionLayout* position = code ? PositionOfCode(*code) : nullptr;
    out += ',';
    if (code) out += std::to_string(*code);
    out += ',';
    if (position) out += position->Name;
    std::string utf8;
    for (const RecordFieldLayout& field : RecordStrings) {
        out += ',';
        std::optional<std::string_view> text = FieldText(file, field);
        if (!text) continue;
        utf8.clear();
        AppendGlyphs(utf8, *text, Utf8());
        AppendCsvField(out, utf8, cells);
    }
    out += ',';
    if (!IsUtf8(path)) out += NameBytesInHex(path);
    out += "\r\n";
}

void AppendFinding(std::string& out, std::string_view path, const Finding& finding, const TerminalGlyphs& glyphs) {
    out += NameForTerminal(path, glyphs);
    out += ": byte ";
    out += std::to_string(finding.Offset);
    out += finding.Damage ? ": damage: " : ": note: ";
    out += finding.What;
    out += '\n';
}
