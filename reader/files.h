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
// Each list is in name order, of paths under the folder ("." gives the
// bare names).
struct FolderListing {
    // Entries whose names start with ORZA in any case (unzip -LL lowercases
    // them); folders among them are passed over, and symbolic links too
    // unless they are followed.
    std::vector<std::string> Applications;
    // Entries of such names that are symbolic links, not followed: an
    // archive unpacked into the folder may hold one to any file at all.
    std::vector<std::string> Links;
    // Hidden temporary files of an application's write that never reached
    // its rename.
    std::vector<std::string> Leftovers;
    // Such files younger than a write can take: a write under way, most
    // likely.
    std::vector<std::string> WritesUnderWay;
};

// A temporary file this young may belong to a write still under way.
constexpr long WriteUnderWaySeconds = 10;

// False with the reason when the folder cannot be listed. followLinks: the
// symbolic links among the applications are listed with them.
bool ApplicationFilesIn(const std::string& folder, bool followLinks, FolderListing& listing, std::string& reason);

// Where a symbolic link points, as it says; empty when it cannot be read.
std::string LinkTarget(const std::string& path);

// The name of the application file whose write left this temporary file
// (".ORZACODE.ABC.tmp-7bXdEf" gives "ORZACODE.ABC"), or nothing when the
// name is not such a leftover's.
std::optional<std::string_view> LeftoverOf(std::string_view name);

// The path names a folder (following links).
bool IsFolder(const std::string& path);

// The file's first bytes, up to the end of the application slot, into
// buffer, and its size. False with the reason when it cannot be opened or
// read, or is not a plain file, or (followLinks false) is a symbolic link.
bool ReadApplicationFile(const std::string& path, bool followLinks, std::vector<std::uint8_t>& buffer,
                         FileContents& file, std::string& reason);
