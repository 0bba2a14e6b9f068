// The application record, laid out to the byte as the file that the
// applicant sends in, and the writing of that file under the acronym.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/pstring.h"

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

extern ApplicationRecord Application;
extern ShortString Acronym;
extern ShortString ApplicationFileName;
// The folder that the application file is written into; empty: the current one.
extern std::string ApplicationFolder;

constexpr char AcronymQuestion[] = "Which is your handles 3 letter acrynym : ";

void ClearApplication();
void AskAcronym();
void CompleteApplication(const char* stem);

// The name handed to the file system for ApplicationFileName: at most 79
// characters, each "/" made "_", characters above 127 in their UTF-8 form.
std::string FileSystemName(const ShortString& name);
