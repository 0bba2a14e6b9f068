// The two drop-file readers. Each format is a table of the lines it needs:
// the line's number, what it holds and how it is read into the record.
#include "door/dropfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "text/ascii.h"
#include "text/cp437.h"
#include "text/utf8.h"
#include "support/descriptors.h"

namespace {

// How a line's text is taken.
enum class LineKind { CommType, Handle, RealName, Alias, MinutesLeft, Emulation, GraphicsMode };

struct NeededLine {
    int Number;  // from 1
    LineKind Kind;
    const char* What;  // for the problem's reason
    // A line that the format's shorter form lacks: its record field is
    // then taken from another line (the handle: the caller's name).
    bool Optional = false;
};

constexpr NeededLine Door32Lines[] = {
    {1, LineKind::CommType, "the comm type"},       {2, LineKind::Handle, "the connection's handle"},
    {6, LineKind::RealName, "the caller's name"},   {7, LineKind::Alias, "the caller's handle"},
    {9, LineKind::MinutesLeft, "the minutes left"}, {10, LineKind::Emulation, "the emulation"},
};
// DOOR.SYS of 31 lines has no handle; the 52-line form has it at 36.
constexpr NeededLine DoorSysLines[] = {
    {10, LineKind::RealName, "the caller's name"},
    {19, LineKind::MinutesLeft, "the minutes left"},
    {20, LineKind::GraphicsMode, "the graphics mode"},
    {36, LineKind::Alias, "the caller's handle", true},
};

// DOOR32.SYS's emulations run from 0 (ASCII) to 4; all but ASCII draw ANSI.
constexpr int LastEmulation = 4;
// More digits than any handle or minute count, fewer than overflow an int.
constexpr std::size_t MostDigits = 9;
// What a name gets for a character of its UTF-8 that the code page lacks.
constexpr char Unshowable = '?';

// Lines end in CR LF, LF or a CR alone, as boards of each kind write them.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        std::size_t next = end + 1;
        if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
        text.remove_prefix(next);
    }
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A whole number of at most MostDigits digits, spaces around it allowed,
// a minus before it where negative allows it.
bool ReadNumber(std::string_view text, int& value, bool negative = false) {
    text = Trimmed(text);
    bool minus = negative && !text.empty() && text.front() == '-';
    if (minus) text.remove_prefix(1);
    if (text.empty() || text.size() > MostDigits) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (minus) value = -value;
    return true;
}

bool ReadCount(std::string_view text, int& value) { return ReadNumber(text, value); }

// Below 0: no limit.
bool ReadMinutes(std::string_view text, std::optional<int>& minutes) {
    int value = 0;
    if (!ReadNumber(text, value, true)) return false;
    minutes.reset();
    if (value >= 0) minutes = value;
    return true;
}

// Text that is UTF-8 throughout and has a character above 127: a board
// that writes UTF-8. Code page bytes above 127 are seldom UTF-8 by chance.
bool IsWideUtf8(std::string_view text) {
    bool wide = false;
    for (std::size_t at = 0; at < text.size();) {
        Utf8Character character = ReadUtf8Character(text, at);
        if (character.Length == 0) return false;
        wide = wide || character.Code > 127;
        at += character.Length;
    }
    return wide;
}

std::string Cp437OfUtf8(std::string_view text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size();) {
        Utf8Character character = ReadUtf8Character(text, at);
        int byte = UnicodeToCp437(character.Code);
        bytes += byte < 0 ? Unshowable : static_cast<char>(byte);
        at += character.Length;
    }
    return bytes;
}

// A name: code page bytes, or UTF-8 where it is that. A NUL is no part of
// a text file: the file is damaged there.
bool ReadName(std::string_view text, std::string& name) {
    text = Trimmed(text);
    if (text.find('\0') != std::string_view::npos) return false;
    name = IsWideUtf8(text) ? Cp437OfUtf8(text) : std::string(text);
    std::replace(name.begin(), name.end(), '\t', ' ');
    return true;
}
// DOOR.SYS's graphics mode: GR (ANSI), NG (none) or 7E (seven-bit, none).
bool ReadGraphicsMode(std::string_view text, bool& ansi) {
    text = Trimmed(text);
    std::string upper(text);
    for (char& c : upper) c = UpperCase(c);
    if (upper != "GR" && upper != "NG" && upper != "7E") return false;
    ansi = upper == "GR";
    return true;
}

