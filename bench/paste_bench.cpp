// Measures how soon the program answers a key after a flood of input: it
// is led to the programmer form, a paste of N characters is sent into the
// first field (bracketed, or raw as a terminal without bracketed paste
// sends it), then F10, and the time from the paste's last byte written to
// the acronym question on screen is taken.
//
//   paste_bench [--chars N] [--raw] [--again] [--limit SECONDS] PROGRAM
//
// With --again, F10 is pressed once more each second until it is answered,
// as a user would when a key seems lost.
//
// Prints one line, tab-separated: figure, value, unit (-1: no answer
// within the limit).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/pty_child.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int QuietMs = 300;
constexpr const char* F10 = "\x1b[21~";
constexpr const char* AcronymQuestion = "acrynym";  // part of the question's text

struct Child {
    pid_t Pid = -1;
    int Master = -1;
    std::string Output;
};

Child Spawn(const char* program) {
    char* argv[] = {const_cast<char*>(program), nullptr};
    Child child;
    child.Pid = SpawnOnPty(argv, child.Master);
    return child;
}

bool ReadSome(Child& child, int waitMs) {
    pollfd fd{child.Master, POLLIN, 0};
    if (poll(&fd, 1, waitMs) <= 0) return false;
    char buffer[65536];
    ssize_t n = read(child.Master, buffer, sizeof buffer);
    if (n <= 0) return false;
    AnswerDeviceAttributes(child.Master, buffer, static_cast<std::size_t>(n));
    child.Output.append(buffer, static_cast<std::size_t>(n));
    return true;
}

void ReadUntilQuiet(Child& child) {
    while (ReadSome(child, QuietMs)) {
    }
}

// Writes everything, reading the program's output meanwhile so that it
// never blocks on a full terminal.
bool SendAll(Child& child, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd fd{child.Master, POLLIN | POLLOUT, 0};
        if (poll(&fd, 1, 10000) <= 0) return false;
        if (fd.revents & POLLIN) ReadSome(child, 0);
        if (fd.revents & POLLOUT) {
            // A little at a time, so that a full terminal never blocks the
            // write while the program waits for its output to be read.
            constexpr std::size_t Chunk = 256;
            ssize_t n = write(child.Master, bytes.data() + sent, std::min(Chunk, bytes.size() - sent));
            if (n < 0) return false;
            sent += static_cast<std::size_t>(n);
        }
    }
    return true;
}

// Letters, digits, blanks and punctuation in turn: some for every picture.
std::string PasteText(std::size_t chars) {
    const std::string pattern = "Slowpoke 1234-5.6e7, ab:cd; ?!";
    std::string text;
    while (text.size() < chars) text += pattern;
    text.resize(chars);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t chars = 5000;
    bool raw = false;
    bool again = false;
    int limitSeconds = 900;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--chars") == 0 && i + 1 < argc) chars = std::strtoul(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--raw") == 0) raw = true;
        else if (std::strcmp(argv[i], "--again") == 0) again = true;
        else if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc) limitSeconds = std::atoi(argv[++i]);
        else break;
    }
    if (i + 1 != argc) {
        std::fprintf(stderr, "usage: paste_bench [--chars N] [--raw] [--again] [--limit SECONDS] PROGRAM\n");
        return 2;
    }
    Child child = Spawn(argv[i]);
    if (child.Pid < 0) return 1;
    ReadUntilQuiet(child);
    for (const char* step : {"x", "p", "x"}) {
        SendAll(child, step);
        ReadUntilQuiet(child);
    }
    std::string text = PasteText(chars);
    std::string paste = raw ? text : "\x1b[200~" + text + "\x1b[201~";
    bool sent = SendAll(child, paste);
    auto end = Clock::now();
    child.Output.clear();
    sent = sent && SendAll(child, F10);
    double ms = -1;
    auto limit = end + std::chrono::seconds(limitSeconds);
    auto pressed = Clock::now();
    while (sent && Clock::now() < limit) {
        ReadSome(child, 100);
        if (again && Clock::now() - pressed > std::chrono::seconds(1)) {
            sent = SendAll(child, F10);
            pressed = Clock::now();
        }
        if (child.Output.find(AcronymQuestion) != std::string::npos) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - end).count();
            break;
        }
    }
    std::printf("paste, %zu chars %s: F10 answered\t%.1f\tms\n", chars, raw ? "raw" : "bracketed", ms);
    kill(child.Pid, SIGKILL);
    int status = 0;
    waitpid(child.Pid, &status, 0);
    return ms < 0 ? 1 : 0;
}
