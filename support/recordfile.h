// The record file of the console services: a file of fixed-size records,
// created or emptied, positioned at a record, written one record at a time,
// closed. The records reach the target's name only when the file is closed,
// in place of an earlier file or only where none is.
#pragma once

#include <cstdint>
#include <string>

// A file of fixed-size records. Each step tells whether it succeeded, and
// the close what the whole file came to. An earlier file of the name is
// replaced when the new one is closed, or kept: the new file then takes the
// name only if it is still free when closed. One implementation writes a
// POSIX file (posix/recordfile.cpp), the other hands the page a download
// (web/recordfile.cpp): they change together.
enum class EarlierFile { Replace, Keep };
bool CreateRecordFile(const std::string& name, std::uint16_t recordSize, EarlierFile earlier = EarlierFile::Replace);
bool SeekRecord(std::uint32_t record);
bool WriteRecord(const void* record);

// What a record file came to at its close.
struct RecordFileOutcome {
    bool Written = false;    // the file is in place under its name
    bool NameTaken = false;  // a file made to keep earlier ones found its name taken
    std::string Reason;      // the first failure's, when not written
};
// Closes the file (after a failed step too, which discards what was written).
RecordFileOutcome CloseRecordFile();
