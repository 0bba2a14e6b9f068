// What the reader finds in an application file. Damage is what keeps the
// file from being the application that appgen writes: the wrong size, a
// position code that names no position, a length above its string's maximum,
// a name whose stem is another position's. Notes are bytes that the format
// gives no meaning, which appgen writes as zeros and someone else did not.
#include "reader/examine.h"

#include <algorithm>
#include <strings.h>

namespace {

// Turns an application file's bytes into findings, each an offset, a damage flag and a sentence.
// Examine runs the size check, the slot 0 check, the position check and then the string check for
// each entry of RecordStrings; they append to one vector, and none stops a later one. Each reader
// tests its offset against Head before it takes a byte, so a file cut short gives fewer answers.
// Nothing is kept between calls, and the views handed back point into the caller's bytes or path.
constexpr std::size_t RecordStart = ApplicationSlotOffset;

std::string Text(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text += part;
    return text;
}

std::string Number(std::size_t n) { return std::to_string(n); }

void CheckSize(const FileContents& file, std::vector<Finding>& findings) {
    if (file.Size == ApplicationFileSize) return;
    if (file.Size < ApplicationFileSize) {
        // The offset is the file's own end, where the missing bytes would begin. In the other
        // branch it is the first surplus byte: 1950 bytes give offset 1944 and "6 bytes after the
        // application".
        std::string what = Text({"the file is ", Number(file.Size), " bytes, not ", Number(ApplicationFileSize)});
        what += HoldsRecord(file) ? ": it ends inside the application" : ": it holds no application";
        findings.push_back({file.Size, true, what});
    } else {
        findings.push_back({ApplicationFileSize, true,
                            Text({"the file is ", Number(file.Size), " bytes, not ", Number(ApplicationFileSize),
                                  ": ", Number(file.Size - ApplicationFileSize), " bytes after the application"})});
    }
}

// Slot 0 is never written by appgen; a file made by it holds zeros there.
void CheckSlotZero(const FileContents& file, std::vector<Finding>& findings) {
    // Clamped because span::first must not be asked for more bytes than Head has.
    std::span<const std::uint8_t> slot = file.Head.first(std::min(file.Head.size(), RecordStart));
    auto first = std::find_if(slot.begin(), slot.end(), [](std::uint8_t b) { return b != 0; });
    if (first == slot.end()) return;
    // Counting from the first nonzero byte loses nothing: bytes 0 0 5 0 7 give offset 2 and a
    // count of 2.
    auto count = std::count_if(first, slot.end(), [](std::uint8_t b) { return b != 0; });
    findings.push_back({static_cast<std::size_t>(first - slot.begin()), false,
                        Text({Number(static_cast<std::size_t>(count)),
                              count == 1 ? " byte" : " bytes", " of record slot 0 not zero, the first here"})});
}

void CheckPosition(std::string_view path, std::uint8_t code, std::vector<Finding>& findings) {
    const PositionLayout* position = PositionOfCode(code);
    if (position == nullptr) {
        findings.push_back({RecordStart, true, Text({"position code ", Number(code), " names no position"})});
        return;
    }
    // Only the last part of the path is compared, so folder names have no say.
    std::string_view name = BaseName(path);
    std::string_view stem = position->Stem;
    // The size test must come first: it makes the dot's index valid and gives strncasecmp enough
    // characters, since a view has no terminator to stop it. With the stem ORZACODE,
    // "orzacode.abc" matches and a bare "ORZACODE" does not.
    bool matches = name.size() > stem.size() && name[stem.size()] == '.' &&
                   strncasecmp(name.data(), stem.data(), stem.size()) == 0;
    if (!matches)
        findings.push_back({RecordStart, true,
                            Text({"position code ", Number(code), " (", position->Name, ") wants a name starting ",
                                  stem, "."})});
}

void CheckString(const FileContents& file, const RecordFieldLayout& field, std::vector<Finding>& findings) {
    std::size_t at = RecordStart + field.Offset;
    // A field wholly beyond the end gets no finding of its own; CheckSize has already reported the
    // short file.
    if (at >= file.Head.size()) return;
    std::uint8_t length = file.Head[at];
    if (length > field.MaxLength) {
        findings.push_back({at, true,
                            Text({"length ", Number(length), " of ", field.Name, " is above its maximum ",
                                  Number(field.MaxLength)})});
        // With an impossible length there is no telling where the text ends, so the bytes after it
        // are not judged.
        return;
    }
    std::size_t end = std::min(at + FieldSize(field), file.Head.size());
    // The length byte is at at, the text after it: at 100 with length 3, the text is 101 to 103
    // and the scan starts at 104.
    for (std::size_t i = at + 1 + length; i < end; ++i) {
        if (file.Head[i] == 0) continue;
        findings.push_back({i, false,
                            Text({"bytes after the text of ", field.Name, " not zero, the first here"})});
        return;
    }
}

}  // namespace

// Strictly greater, since the byte at RecordStart itself, the position code, has to be there.
bool HoldsRecord(const FileContents& file) { return file.Head.size() > RecordStart; }

std::optional<std::uint8_t> PositionCode(const FileContents& file) {
    if (!HoldsRecord(file)) return std::nullopt;
    return file.Head[RecordStart];
}

std::optional<std::string_view> FieldText(const FileContents& file, const RecordFieldLayout& field) {
    std::size_t at = RecordStart + field.Offset;
    if (at >= file.Head.size()) return std::nullopt;
    // Capped, so that a field which CheckString reports for its length still shows its first
    // MaxLength characters.
    std::size_t length = std::min<std::size_t>(file.Head[at], field.MaxLength);
    // The subtraction cannot wrap, as at is below the size here. With 10 bytes and at 7, two
    // characters remain: length 2 is returned, length 3 is not.
    if (length > file.Head.size() - at - 1) return std::nullopt;  // cut short inside the text
    return std::string_view(reinterpret_cast<const char*>(file.Head.data() + at + 1), length);
}

std::string_view BaseName(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<Finding> Examine(std::string_view path, const FileContents& file) {
    std::vector<Finding> findings;
    CheckSize(file, findings);
    CheckSlotZero(file, findings);
    if (std::optional<std::uint8_t> code = PositionCode(file)) CheckPosition(path, *code, findings);
    for (const RecordFieldLayout& field : RecordStrings) CheckString(file, field, findings);
    return findings;
}

bool AnyDamage(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.Damage; });
}
