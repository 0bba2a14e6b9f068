// The application record and its file: emptied once at start-up, filled by
// the running form, written after the acronym question into a file of
// 972-byte record slots, the application in slot 1.
#include "app/application.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "record/layout.h"
#include "forms/editing.h"
#include "forms/lineentry.h"
#include "forms/loop.h"
#include "forms/tables.h"
#include "screen/regions.h"
#include "text/cp437.h"
#include "support/console.h"
#include "support/recordfile.h"

ApplicationRecord Application;
ShortString Acronym;
ShortString ApplicationFileName;

namespace {

constexpr std::uint8_t AcronymColour = 11;       // light cyan
constexpr std::uint8_t WriteFailureColour = 12;  // light red
constexpr std::uint32_t ApplicationSlot = ApplicationSlotOffset / ApplicationRecordSize;
constexpr std::size_t MaxFileNameLength = 79;
constexpr std::size_t MessageWidth = ScreenColumns;  // row 1 across

void ZeroAfterText(StringRef s) {
    std::size_t length = s.Text().size();
    std::memset(s.Chars + length, 0, s.MaxLength - length);
}

// The name as this system knows it, in code page 437: its first 79
// characters, with every "/" made "_" so that the file stays in the
// folder it is written into.
std::string SafeFileName(const ShortString& name) {
    std::string safe(name.Text().substr(0, MaxFileNameLength));
    std::replace(safe.begin(), safe.end(), '/', '_');
    return safe;
}

// Create, position, write, close: each step only where the one before
// succeeded. The file is closed after a failed step too, which discards
// what was written.
RecordFileOutcome WriteApplicationFile(const std::string& name, bool noReplace) {
    EarlierFile earlier = noReplace ? EarlierFile::Keep : EarlierFile::Replace;
    ApplicationRecord record = RecordForFile(Application);
    if (CreateRecordFile(name, ApplicationRecordSize, earlier)) {
        if (SeekRecord(ApplicationSlot)) WriteRecord(&record);
    }
    return CloseRecordFile();
}

// prefix, the name and suffix, kept within row 1 by shortening the name if
// need be.
std::string MessageAboutName(const std::string& prefix, const std::string& name, const std::string& suffix) {
    const std::string ellipsis = "...";
    std::string shown = name;
    std::size_t fixed = prefix.size() + suffix.size();
    if (fixed + shown.size() > MessageWidth) {
        std::size_t room = MessageWidth > fixed + ellipsis.size() ? MessageWidth - fixed - ellipsis.size() : 0;
        shown = shown.substr(0, room) + ellipsis;
    }
    return (prefix + shown + suffix).substr(0, MessageWidth);
}

unsigned Written = 0;  // applications written in the run

// The message on row 1 in light red, until a key is pressed.
void ReportOnRowOne(const std::string& message) {
    ShowOnRowOne(message);
    ReadWholeKey();
}

// The applicant's work is still in the record: say so, and wait for a key
// before the menu comes back.
void ReportWriteFailure(const ApplicationWrite& failure) {
    ReportOnRowOne(MessageAboutName("Could not write ", failure.ShownName, ": " + failure.Reason + " - press a key"));
}

// "ORZACODE.DUP is taken - press a key": another applicant's file has the name.
void ReportNameTaken(const std::string& name) { ReportOnRowOne(MessageAboutName("", name, " is taken - press a key")); }

// The acronym, and the file written under it. A name taken while earlier
// files are kept is said so, and the acronym asked again: the answers stay
// in the record.
void WriteUnderAcronym(const char* stem, const ApplicationFileOptions& file) {
    for (;;) {
        AskAcronym();
        ApplicationWrite outcome = WriteApplication(stem, file);
        if (outcome.Written) return;
        if (!outcome.Taken) {
            ReportWriteFailure(outcome);
            return;
        }
        ReportNameTaken(outcome.ShownName);
    }
}

std::string PresetHandle, PresetRealName;
// Answers given before the run (the page's, kept over a reload), for the
// next form alone.
std::optional<ApplicationRecord> PresetRecord;

// An empty field takes its preset, cut to its picture's width on the form.
void FillFromPreset(std::uint8_t positionCode, RecordField field, const std::string& preset) {
    StringRef text = FieldRef(Application, LayoutOf(field));
    const PositionLayout* position = PositionOfCode(positionCode);
    if (preset.empty() || !text.Text().empty() || position == nullptr) return;
    for (const FormFieldLayout& f : position->Fields)
        if (f.Field == field) text.Assign(std::string_view(preset).substr(0, std::strlen(f.Picture)));
}

// A kept answer fills its empty field only if the field could hold it:
// each character one that its place takes as it is, no more of them than
// the places. What a page kept over a reload may have been changed by hand.
bool FieldCouldHold(const FormFieldLayout& field, std::string_view kept) {
    std::string masks = MaskCharacters(field.Picture);
    if (kept.size() > masks.size()) return false;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        auto ch = static_cast<std::uint8_t>(kept[k]);
        if (StoredUnder(masks[k], static_cast<KeyCode>(ch)) != ch) return false;
    }
    return true;
}

