// Listing folders and reading files for the reader. A file is opened
// without waiting (a named pipe among the applications must not hang the
// reader) and read only if it is a plain file, and only as far as an
// application reaches.
#include "reader/files.h"

#include "record/record.h"
#include "support/descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

constexpr char Prefix[] = "ORZA";
constexpr std::size_t PrefixLength = sizeof(Prefix) - 1;

std::string PathUnder(const std::string& folder, const char* name) {
    if (folder == ".") return name;
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// What a failed call left in errno, as a sentence.
std::string Reason() { return std::strerror(errno); }

}  // namespace

std::optional<std::string_view> LeftoverOf(std::string_view name) {
    constexpr std::size_t Mark = sizeof TemporaryMark - 1, Letters = sizeof TemporaryLetters - 1;
    if (name.size() < 1 + PrefixLength + Mark + Letters || name[0] != '.') return std::nullopt;
    std::string_view target = name.substr(1, name.size() - 1 - Mark - Letters);
    if (name.substr(1 + target.size(), Mark) != TemporaryMark) return std::nullopt;
    if (strncasecmp(target.data(), Prefix, PrefixLength) != 0) return std::nullopt;
    for (char c : name.substr(name.size() - Letters))
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    return target;
}

bool ApplicationFilesIn(const std::string& folder, FolderListing& listing, std::string& reason) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        reason = Reason();
        return false;
    }
    std::vector<std::string> names, leftovers;
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_type == DT_DIR) continue;
        if (strncasecmp(entry->d_name, Prefix, PrefixLength) == 0)
            names.emplace_back(entry->d_name);
        else if (LeftoverOf(entry->d_name))
            leftovers.emplace_back(entry->d_name);
    }
    bool listed = errno == 0;
    if (!listed) reason = Reason();
    closedir(dir);
    if (!listed) return false;
    auto underFolder = [&](std::vector<std::string>& bare, std::vector<std::string>& paths) {
        std::sort(bare.begin(), bare.end());
        for (const std::string& name : bare) paths.push_back(PathUnder(folder, name.c_str()));
    };
    underFolder(names, listing.Applications);
    underFolder(leftovers, listing.Leftovers);
    return true;
}

bool IsFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool ReadApplicationFile(const std::string& path, std::vector<std::uint8_t>& buffer, FileContents& file,
                         std::string& reason) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        reason = Reason();
        return false;
    }
    struct stat status;
    bool ok = fstat(fd, &status) == 0;
    if (!ok) reason = Reason();
    if (ok && S_ISDIR(status.st_mode)) {
        ok = false;
        reason = std::strerror(EISDIR);
    } else if (ok && !S_ISREG(status.st_mode)) {
        ok = false;
        reason = "not a plain file";
    }
    std::size_t got = 0;
    if (ok) {
        auto size = static_cast<std::size_t>(status.st_size);
        buffer.resize(ApplicationFileSize);
        ok = ReadFully(fd, buffer.data(), std::min(size, ApplicationFileSize), got);
        if (!ok) reason = Reason();
        file.Head = std::span<const std::uint8_t>(buffer.data(), got);
        file.Size = std::max(size, got);
    }
    close(fd);
    return ok;
}
