// A library the end-to-end tests preload into the program to stand in front
// of a few system calls: it can make them fail, and it can write down the
// order of the calls that put an application file in place.
//
//   SHIM_REFUSE_RAW_MODE=1   tcsetattr of a mode without ICANON fails (EIO)
//   SHIM_REFUSE_FCHMOD=1     every fchmod fails (EPERM)
//   SHIM_NO_TMPFILE=1        open with O_TMPFILE fails (EOPNOTSUPP)
//   SHIM_NO_PROC=1           nothing under /proc/self/fd/ can be reached (ENOENT)
//   SHIM_UNREADABLE_FOLDERS=1  a folder cannot be opened (EACCES), as in a
//                            folder its user may write and not read
//   SHIM_INTERRUPT_TERMINAL_WRITES=1  every other write to a terminal fails
//                            at once with EINTR, as when a signal (a
//                            resize) comes before any byte went out
//   SHIM_LOG=PATH            each fsync (of a file or a folder), syncfs,
//                            sync, linkat and rename appended to PATH, one
//                            a line
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function* Real(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

bool Set(const char* name) { return std::getenv(name) != nullptr; }

void Log(const char* line) {
    const char* path = std::getenv("SHIM_LOG");
    if (!path) return;
    int saved = errno;
    static auto* realOpen = Real<int(const char*, int, ...)>("open");
    int fd = realOpen(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        [[maybe_unused]] ssize_t n = write(fd, line, std::strlen(line));
        close(fd);
    }
    errno = saved;
}

bool UnderProcFds(const char* path) { return path && std::strncmp(path, "/proc/self/fd/", 14) == 0; }

int Refuse(int error) {
    errno = error;
    return -1;
}

mode_t ModeOf(int flags, va_list arguments) {
    bool hasMode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
    return hasMode ? static_cast<mode_t>(va_arg(arguments, unsigned int)) : 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    static auto* real = Real<ssize_t(int, const void*, size_t)>("write");
    static bool interruptNext = true;
    if (Set("SHIM_INTERRUPT_TERMINAL_WRITES") && size > 0 && isatty(fd)) {
        interruptNext = !interruptNext;
        if (!interruptNext) return Refuse(EINTR);
    }
    return real(fd, bytes, size);
}

extern "C" int tcsetattr(int fd, int actions, const termios* mode) {
    if (Set("SHIM_REFUSE_RAW_MODE") && mode && !(mode->c_lflag & ICANON)) return Refuse(EIO);
    static auto* real = Real<int(int, int, const termios*)>("tcsetattr");
    return real(fd, actions, mode);
}

extern "C" int fchmod(int fd, mode_t mode) {
    if (Set("SHIM_REFUSE_FCHMOD")) return Refuse(EPERM);
    static auto* real = Real<int(int, mode_t)>("fchmod");
    return real(fd, mode);
}

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    if (Set("SHIM_NO_TMPFILE") && (flags & O_TMPFILE) == O_TMPFILE) return Refuse(EOPNOTSUPP);
    if (Set("SHIM_NO_PROC") && UnderProcFds(path)) return Refuse(ENOENT);
    bool folder = (flags & O_DIRECTORY) && (flags & O_TMPFILE) != O_TMPFILE;
    if (Set("SHIM_UNREADABLE_FOLDERS") && folder) return Refuse(EACCES);
    static auto* real = Real<int(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return open(path, flags, mode);
}

extern "C" int access(const char* path, int how) {
    if (Set("SHIM_NO_PROC") && UnderProcFds(path)) return Refuse(ENOENT);
    static auto* real = Real<int(const char*, int)>("access");
    return real(path, how);
}

extern "C" int fsync(int fd) {
    struct stat status {};
    bool folder = fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    Log(folder ? "fsync folder\n" : "fsync file\n");
    static auto* real = Real<int(int)>("fsync");
    return real(fd);
}

extern "C" int syncfs(int fd) {
    Log("syncfs\n");
    static auto* real = Real<int(int)>("syncfs");
    return real(fd);
}

extern "C" void sync() {
    Log("sync\n");
    static auto* real = Real<void()>("sync");
    real();
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (Set("SHIM_NO_PROC") && UnderProcFds(from)) return Refuse(ENOENT);
    Log("linkat\n");
    static auto* real = Real<int(int, const char*, int, const char*, int)>("linkat");
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int rename(const char* from, const char* to) {
    Log("rename\n");
    static auto* real = Real<int(const char*, const char*)>("rename");
    return real(from, to);
}