void FillFromKeptAnswer(const FormFieldLayout& field, std::string_view kept) {
    StringRef text = FieldRef(Application, LayoutOf(field.Field));
    if (!kept.empty() && text.Text().empty() && FieldCouldHold(field, kept)) text.Assign(kept);
}

}  // namespace

void ShowOnRowOne(const std::string& message) {
    ClearScreen();
    SetTextColor(WriteFailureColour);
    WriteText(message);
}

unsigned ApplicationsWritten() { return Written; }

void PresetCallerNames(std::string_view handle, std::string_view realName) {
    PresetHandle = handle;
    PresetRealName = realName;
}

void PresetAnswers(const ApplicationRecord& answers) { PresetRecord = answers; }

void FillCallerNames(std::uint8_t positionCode) {
    FillFromPreset(positionCode, RecordField::Handle, PresetHandle);
    FillFromPreset(positionCode, RecordField::RealName, PresetRealName);
    const PositionLayout* position = PositionOfCode(positionCode);
    if (!PresetRecord || position == nullptr) return;
    for (const FormFieldLayout& field : position->Fields)
        FillFromKeptAnswer(field, FieldRef(*PresetRecord, LayoutOf(field.Field)).Text());
    PresetRecord.reset();
}

ApplicationRecord RecordForFile(const ApplicationRecord& answers) {
    ApplicationRecord record = answers;
    for (const RecordFieldLayout& field : RecordStrings) ZeroAfterText(FieldRef(record, field));
    return record;
}

void ClearApplication() {
    Application.PositionCode = 0;
    for (const RecordFieldLayout& field : RecordStrings) *FieldRef(Application, field).Length = 0;
}

void AskAcronym() {
    SetCursorKind(NormalCursor);
    ClearScreen();
    SetTextColor(AcronymColour);
    WriteText(AcronymQuestion);
    ReadLine(Acronym);
    SetCursorKind(HiddenCursor);
}

std::string FileSystemName(const ShortString& name) {
    std::string utf8;
    for (char ch : SafeFileName(name)) {
        auto byte = static_cast<std::uint8_t>(ch);
        if (byte > 127)
            AppendCp437AsUtf8(utf8, byte);
        else
            utf8 += ch;
    }
    return utf8;
}

ApplicationWrite WriteApplication(const char* stem, const ApplicationFileOptions& file) {
    ApplicationFileName = std::string(stem) + "." + Acronym.Str();
    std::string name = FileSystemName(ApplicationFileName);
    if (!file.Folder.empty()) name = file.Folder + "/" + name;
    ApplicationWrite outcome;
    outcome.ShownName = SafeFileName(ApplicationFileName);
    RecordFileOutcome written = WriteApplicationFile(name, file.NoReplace);
    outcome.Written = written.Written;
    if (outcome.Written) ++Written;
    outcome.Taken = written.NameTaken;
    outcome.Reason = written.Reason;
    return outcome;
}

void CompleteApplication(const char* stem, const ApplicationFileOptions& file) {
    Run_Form(1);
    WriteUnderAcronym(stem, file);
    Dispose_Tables();
}