bool ReadLine(const NeededLine& needed, std::string_view text, DropFile& drop) {
    int number = 0;
    switch (needed.Kind) {
    case LineKind::CommType:
        if (!ReadCount(text, number) || number > static_cast<int>(CommType::Socket)) return false;
        drop.Comm = static_cast<CommType>(number);
        return true;
    case LineKind::Handle:
        if (!ReadCount(text, number)) return false;
        if (drop.Comm != CommType::Local) drop.Handle = number;
        return true;
    case LineKind::RealName: return ReadName(text, drop.RealName);
    case LineKind::Alias: return ReadName(text, drop.Alias);
    case LineKind::MinutesLeft: return ReadMinutes(text, drop.MinutesLeft);
    case LineKind::Emulation:
        if (!ReadCount(text, number) || number > LastEmulation) return false;
        drop.Ansi = number != 0;
        return true;
    case LineKind::GraphicsMode: return ReadGraphicsMode(text, drop.Ansi);
    }
    return false;
}

// A drop file named neither DOOR32.SYS nor DOOR.SYS is told by its first
// line: DOOR.SYS begins with the port ("COM1:"), DOOR32.SYS with a number.
DropFormat FormatOf(const std::string& path, std::string_view text) {
    if (std::optional<DropFormat> byName = DropFormatOfName(path)) return *byName;
    return text.substr(0, 3) == "COM" ? DropFormat::DoorSys : DropFormat::Door32;
}

// Read with the system's calls, not a stream: the streams' locale machinery
// would more than double the browser's build, which shares this unit. The
// name is looked at before it is opened, so that a FIFO or a device is
// never opened at all; what was opened is looked at again.
bool ReadDropFileText(const std::string& path, std::string& text, std::string& why) {
    const std::string tooLarge = "is larger than " + std::to_string(MostDropFileBytes) + " bytes, so no drop file";
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        why = "is not a regular file";
        return false;
    }
    int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0) {
        why = std::strerror(errno);
        return false;
    }
    bool regular = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    // One byte more than the most, to see whether the file goes on.
    text.assign(MostDropFileBytes + 1, '\0');
    std::size_t size = 0;
    if (regular && !ReadFully(file, text.data(), text.size(), size)) {
        why = "cannot be read";
        close(file);
        return false;
    }
    close(file);
    if (!regular) why = "is not a regular file";
    else if (size > MostDropFileBytes) why = tooLarge;
    text.resize(size);
    return regular && size <= MostDropFileBytes;
}

std::string UpperBaseName(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    std::string name(path);
    for (char& c : name) c = UpperCase(c);
    return name;
}

}  // namespace

std::optional<DropFormat> DropFormatOfName(std::string_view path) {
    std::string name = UpperBaseName(path);
    if (name == "DOOR32.SYS") return DropFormat::Door32;
    if (name == "DOOR.SYS") return DropFormat::DoorSys;
    return std::nullopt;
}

bool ParseDropFile(std::string_view text, DropFormat format, DropFile& drop, DropFileProblem& problem) {
    drop = DropFile{};
    drop.Format = format;
    std::vector<std::string_view> lines = SplitLines(text);
    auto needed = format == DropFormat::Door32 ? std::span<const NeededLine>(Door32Lines)
                                               : std::span<const NeededLine>(DoorSysLines);
    for (const NeededLine& line : needed) {
        if (static_cast<std::size_t>(line.Number) > lines.size()) {
            // The shorter form's caller has one name for both fields; the
            // table reads the name first.
            if (line.Optional && line.Kind == LineKind::Alias) drop.Alias = drop.RealName;
            if (line.Optional) continue;
            problem = {line.Number, std::string("(") + line.What + ") is missing"};
            return false;
        }
        if (!ReadLine(line, lines[static_cast<std::size_t>(line.Number - 1)], drop)) {
            problem = {line.Number, std::string("(") + line.What + ") cannot be read"};
            return false;
        }
    }
    return true;
}

bool LoadDropFile(const std::string& path, DropFile& drop, std::string& error) {
    drop = DropFile{};
    std::string text, why;
    if (!ReadDropFileText(path, text, why)) {
        error = path + ": " + why;
        return false;
    }
    DropFileProblem problem;
    if (!ParseDropFile(text, FormatOf(path, text), drop, problem)) {
        error = path + ": line " + std::to_string(problem.Line) + " " + problem.Reason;
        return false;
    }
    return true;
}
