// The drop files a bulletin board writes for a door: DOOR32.SYS (eleven
// lines, the connection's handle among them) and DOOR.SYS (31 lines in its
// first form, 52 in the later one). Only the lines the door uses are read
// and checked; a damaged one is reported by its number. The parser is
// pure; LoadDropFile reads the file first, carefully, since a board's
// setup may name anything.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class DropFormat { Door32, DoorSys };

// How the board's caller is connected, as DOOR32.SYS says; 3 is a socket
// too on the boards that write it (for a caller on SSH, say).
enum class CommType { Local = 0, Serial = 1, Telnet = 2, Socket = 3 };

struct DropFile {
    DropFormat Format = DropFormat::DoorSys;
    CommType Comm = CommType::Local;
    // DOOR32.SYS: the descriptor of the caller's connection, which the
    // board leaves open for the door; none: standard input and output.
    std::optional<int> Handle;
    // Code page 437 bytes: as the board keeps them, or from UTF-8 where the
    // board wrote that. A tab is a blank; other control characters stay as
    // their bytes, which the screen shows as the code page's pictures.
    std::string RealName;
    std::string Alias;  // the caller's handle on the board
    // The caller's time left on the board; none: no limit (no drop file,
    // or minutes below 0, as some boards write for a sysop).
    std::optional<int> MinutesLeft;
    bool Ansi = true;  // the caller's terminal takes ANSI colour and movement
};

// Why a file could not be used: the line (from 1; 0 for the file as a
// whole) and what is wrong with it, as words that follow "line N ".
struct DropFileProblem {
    int Line = 0;
    std::string Reason;
};

// The format a file's name says: DOOR32.SYS or DOOR.SYS in any case, in
// any folder; none for any other name.
std::optional<DropFormat> DropFormatOfName(std::string_view path);

// Reads the text of a drop file of the given format; false with the
// problem when a line the door needs is missing or damaged.
bool ParseDropFile(std::string_view text, DropFormat format, DropFile& drop, DropFileProblem& problem);

// Far more than any drop file holds (DOOR.SYS of 52 lines is under 2 KB):
// a larger file is no drop file, and is not read on.
constexpr std::size_t MostDropFileBytes = 8192;

// Reads and parses the drop file at path: a regular file of at most
// MostDropFileBytes, opened without blocking (so that a FIFO or a device
// named by mistake can neither hang nor flood the door), of the format its
// name says or else its first line. False with the words for standard
// error, which name the file ("PATH: line 9 (the minutes left) cannot be
// read").
bool LoadDropFile(const std::string& path, DropFile& drop, std::string& error);
