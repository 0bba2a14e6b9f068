// The record file of the console services: a file of fixed-size records,
// created or emptied, positioned at a record, written one record at a time,
// closed. The records reach the target's name only when the file is closed.
#pragma once

#include <cstdint>
#include <string>

// A file of fixed-size records. Each tells whether it succeeded; after a
// failure RecordFileError names the reason.
bool CreateRecordFile(const std::string& name, std::uint16_t recordSize);
bool SeekRecord(std::uint32_t record);
bool WriteRecord(const void* record);
bool CloseRecordFile();
std::string RecordFileError();
