// The application record as the file holds it: one position code byte and
// the answers as length-prefixed strings, 972 bytes with no gaps. Shared by
// every program that writes or reads application files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/pstring.h"

// The position codes, the first byte of the record; 5 belongs to no position.
constexpr std::uint8_t AnsiArtistCode = 1;
constexpr std::uint8_t ProgrammerCode = 2;
constexpr std::uint8_t CourierCode = 3;
constexpr std::uint8_t DistSiteCode = 4;
constexpr std::uint8_t VgaArtistCode = 6;

struct ApplicationRecord {
    std::uint8_t PositionCode;
    PString<50> Handle;
    PString<50> RealName;
    PString<50> PhoneNumber;
    PString<50> CityState;
    PString<50> Age;
    PString<50> YearsActive;
    PString<50> WorkCount;
    PString<50> CanAnimate;
    PString<50> CanMultiPage;
    PString<50> Affiliations;
    PString<50> ToolsUsed;
    PString<50> BbsName;
    PString<50> NetsOnline;
    PString<50> Reserved;
    PString<50> HdSpace;
    PString<50> BbsPhone;
    PString<30> Description[5];  // lines 1 to 5 at indexes 0 to 4
};

constexpr std::size_t ApplicationRecordSize = 972;
static_assert(sizeof(ApplicationRecord) == ApplicationRecordSize);

// A file is written under a temporary name beside its own and renamed into
// place when complete: a full stop, the file's name, this mark and six
// letters or digits. A kill between the two can leave one behind; the full
// stop hides it and keeps it out of the names that start with ORZA.
constexpr char TemporaryMark[] = ".tmp-";
constexpr char TemporaryLetters[] = "XXXXXX";  // mkstemp's pattern
