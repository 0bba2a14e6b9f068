// The run's one application record, the acronym question and the writing
// of the application file under the acronym.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "record/record.h"
#include "text/pstring.h"

extern ApplicationRecord Application;
extern ShortString Acronym;
extern ShortString ApplicationFileName;

// Where and how the application file is written, as the command line says.
struct ApplicationFileOptions {
    std::string Folder;      // empty: the current one
    // True: an application never takes the place of an earlier file; when
    // its name is taken the applicant is told and asked for the acronym again.
    bool NoReplace = false;
};

constexpr char AcronymQuestion[] = "Which is your handles 3 letter acrynym : ";

// What became of the application's file: the name as this system knows it
// (for a message) and, when it could not be written, why.
struct ApplicationWrite {
    bool Written = false;
    bool Taken = false;  // not written: the name is another file's, and NoReplace keeps it
    std::string ShownName;
    std::string Reason;
};

void ClearApplication();
// A record as it goes into the file: whatever the form engine left after a
// string's text, the file carries zeros there.
ApplicationRecord RecordForFile(const ApplicationRecord& answers);
// The caller's handle and real name as a bulletin board knows them (a
// door's drop file): each fills its field at a form's start, before the
// form is defined over the record, while the field is still empty.
void PresetCallerNames(std::string_view handle, std::string_view realName);
// Answers given before the run: each fills its field, while it is still
// empty and as far as the field's picture takes it, at the start of the
// next form alone.
void PresetAnswers(const ApplicationRecord& answers);
void FillCallerNames(std::uint8_t positionCode);
void AskAcronym();
void CompleteApplication(const char* stem, const ApplicationFileOptions& file = {});
// ApplicationFileName made of the stem and Acronym, and the record written
// into that file as file says, as CompleteApplication writes it.
ApplicationWrite WriteApplication(const char* stem, const ApplicationFileOptions& file);
// How many applications WriteApplication has written in the run.
unsigned ApplicationsWritten();

// A message across row 1 of a cleared screen, in the light red of the
// program's reports.
void ShowOnRowOne(const std::string& message);

// The name handed to the file system for ApplicationFileName: at most 79
// characters, each "/" made "_", characters above 127 in their UTF-8 form.
std::string FileSystemName(const ShortString& name);
