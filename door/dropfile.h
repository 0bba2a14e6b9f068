// The drop files a bulletin board writes for a door: DOOR32.SYS (eleven
// lines, the connection's handle among them) and DOOR.SYS (the 52-line
// classic). Only the lines the door uses are read and checked; a damaged
// one is reported by its number. Pure: the caller reads the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class DropFormat { Door32, DoorSys };

// How the board's caller is connected, as DOOR32.SYS says.
enum class CommType { Local = 0, Serial = 1, Telnet = 2 };

struct DropFile {
    DropFormat Format = DropFormat::DoorSys;
    CommType Comm = CommType::Local;
    // DOOR32.SYS: the descriptor of the caller's connection, which the
    // board leaves open for the door; none: standard input and output.
    std::optional<int> Handle;
    std::string RealName;  // code page 437 bytes, as the board keeps them
    std::string Alias;     // the caller's handle on the board
    int MinutesLeft = 0;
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
