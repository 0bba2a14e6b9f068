// A library the end-to-end tests preload into the program to stand in front
// of a few system calls: it can make the terminal refuse raw mode.
//
//   SHIM_REFUSE_RAW_MODE=1   tcsetattr of a mode without ICANON fails (EIO)
//   SHIM_REFUSE_FCHMOD=1     every fchmod fails (EPERM)
#include <dlfcn.h>
#include <sys/stat.h>
#include <termios.h>

#include <cerrno>
#include <cstdlib>

namespace {

template <typename Function>
Function* Real(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int tcsetattr(int fd, int actions, const termios* mode) {
    if (std::getenv("SHIM_REFUSE_RAW_MODE") && mode && !(mode->c_lflag & ICANON)) {
        errno = EIO;
        return -1;
    }
    static auto* real = Real<int(int, int, const termios*)>("tcsetattr");
    return real(fd, actions, mode);
}

extern "C" int fchmod(int fd, mode_t mode) {
    if (std::getenv("SHIM_REFUSE_FCHMOD")) {
        errno = EPERM;
        return -1;
    }
    static auto* real = Real<int(int, mode_t)>("fchmod");
    return real(fd, mode);
}
