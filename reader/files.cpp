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
#include <ctime>

namespace {

// Finds the application files of a folder and reads the start of a single file into the caller's
// buffer. ApplicationFilesIn sorts directory entries into applications, by prefix, and leftovers,
// by LeftoverOf, and turns both into paths that can go to ReadApplicationFile. Failures come back
// as false with a sentence made from errno, which therefore has to be read before another call can
// change it.
constexpr char Prefix[] = "ORZA";
constexpr std::size_t PrefixLength = sizeof(Prefix) - 1;

std::string PathUnder(const std::string& folder, const char* name) {
    if (folder == ".") return name;
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// What a failed call left in errno, as a sentence.
std::string Reason() { return std::strerror(errno); }

enum class EntryType { Folder, Link, Other, Gone };

// What a folder's entry is. A link to a folder is passed over as a folder
// is; any other link is a link, or followed the file it points to.
EntryType TypeOf(int folder, const dirent& entry, bool followLinks) {
    unsigned char type = entry.d_type;
    struct stat status;
    if (type == DT_UNKNOWN) {
        if (fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? EntryType::Gone : EntryType::Other;
        type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR) return EntryType::Folder;
    if (type != DT_LNK) return EntryType::Other;
    if (fstatat(folder, entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode)) return EntryType::Folder;
    return followLinks ? EntryType::Other : EntryType::Link;
}

// Whether a temporary file may still be a write under way: young, or gone
// by now (its write has since renamed it).
bool WriteMayBeUnderWay(int folder, const char* name, bool& gone) {
    struct stat status;
    gone = fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0;
    return !gone && std::time(nullptr) - status.st_mtime < WriteUnderWaySeconds;
}

}  // namespace

std::optional<std::string_view> LeftoverOf(std::string_view name) {
    constexpr std::size_t Mark = sizeof TemporaryMark - 1, Letters = sizeof TemporaryLetters - 1;
    // This minimum keeps the subtraction below from wrapping and leaves target at least the
    // prefix's four characters. The 24 characters of ".ORZACODE.ABC.tmp-7bXdEf" less the dot and
    // the last 11 give a target of 12.
    if (name.size() < 1 + PrefixLength + Mark + Letters || name[0] != '.') return std::nullopt;
    std::string_view target = name.substr(1, name.size() - 1 - Mark - Letters);
    if (name.substr(1 + target.size(), Mark) != TemporaryMark) return std::nullopt;
    if (strncasecmp(target.data(), Prefix, PrefixLength) != 0) return std::nullopt;
    for (char c : name.substr(name.size() - Letters))
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    return target;
}

bool ApplicationFilesIn(const std::string& folder, bool followLinks, FolderListing& listing, std::string& reason) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        reason = Reason();
        return false;
    }
    std::vector<std::string> names, links, leftovers, underWay;
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        int saved = errno;
        if (strncasecmp(entry->d_name, Prefix, PrefixLength) == 0) {
            EntryType type = TypeOf(dirfd(dir), *entry, followLinks);
            if (type == EntryType::Link) links.emplace_back(entry->d_name);
            else if (type == EntryType::Other) names.emplace_back(entry->d_name);
        } else if (LeftoverOf(entry->d_name)) {
            bool gone = false;
            if (WriteMayBeUnderWay(dirfd(dir), entry->d_name, gone)) underWay.emplace_back(entry->d_name);
            else if (!gone) leftovers.emplace_back(entry->d_name);
        }
        // Only readdir's own failure counts.
        errno = saved;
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
    underFolder(links, listing.Links);
    underFolder(leftovers, listing.Leftovers);
    underFolder(underWay, listing.WritesUnderWay);
    return true;
}

std::string LinkTarget(const std::string& path) {
    char target[4096];
    ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof target) return "";
    return std::string(target, static_cast<std::size_t>(length));
}

// A path that stat cannot reach also gives false, so main hands it to ReadOne, where open supplies
// the reason.
bool IsFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool ReadApplicationFile(const std::string& path, bool followLinks, std::vector<std::uint8_t>& buffer,
                         FileContents& file, std::string& reason) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // A link made since the folder was listed.
        reason = errno == ELOOP && !followLinks ? "a symbolic link, not followed" : Reason();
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
