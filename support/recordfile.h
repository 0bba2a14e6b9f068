// The record file of the console services: a file of fixed-size records,
// created or emptied, positioned at a record, written one record at a time,
// closed. The records reach the target's name only when the file is closed,
// in place of an earlier file or only where none is.
#pragma once

#include <cstdint>
#include <string>

// A file of fixed-size records. Each tells whether it succeeded; after a
// failure RecordFileError names the reason. An earlier file of the name is
// replaced when the new one is closed, or kept: the new file then takes the
// name only if it is still free when closed.
enum class EarlierFile { Replace, Keep };
bool CreateRecordFile(const std::string& name, std::uint16_t recordSize, EarlierFile earlier = EarlierFile::Replace);
bool SeekRecord(std::uint32_t record);
bool WriteRecord(const void* record);
bool CloseRecordFile();
std::string RecordFileError();
// True after a file made to keep earlier ones failed because its name was taken.
bool RecordFileNameTaken();
