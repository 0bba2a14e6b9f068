// The two drop-file readers. Each format is a table of the lines it needs:
// the line's number, what it holds and how it is read into the record.
#include "door/dropfile.h"

#include <algorithm>
#include <span>
#include <vector>

#include "text/ascii.h"

namespace {

// How a line's text is taken.
enum class LineKind { CommType, Handle, RealName, Alias, MinutesLeft, Emulation, GraphicsMode };

struct NeededLine {
    int Number;  // from 1
    LineKind Kind;
    const char* What;  // for the problem's reason
};

constexpr NeededLine Door32Lines[] = {
    {1, LineKind::CommType, "the comm type"},       {2, LineKind::Handle, "the connection's handle"},
    {6, LineKind::RealName, "the caller's name"},   {7, LineKind::Alias, "the caller's handle"},
    {9, LineKind::MinutesLeft, "the minutes left"}, {10, LineKind::Emulation, "the emulation"},
};
constexpr NeededLine DoorSysLines[] = {
    {10, LineKind::RealName, "the caller's name"},
    {19, LineKind::MinutesLeft, "the minutes left"},
    {20, LineKind::GraphicsMode, "the graphics mode"},
    {36, LineKind::Alias, "the caller's handle"},
};

// DOOR32.SYS's emulations run from 0 (ASCII) to 4; all but ASCII draw ANSI.
constexpr int LastEmulation = 4;
// More digits than any handle or minute count, fewer than overflow an int.
constexpr std::size_t MostDigits = 9;

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A whole number of at most MostDigits digits, spaces around it allowed.
bool ReadCount(std::string_view text, int& value) {
    text = Trimmed(text);
    if (text.empty() || text.size() > MostDigits) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// A name: any bytes of the code page but control characters.
bool ReadName(std::string_view text, std::string& name) {
    text = Trimmed(text);
    bool printable = std::all_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte >= 32 && byte != 127;
    });
    if (!printable) return false;
    name = std::string(text);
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
        if (!ReadCount(text, number) || number > static_cast<int>(CommType::Telnet)) return false;
        drop.Comm = static_cast<CommType>(number);
        return true;
    case LineKind::Handle:
        if (!ReadCount(text, number)) return false;
        if (drop.Comm != CommType::Local) drop.Handle = number;
        return true;
    case LineKind::RealName: return ReadName(text, drop.RealName);
    case LineKind::Alias: return ReadName(text, drop.Alias);
    case LineKind::MinutesLeft: return ReadCount(text, drop.MinutesLeft);
    case LineKind::Emulation:
        if (!ReadCount(text, number) || number > LastEmulation) return false;
        drop.Ansi = number != 0;
        return true;
    case LineKind::GraphicsMode: return ReadGraphicsMode(text, drop.Ansi);
    }
    return false;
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
