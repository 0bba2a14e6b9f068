// The files that appread reads: those its arguments name, a folder's
// application files in name order, and the reading of one file's first
// bytes and size, with the reason when it cannot be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/examine.h"

// A folder's application files and what interrupted writes left there.
struct FolderListing {
    // Entries whose names start with ORZA in any case (unzip -LL lowercases
    // them), in name order, as paths under the folder ("." gives the bare
    // names); folders among them are passed over.
    std::vector<std::string> Applications;
    // Hidden temporary files of an application's write that never reached
    // its rename, in name order, as paths under the folder.
    std::vector<std::string> Leftovers;
};

// False with the reason when the folder cannot be listed.
bool ApplicationFilesIn(const std::string& folder, FolderListing& listing, std::string& reason);

// The name of the application file whose write left this temporary file
// (".ORZACODE.ABC.tmp-7bXdEf" gives "ORZACODE.ABC"), or nothing when the
// name is not such a leftover's.
std::optional<std::string_view> LeftoverOf(std::string_view name);

// The path names a folder (following links).
bool IsFolder(const std::string& path);

// The file's first bytes, up to the end of the application slot, into
// buffer, and its size. False with the reason when it cannot be opened or
// read, or is not a plain file.
bool ReadApplicationFile(const std::string& path, std::vector<std::uint8_t>& buffer, FileContents& file,
                         std::string& reason);
