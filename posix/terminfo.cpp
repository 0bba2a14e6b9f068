// The terminal database asked through the system's libtinfo, loaded in a
// child process: neither the library nor the entry it reads ever stays in
// the program's memory (together about half a megabyte, more than the rest
// of the program), and the program does not depend on the library to run.
#include "posix/terminfo.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace {

// The library as Debian ships it; where it is missing the database is
// taken as not knowing the terminal.
constexpr char TerminfoLibrary[] = "libtinfo.so.6";
// The child's answer is awaited no longer than this.
constexpr int AnswerWaitMs = 1000;
// What the child writes where the database does not know the name.
constexpr int NotKnown = -100;

using SetUpTerm = int (*)(const char*, int, int*);
using NumberOf = int (*)(const char*);

// In the child: the entry's colours, 0 where it has none, NotKnown where
// there is no entry or no library.
int ColoursFromTheLibrary(const char* term) {
    void* library = dlopen(TerminfoLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return NotKnown;
    auto setUp = reinterpret_cast<SetUpTerm>(dlsym(library, "setupterm"));
    auto number = reinterpret_cast<NumberOf>(dlsym(library, "tigetnum"));
    if (setUp == nullptr || number == nullptr) return NotKnown;
    // found is 1 where the entry was read.
    int found = 0;
    setUp(term, STDOUT_FILENO, &found);
    if (found != 1) return NotKnown;
    int colours = number("colors");
    // -1: the entry has no colours; -2 cannot be, "colors" being numeric.
    return colours > 0 ? colours : 0;
}

// A name that says its colours needs no look-up (the common case, kept
// free of the child's millisecond at start-up); 0 where it does not say.
int ColoursTheNameSays(std::string_view term) {
    constexpr int DirectColours = 1 << 24;
    struct Word {
        std::string_view Text;
        int Colours;
    };
    constexpr Word Words[] = {
        {"256color", 256}, {"truecolor", DirectColours}, {"direct", DirectColours}, {"16color", 16}, {"88color", 88}};
    for (const Word& word : Words)
        if (term.find(word.Text) != std::string_view::npos) return word.Colours;
    return 0;
}

bool ReadAnswer(int from, int& colours) {
    pollfd waiting{from, POLLIN, 0};
    int ready;
    do ready = poll(&waiting, 1, AnswerWaitMs);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    ssize_t got;
    do got = read(from, &colours, sizeof colours);
    while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof colours);
}

}  // namespace

std::optional<int> TerminfoColours(const char* term) {
    if (term == nullptr || *term == '\0') return std::nullopt;
    if (int said = ColoursTheNameSays(term); said > 0) return said;
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0) return std::nullopt;
    pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        int colours = ColoursFromTheLibrary(term);
        ssize_t written = write(answer[1], &colours, sizeof colours);
        _exit(written == static_cast<ssize_t>(sizeof colours) ? 0 : 1);
    }
    close(answer[1]);
    int colours = NotKnown;
    bool answered = child > 0 && ReadAnswer(answer[0], colours);
    close(answer[0]);
    if (child > 0) {
        if (!answered) kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (!answered || colours == NotKnown) return std::nullopt;
    return colours;
}
