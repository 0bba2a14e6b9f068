// The record file of the console services, made safe: records go to a
// temporary file beside the target, which is flushed to disk and renamed
// over the target only when the file is closed. Where the system allows,
// that file has no name at all until it is complete (so that even a kill
// leaves nothing behind): made unnamed in the target's folder, then linked
// to a temporary name and renamed over the target at once. A failure
// anywhere removes the temporary file and leaves an earlier file of the
// target's name as it was.
// A file replaced keeps its permission bits, and one the user may not write
// is not replaced at all. A file made to keep earlier ones takes its name
// only while the name is free, in one step of the file system (a link, or a
// rename that refuses to replace), so that of two writers finishing at the
// same instant one wins and the other is told.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "posix/signals.h"
#include "support/descriptors.h"
#include "record/record.h"
#include "support/recordfile.h"

namespace {

// The one record file open at a time, from its rewrite to its close.
struct RecordFileState {
    int File = -1;
    bool Unnamed = false;  // made without a name: linked to Temporary only at the close
    std::string Target;
    std::string Temporary;
    std::uint16_t RecordSize = 0;
    EarlierFile Earlier = EarlierFile::Replace;
    off_t Position = 0;
    // The first failure since the rewrite, kept for the caller.
    std::string Error;
    int ErrorNumber = 0;
    bool Failed = false;
    // The named temporary's path, built where an ending signal's handler
    // may read it.
    char TemporaryForSignal[4096];
};
RecordFileState Record;

void Fail(int error) {
    if (!Record.Failed) {
        Record.Error = std::strerror(error);
        Record.ErrorNumber = error;
    }
    Record.Failed = true;
}

void Discard() {
    if (Record.File >= 0) close(Record.File);
    Record.File = -1;
    Record.Unnamed = false;
    if (!Record.Temporary.empty()) unlink(Record.Temporary.c_str());
    Record.Temporary.clear();
    SetFileToRemoveOnSignal(nullptr);
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file's name beside the target, its X's to be replaced.
std::string TemporaryPattern(const std::string& target) {
    std::size_t slash = target.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    return target.substr(0, base) + "." + target.substr(base) + TemporaryMark + TemporaryLetters;
}

// The rename is only lasting once the folder itself is on disk. A folder
// the user may write but not read (the applicants' drop folder) cannot be
// opened for its own fsync: then the whole file system the file is on is
// synced, through the file's own descriptor (file), or every one where
// even that is not to be had.
void SyncFolder(const std::string& path, int file) {
    int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
        return;
    }
    if (file < 0 || syncfs(file) != 0) sync();
}

// mkstemp makes the file private; an application file gets the mode any
// newly created file would.
mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// What an earlier file of the target's name allows. The rename needs only
// the folder's write permission, so the target's own is asked here: a file
// the user may not write is not replaced, and a replaced one keeps its mode
// (a file made private stays private).
struct EarlierTarget {
    int Refusal = 0;  // the reason it may not be replaced; 0 when it may
    mode_t Mode = 0;  // the mode the new file gets
};

EarlierTarget AskEarlierTarget(const std::string& name) {
    EarlierTarget target;
    target.Mode = NewFileMode();
    struct stat earlier {};
    if (Record.Earlier == EarlierFile::Keep) {
        // Said at once when the name is plainly taken; the link at the close
        // is what decides.
        if (lstat(name.c_str(), &earlier) == 0) target.Refusal = EEXIST;
        return target;
    }
    if (stat(name.c_str(), &earlier) != 0 || !S_ISREG(earlier.st_mode)) return target;
    if (faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) target.Refusal = errno;
    target.Mode = earlier.st_mode & 0777;
    return target;
}

// The ending signals wait while a temporary file is named and until it is
// renamed or marked for removal, so that none is left behind.
struct HeldSignals {
    sigset_t Before;
    bool Held = false;
};

HeldSignals HoldEndingSignals() {
    HeldSignals held;
    sigset_t ending;
    FillWithEndingSignals(ending);
    held.Held = sigprocmask(SIG_BLOCK, &ending, &held.Before) == 0;
    return held;
}

void LetSignalsThrough(const HeldSignals& held) {
    if (held.Held) sigprocmask(SIG_SETMASK, &held.Before, nullptr);
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// An unnamed file in the target's folder, or -1 where the system has none
// (no O_TMPFILE for this file system, or no /proc to name it through
// later) or refuses one: the caller then falls back to a named temporary
// file, whose own failure, if any, is the one reported.
int OpenUnnamed(const std::string& name, mode_t mode) {
    int fd = open(FolderOf(name).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    if (access(DescriptorPath(fd).c_str(), F_OK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A name beside the target that no file has: the pattern's X's replaced.
bool LinkToFreshName(int fd, std::string& name) {
    static unsigned counter = 0;
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long seed = static_cast<unsigned long>(getpid()) * 2654435761ul + ++counter * 40503ul +
                             static_cast<unsigned long>(attempt) * 97ul;
        for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
            name[i] = letters[seed % (sizeof letters - 1)];
            seed /= sizeof letters - 1;
        }
        if (linkat(AT_FDCWD, DescriptorPath(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

// Names the complete unnamed file and puts it in the target's place: the
// ending signals wait from the link to the rename.
bool LinkAndRename() {
    std::string name = TemporaryPattern(Record.Target);
    HeldSignals held = HoldEndingSignals();
    bool linked = LinkToFreshName(Record.File, name);
    int error = errno;
    if (linked) {
        Record.Temporary = name;
        SetFileToRemoveOnSignal(Record.Temporary.c_str());
        if (rename(Record.Temporary.c_str(), Record.Target.c_str()) != 0) error = errno;
        else Record.Temporary.clear();
    }
    bool placed = linked && Record.Temporary.empty();
    if (placed) SetFileToRemoveOnSignal(nullptr);
    LetSignalsThrough(held);
    if (!placed) Fail(error);
    return placed;
}

// The complete unnamed file takes the target's name if no file has it.
bool LinkIfFree() {
    if (linkat(AT_FDCWD, DescriptorPath(Record.File).c_str(), AT_FDCWD, Record.Target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    Fail(errno);
    return false;
}

// The named temporary file takes the target's name if no file has it: a
// rename that refuses to replace, or on a file system without one, a link
// and the temporary name's removal.
bool RenameIfFree() {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, Record.Temporary.c_str(), AT_FDCWD, Record.Target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        Fail(errno);
        return false;
    }
#endif
    if (link(Record.Temporary.c_str(), Record.Target.c_str()) != 0) {
        Fail(errno);
        return false;
    }
    unlink(Record.Temporary.c_str());
    return true;
}

// Puts the complete file in the target's place, the way asked for.
bool PlaceUnnamed() { return Record.Earlier == EarlierFile::Keep ? LinkIfFree() : LinkAndRename(); }

bool PlaceNamed() {
    if (Record.Earlier == EarlierFile::Keep) return RenameIfFree();
    if (rename(Record.Temporary.c_str(), Record.Target.c_str()) == 0) return true;
    Fail(errno);
    return false;
}

bool WriteAllAt(const std::uint8_t* bytes, std::size_t size, off_t at) {
    if (lseek(Record.File, at, SEEK_SET) == at && WriteAll(Record.File, bytes, size)) return true;
    Fail(errno);
    return false;
}

}  // namespace

bool CreateRecordFile(const std::string& name, std::uint16_t recordSize, EarlierFile earlier) {
    Discard();
    Record.Failed = false;
    Record.Error.clear();
    Record.ErrorNumber = 0;
    Record.Target = name;
    Record.RecordSize = recordSize;
    Record.Earlier = earlier;
    Record.Position = 0;
    std::string pattern = TemporaryPattern(name);
    if (pattern.size() >= sizeof Record.TemporaryForSignal) {
        Fail(ENAMETOOLONG);
        return false;
    }
    EarlierTarget target = AskEarlierTarget(name);
    if (target.Refusal != 0) {
        Fail(target.Refusal);
        return false;
    }
    Record.File = OpenUnnamed(name, target.Mode);
    Record.Unnamed = Record.File >= 0;
    if (!Record.Unnamed) {
        pattern.copy(Record.TemporaryForSignal, pattern.size());
        Record.TemporaryForSignal[pattern.size()] = '\0';
        // An ending signal waits while the temporary file is made and named
        // as the file to remove, so that it never leaves one behind.
        HeldSignals held = HoldEndingSignals();
        if (!held.Held) {
            Fail(errno);
            return false;
        }
        Record.File = mkstemp(Record.TemporaryForSignal);
        int error = errno;
        if (Record.File >= 0) SetFileToRemoveOnSignal(Record.TemporaryForSignal);
        LetSignalsThrough(held);
        if (Record.File < 0) {
            Fail(error);
            return false;
        }
        Record.Temporary = Record.TemporaryForSignal;
    }
    // The mode exactly, whatever the process's mask made of it.
    if (fchmod(Record.File, target.Mode) != 0) {
        // A file that stays private is not the file asked for.
        Fail(errno);
        Discard();
        return false;
    }
    return true;
}

bool SeekRecord(std::uint32_t record) {
    if (Record.File < 0) return false;
    Record.Position = static_cast<off_t>(record) * Record.RecordSize;
    return true;
}

bool WriteRecord(const void* record) {
    if (Record.File < 0 || Record.Failed) return false;
    if (!WriteAllAt(static_cast<const std::uint8_t*>(record), Record.RecordSize, Record.Position)) return false;
    Record.Position += Record.RecordSize;
    return true;
}

namespace {

bool CloseAndPlace() {
    if (Record.File < 0) return false;
    bool ok = !Record.Failed;
    if (ok && fsync(Record.File) != 0) { Fail(errno); ok = false; }
    if (ok && Record.Unnamed) ok = PlaceUnnamed();
    // Kept past the close, for the folder's sync (-1 when it cannot be).
    int kept = ok ? fcntl(Record.File, F_DUPFD_CLOEXEC, 0) : -1;
    if (close(Record.File) != 0 && ok) { Fail(errno); ok = false; }
    Record.File = -1;
    if (ok && !Record.Unnamed) ok = PlaceNamed();
    Record.Unnamed = false;
    if (ok) SyncFolder(Record.Target, kept);
    if (kept >= 0) close(kept);
    if (!ok) {
        Discard();
        return false;
    }
    Record.Temporary.clear();
    SetFileToRemoveOnSignal(nullptr);
    return true;
}

}  // namespace

RecordFileOutcome CloseRecordFile() {
    RecordFileOutcome outcome;
    outcome.Written = CloseAndPlace();
    if (outcome.Written) return outcome;
    outcome.NameTaken = Record.Failed && Record.ErrorNumber == EEXIST && Record.Earlier == EarlierFile::Keep;
    outcome.Reason = Record.Failed ? Record.Error : "the file was not made";
    return outcome;
}
