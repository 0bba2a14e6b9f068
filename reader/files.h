// The files that appread reads: those its arguments name, a folder's
// application files in name order, and the reading of one file's first
// bytes and size, with the reason when it cannot be read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/examine.h"

// A folder's entries whose names start with ORZA in any case (unzip -LL
// lowercases them), in name order, as paths under the folder ("." gives
// the bare names); folders among them are passed over. False with the
// reason when the folder cannot be listed.
bool ApplicationFilesIn(const std::string& folder, std::vector<std::string>& paths, std::string& reason);

// The path names a folder (following links).
bool IsFolder(const std::string& path);

// The file's first bytes, up to the end of the application slot, into
// buffer, and its size. False with the reason when it cannot be opened or
// read, or is not a plain file.
bool ReadApplicationFile(const std::string& path, std::vector<std::uint8_t>& buffer, FileContents& file,
                         std::string& reason);
