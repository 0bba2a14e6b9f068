// Measures the program as a terminal sees it: bytes sent for full screens and
// for one typed key, processor time while idle, and the time from a key
// written into the pseudo-terminal until the frame that shows it arrives.
//
//   terminal_bench PATH-TO-PROGRAM [KEYS-TO-A-FORM]
//
// Prints one line per figure: "name value unit".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/pty_child.h"
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
    pid_t Pid = -1;
    int Master = -1;
};

Child Spawn(const char* program) {
    char* argv[] = {const_cast<char*>(program), nullptr};
    Child child;
    child.Pid = SpawnOnPty(argv, child.Master);
    return child;
}

// Reads until the program has been quiet for quietMs; returns the bytes.
std::string ReadUntilQuiet(const Child& child, int quietMs) {
    std::string out;
    char buffer[65536];
    for (;;) {
        pollfd fd{child.Master, POLLIN, 0};
        if (poll(&fd, 1, quietMs) <= 0) return out;
        ssize_t n = read(child.Master, buffer, sizeof buffer);
        if (n <= 0) return out;
        AnswerDeviceAttributes(child.Master, buffer, static_cast<std::size_t>(n));
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

void Send(const Child& child, const std::string& keys) {
    [[maybe_unused]] ssize_t n = write(child.Master, keys.data(), keys.size());
}

double ProcessorSeconds(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    char text[2048] = {};
    std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // The fields after the command name, which sits in parentheses.
    const char* rest = std::strrchr(text, ')');
    if (!rest) return -1;
    unsigned long utime = 0, stime = 0;
    std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Microseconds from writing one key to the first output it causes.
double KeyLatencyMicroseconds(const Child& child, const std::string& key) {
    auto start = Clock::now();
    Send(child, key);
    pollfd fd{child.Master, POLLIN, 0};
    if (poll(&fd, 1, 2000) <= 0) return -1;
    auto end = Clock::now();
    ReadUntilQuiet(child, 50);
    return std::chrono::duration<double, std::micro>(end - start).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Print(const char* name, double value, const char* unit) { std::printf("%-28s %12.1f %s\n", name, value, unit); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: terminal_bench PROGRAM [KEYS-TO-A-FORM]\n");
        return 2;
    }
    std::string toForm = argc > 2 ? argv[2] : "x" "p" "x";  // title, menu choice P, requirements
    Child child = Spawn(argv[1]);
    if (child.Pid < 0) return 1;

    auto started = Clock::now();
    pollfd first{child.Master, POLLIN, 0};
    poll(&first, 1, 5000);
    double startMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    std::string title = ReadUntilQuiet(child, 300);
    Print("start to first output", startMs, "ms");
    Print("full screen (title)", static_cast<double>(title.size()), "bytes");

    Send(child, toForm.substr(0, 1));
    Print("full screen (menu)", static_cast<double>(ReadUntilQuiet(child, 300).size()), "bytes");
    Send(child, toForm.substr(1));
    ReadUntilQuiet(child, 300);

    double before = ProcessorSeconds(child.Pid);
    sleep(3);
    double after = ProcessorSeconds(child.Pid);
    Print("processor time idle 3 s", (after - before) * 1000.0, "ms");

    Send(child, "a");
    Print("one typed key", static_cast<double>(ReadUntilQuiet(child, 200).size()), "bytes");

    std::vector<double> latencies;
    for (int i = 0; i < 20; ++i) latencies.push_back(KeyLatencyMicroseconds(child, i % 2 ? "\x7f" : "b"));
    Print("key to screen (median)", Median(latencies), "us");

    kill(child.Pid, SIGTERM);
    int status = 0;
    waitpid(child.Pid, &status, 0);
    return 0;
}
