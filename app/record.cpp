// The application record and its file: emptied once at start-up, filled by
// the running form, written after the acronym question into a file of
// 972-byte record slots, the application in slot 1.
#include "app/record.h"

#include <algorithm>
#include <cstring>

#include "app/driver.h"
#include "forms/loop.h"
#include "forms/tables.h"
#include "platform/cp437.h"
#include "support/console.h"

// The record is the file's layout, fixed to the byte.
static_assert(offsetof(ApplicationRecord, PositionCode) == 0);
static_assert(offsetof(ApplicationRecord, Handle) == 1);
static_assert(offsetof(ApplicationRecord, RealName) == 52);
static_assert(offsetof(ApplicationRecord, PhoneNumber) == 103);
static_assert(offsetof(ApplicationRecord, CityState) == 154);
static_assert(offsetof(ApplicationRecord, Age) == 205);
static_assert(offsetof(ApplicationRecord, YearsActive) == 256);
static_assert(offsetof(ApplicationRecord, WorkCount) == 307);
static_assert(offsetof(ApplicationRecord, CanAnimate) == 358);
static_assert(offsetof(ApplicationRecord, CanMultiPage) == 409);
static_assert(offsetof(ApplicationRecord, Affiliations) == 460);
static_assert(offsetof(ApplicationRecord, ToolsUsed) == 511);
static_assert(offsetof(ApplicationRecord, BbsName) == 562);
static_assert(offsetof(ApplicationRecord, NetsOnline) == 613);
static_assert(offsetof(ApplicationRecord, Reserved) == 664);
static_assert(offsetof(ApplicationRecord, HdSpace) == 715);
static_assert(offsetof(ApplicationRecord, BbsPhone) == 766);
static_assert(offsetof(ApplicationRecord, Description) == 817);
static_assert(sizeof(PString<30>) == 31);
static_assert(alignof(ApplicationRecord) == 1);

ApplicationRecord Application;
ShortString Acronym;
ShortString ApplicationFileName;
std::string ApplicationFolder;

namespace {

constexpr std::uint8_t AcronymColour = 11;       // light cyan
constexpr std::uint8_t WriteFailureColour = 12;  // light red
constexpr std::uint32_t ApplicationSlot = 1;     // slot 0 is never written
constexpr std::size_t MaxFileNameLength = 79;
constexpr std::size_t MessageWidth = 80;

// The sixteen strings of maximum length 50, in record order.
constexpr PString<50> ApplicationRecord::* LongStrings[] = {
    &ApplicationRecord::Handle,       &ApplicationRecord::RealName,
    &ApplicationRecord::PhoneNumber,  &ApplicationRecord::CityState,
    &ApplicationRecord::Age,          &ApplicationRecord::YearsActive,
    &ApplicationRecord::WorkCount,    &ApplicationRecord::CanAnimate,
    &ApplicationRecord::CanMultiPage, &ApplicationRecord::Affiliations,
    &ApplicationRecord::ToolsUsed,    &ApplicationRecord::BbsName,
    &ApplicationRecord::NetsOnline,   &ApplicationRecord::Reserved,
    &ApplicationRecord::HdSpace,      &ApplicationRecord::BbsPhone,
};

template <std::size_t N>
void ZeroAfterText(PString<N>& s) {
    std::size_t length = s.Size();
    std::memset(s.Chars + length, 0, N - length);
}

// The record as it goes into the file: whatever the form engine left after
// a string's text, the file carries zeros there.
ApplicationRecord RecordForFile() {
    ApplicationRecord record = Application;
    for (auto field : LongStrings) ZeroAfterText(record.*field);
    for (auto& line : record.Description) ZeroAfterText(line);
    return record;
}

// The name as this system knows it, in code page 437: its first 79
// characters, with every "/" made "_" so that the file stays in the
// folder it is written into.
std::string SafeFileName(const ShortString& name) {
    std::string safe(name.Text().substr(0, MaxFileNameLength));
    std::replace(safe.begin(), safe.end(), '/', '_');
    return safe;
}

// Create, position, write, close: false as soon as one step fails. The file
// is closed after a failed step too, which discards what was written.
bool WriteApplicationFile(const std::string& name) {
    if (!CreateRecordFile(name, ApplicationRecordSize)) return false;
    ApplicationRecord record = RecordForFile();
    bool written = SeekRecord(ApplicationSlot) && WriteRecord(&record);
    bool closed = CloseRecordFile();
    return written && closed;
}

// "Could not write <name>: <reason> - press a key", kept within row 1 by
// shortening the name if need be.
std::string WriteFailureMessage(const std::string& name, const std::string& reason) {
    const std::string prefix = "Could not write ";
    const std::string suffix = ": " + reason + " - press a key";
    const std::string ellipsis = "...";
    std::string shown = name;
    std::size_t fixed = prefix.size() + suffix.size();
    if (fixed + shown.size() > MessageWidth) {
        std::size_t room = MessageWidth > fixed + ellipsis.size() ? MessageWidth - fixed - ellipsis.size() : 0;
        shown = shown.substr(0, room) + ellipsis;
    }
    return (prefix + shown + suffix).substr(0, MessageWidth);
}

// The applicant's work is still in the record: say so, and wait for a key
// before the menu comes back.
void ReportWriteFailure(const std::string& name) {
    ClearScreen();
    SetTextColor(WriteFailureColour);
    WriteText(WriteFailureMessage(name, RecordFileError()));
    ReadWholeKey();
}

}  // namespace

void ClearApplication() {
    Application.PositionCode = 0;
    for (auto field : LongStrings) (Application.*field).Length = 0;
    for (auto& line : Application.Description) line.Length = 0;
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

void CompleteApplication(const char* stem) {
    Run_Form(1);
    AskAcronym();
    ApplicationFileName = std::string(stem) + "." + Acronym.Str();
    std::string name = FileSystemName(ApplicationFileName);
    if (!ApplicationFolder.empty()) name = ApplicationFolder + "/" + name;
    if (!WriteApplicationFile(name))
        ReportWriteFailure(SafeFileName(ApplicationFileName));
    Dispose_Tables();
}
