// Measures any full-screen program as its terminal sees it, so that two
// programs doing the same job can be set side by side: the time from start
// to the first full screen, the bytes of its screens, of one typed key, the
// key-to-screen latency, processor time while idle and peak memory.
//
//   peer_bench [--runs N] [--step KEYS]... [--key KEY] [--undo KEY]
//              [--redraw-keys KEYS | --redraw-signal SIGNAL] [--dump PREFIX]
//              [--silent] [--first-screen-only] -- COMMAND [ARGUMENT...]
//
// Each run starts COMMAND afresh in an 80 x 25 pseudo-terminal with
// TERM=xterm-256color and reads its first screen. Each --step then sends its
// keys and reads the screen they bring (the steps lead to the screen where
// typing is measured: a form's first field). There KEY is typed once, then
// KEY and UNDO in turn for the latency. Where the program can be asked to
// draw its whole screen again (by keys, or a signal such as SIGWINCH), that
// is done once more there. The first run also sits idle for three seconds.
// Keys take C escapes: \e \r \n \t \\ \xHH. With --dump, the first run's
// output is also written to PREFIX.first, PREFIX.step1, ..., PREFIX.key and
// PREFIX.redraw, to see where the bytes go.
//
// --silent: the terminal answers no question (as a plain socket's pty, or
// many a bulletin-board terminal). --first-screen-only: each run ends at its
// first screen, and only the figures of that screen are printed.
//
// A screen is over when the program has been quiet for QuietMs. Prints one
// line per figure, tab-separated: figure, value, unit; each value is the
// median over the runs (and over the keys, for the latency).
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
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int QuietMs = 300;           // the end of a screen
constexpr int LatencyQuietMs = 50;     // the end of one key's answer
constexpr int FirstOutputWaitMs = 5000;
constexpr int KeyAnswerWaitMs = 2000;
constexpr int IdleSeconds = 3;
constexpr int LatencyKeysPerRun = 20;
constexpr int EndWaitMs = 2000;        // after SIGTERM, before SIGKILL

struct Options {
    int Runs = 10;
    std::vector<std::string> Steps;
    std::string Key = "a";
    std::string Undo = "\x7f";
    std::string RedrawKeys;
    int RedrawSignal = 0;    // 0: none
    std::string DumpPrefix;  // empty: no dump
    bool FirstScreenOnly = false;
    std::vector<char*> Command;  // null-terminated, for execvp
};

struct Child {
    pid_t Pid = -1;
    int Master = -1;
};

// The terminal answers the device-attributes question (not under --silent).
bool Answering = true;

// What one run saw.
struct Run {
    double FirstOutputMs = -1, FirstScreenMs = -1;
    std::size_t FirstScreenBytes = 0, LastScreenBytes = 0, KeyBytes = 0, RedrawBytes = 0;
    std::vector<double> LatenciesUs, AnswerBytes;  // of the keys in turn
    double IdleMs = -1, IdleWakeups = -1;
    long PeakKb = -1;
};

// --- Arguments --------------------------------------------------------------

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Unescape(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != '\\' || p[1] == '\0') {
            out += *p;
            continue;
        }
        char c = *++p;
        if (c == 'e') out += '\x1b';
        else if (c == 'r') out += '\r';
        else if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == 'x' && HexDigit(p[1]) >= 0 && HexDigit(p[2]) >= 0) {
            out += static_cast<char>(HexDigit(p[1]) * 16 + HexDigit(p[2]));
            p += 2;
        } else out += c;
    }
    return out;
}

[[noreturn]] void Usage();

// A signal by number or by one of the names that make a program redraw.
int SignalNumber(const char* name) {
    if (std::strcmp(name, "WINCH") == 0) return SIGWINCH;
    if (std::strcmp(name, "CONT") == 0) return SIGCONT;
    int number = std::atoi(name);
    if (number <= 0 || number >= NSIG) Usage();
    return number;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: peer_bench [--runs N] [--step KEYS]... [--key KEY] [--undo KEY]\n"
                 "                  [--redraw-keys KEYS | --redraw-signal SIGNAL] [--dump PREFIX]\n"
                 "                  [--silent] [--first-screen-only] -- COMMAND [ARGUMENT...]\n");
    std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        std::string name = argv[i];
        if (name == "--silent") {
            Answering = false;
            continue;
        }
        if (name == "--first-screen-only") {
            options.FirstScreenOnly = true;
            continue;
        }
        if (i + 1 >= argc) Usage();
        const char* value = argv[++i];
        if (name == "--runs") options.Runs = std::max(1, std::atoi(value));
        else if (name == "--step") options.Steps.push_back(Unescape(value));
        else if (name == "--key") options.Key = Unescape(value);
        else if (name == "--undo") options.Undo = Unescape(value);
        else if (name == "--redraw-keys") options.RedrawKeys = Unescape(value);
        else if (name == "--redraw-signal") options.RedrawSignal = SignalNumber(value);
        else if (name == "--dump") options.DumpPrefix = value;
        else Usage();
    }
    for (++i; i < argc; ++i) options.Command.push_back(argv[i]);
    if (options.Command.empty()) Usage();
    options.Command.push_back(nullptr);
    return options;
}

// --- The child on its pseudo-terminal ---------------------------------------

Child Spawn(const Options& options) {
    Child child;
    child.Pid = SpawnOnPty(options.Command.data(), child.Master);
    return child;
}

bool WaitReadable(const Child& child, int timeoutMs) {
    pollfd fd{child.Master, POLLIN, 0};
    return poll(&fd, 1, timeoutMs) > 0;
}

// Reads until the program has been quiet for quietMs; gives the bytes and,
// in lastByte, when the last of them came.
std::string ReadUntilQuiet(const Child& child, int quietMs, Clock::time_point* lastByte = nullptr) {
    std::string out;
    char buffer[65536];
    while (WaitReadable(child, quietMs)) {
        ssize_t n = read(child.Master, buffer, sizeof buffer);
        if (n <= 0) break;
        if (lastByte) *lastByte = Clock::now();
        if (Answering) {
            AnswerDeviceAttributes(child.Master, buffer, static_cast<std::size_t>(n));
            AnswerCursorPosition(child.Master, buffer, static_cast<std::size_t>(n));
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

void Send(const Child& child, const std::string& keys) {
    [[maybe_unused]] ssize_t n = write(child.Master, keys.data(), keys.size());
}

std::string ProcFile(pid_t pid, const char* name) {
    std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    std::string text;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// User plus system time so far.
double ProcessorMs(pid_t pid) {
    std::string stat = ProcFile(pid, "stat");
    // The fields after the command name, which sits in parentheses.
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return -1;
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                    &stime) != 2)
        return -1;
    return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A number field of /proc/PID/status, -1 when there is none.
long StatusField(pid_t pid, const char* field) {
    std::string status = ProcFile(pid, "status");
    std::string name = std::string("\n") + field + ":";
    std::size_t at = status.find(name);
    if (at == std::string::npos) return -1;
    return std::atol(status.c_str() + at + name.size());
}

// The resident set's high-water mark of the program itself (a child's
// ru_maxrss would also count the forked copy of this bench before exec).
long PeakKb(pid_t pid) { return StatusField(pid, "VmHWM"); }

// Times the program has been put to sleep and woken: finer than processor
// ticks at telling an idle wait from a poll loop.
double ContextSwitches(pid_t pid) {
    return static_cast<double>(StatusField(pid, "voluntary_ctxt_switches") +
                               StatusField(pid, "nonvoluntary_ctxt_switches"));
}

// Ends the child by SIGTERM (SIGKILL if it lingers) and reaps it.
void End(Child& child) {
    kill(child.Pid, SIGTERM);
    auto deadline = Clock::now() + std::chrono::milliseconds(EndWaitMs);
    int status = 0;
    while (waitpid(child.Pid, &status, WNOHANG) == 0) {
        // Whatever it says on leaving must not fill the terminal and block it.
        ReadUntilQuiet(child, 10);
        if (Clock::now() > deadline) {
            kill(child.Pid, SIGKILL);
            waitpid(child.Pid, &status, 0);
            break;
        }
    }
    close(child.Master);
}

// --- Figures ----------------------------------------------------------------

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Microseconds from writing one key to the first output it causes, and the
// bytes of that output.
void TimeKey(const Child& child, const std::string& key, Run& run) {
    auto start = Clock::now();
    Send(child, key);
    if (!WaitReadable(child, KeyAnswerWaitMs)) return;
    run.LatenciesUs.push_back(1000.0 * MillisecondsBetween(start, Clock::now()));
    run.AnswerBytes.push_back(static_cast<double>(ReadUntilQuiet(child, LatencyQuietMs).size()));
}

// Writes bytes to PREFIX.name when a dump was asked for (empty prefix: not).
void Dump(const std::string& prefix, const std::string& name, const std::string& bytes) {
    if (prefix.empty()) return;
    std::string path = prefix + "." + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string ReadFirstScreen(const Child& child, Clock::time_point started, Run& run) {
    if (!WaitReadable(child, FirstOutputWaitMs)) return {};
    run.FirstOutputMs = MillisecondsBetween(started, Clock::now());
    Clock::time_point lastByte = started;
    std::string screen = ReadUntilQuiet(child, QuietMs, &lastByte);
    run.FirstScreenBytes = screen.size();
    run.FirstScreenMs = MillisecondsBetween(started, lastByte);
    run.LastScreenBytes = run.FirstScreenBytes;
    return screen;
}

bool Redraws(const Options& options) { return !options.RedrawKeys.empty() || options.RedrawSignal != 0; }

// The bytes of the whole screen drawn again on request.
std::string AskForRedraw(const Child& child, const Options& options) {
    if (options.RedrawSignal != 0) kill(child.Pid, options.RedrawSignal);
    else Send(child, options.RedrawKeys);
    return ReadUntilQuiet(child, QuietMs);
}

// The first run also measures idle time and dumps what it read.
Run MeasureOnce(const Options& options, bool first) {
    std::string dump = first ? options.DumpPrefix : std::string();
    Run run;
    auto started = Clock::now();
    Child child = Spawn(options);
    if (child.Pid < 0) {
        std::perror("peer_bench: forkpty");
        std::exit(1);
    }
    Dump(dump, "first", ReadFirstScreen(child, started, run));
    if (options.FirstScreenOnly) {
        End(child);
        return run;
    }
    for (std::size_t i = 0; i < options.Steps.size(); ++i) {
        Send(child, options.Steps[i]);
        std::string screen = ReadUntilQuiet(child, QuietMs);
        run.LastScreenBytes = screen.size();
        Dump(dump, "step" + std::to_string(i + 1), screen);
    }
    if (first) {
        double before = ProcessorMs(child.Pid), switchesBefore = ContextSwitches(child.Pid);
        sleep(IdleSeconds);
        run.IdleMs = ProcessorMs(child.Pid) - before;
        run.IdleWakeups = ContextSwitches(child.Pid) - switchesBefore;
    }
    Send(child, options.Key);
    std::string answer = ReadUntilQuiet(child, QuietMs);
    run.KeyBytes = answer.size();
    Dump(dump, "key", answer);
    Send(child, options.Undo);
    ReadUntilQuiet(child, QuietMs);
    for (int i = 0; i < LatencyKeysPerRun; ++i) TimeKey(child, i % 2 ? options.Undo : options.Key, run);
    if (Redraws(options)) {
        std::string redraw = AskForRedraw(child, options);
        run.RedrawBytes = redraw.size();
        Dump(dump, "redraw", redraw);
    }
    run.PeakKb = PeakKb(child.Pid);
    End(child);
    return run;
}

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Over the runs, leaving out those where the figure could not be measured.
template <typename Figure>
double MedianOver(const std::vector<Run>& runs, Figure figure) {
    std::vector<double> values;
    for (const Run& run : runs) {
        double value = static_cast<double>(figure(run));
        if (value >= 0) values.push_back(value);
    }
    return Median(values);
}

// Counts are whole, times to a tenth; a figure that could not be measured
// (negative) shows as "-".
void Print(const char* figure, double value, const char* unit) {
    bool time = std::strcmp(unit, "ms") == 0 || std::strcmp(unit, "us") == 0;
    if (value < 0) std::printf("%s\t-\t%s\n", figure, unit);
    else std::printf("%s\t%.*f\t%s\n", figure, time ? 1 : 0, value, unit);
}

}  // namespace

int main(int argc, char** argv) {
    Options options = ParseOptions(argc, argv);
    std::vector<Run> runs;
    for (int i = 0; i < options.Runs; ++i) runs.push_back(MeasureOnce(options, i == 0));
    std::vector<double> latencies, answers;
    for (const Run& run : runs) {
        latencies.insert(latencies.end(), run.LatenciesUs.begin(), run.LatenciesUs.end());
        answers.insert(answers.end(), run.AnswerBytes.begin(), run.AnswerBytes.end());
    }
    auto bytes = [](std::size_t count) { return static_cast<double>(count); };

    Print("start to first output", MedianOver(runs, [](const Run& r) { return r.FirstOutputMs; }), "ms");
    Print("start to first full screen", MedianOver(runs, [](const Run& r) { return r.FirstScreenMs; }), "ms");
    Print("first full screen", MedianOver(runs, [&](const Run& r) { return bytes(r.FirstScreenBytes); }), "bytes");
    if (options.FirstScreenOnly) return 0;
    Print("full screen of the form", MedianOver(runs, [&](const Run& r) { return bytes(r.LastScreenBytes); }), "bytes");
    Print("full redraw on request",
          Redraws(options) ? MedianOver(runs, [&](const Run& r) { return bytes(r.RedrawBytes); }) : -1, "bytes");
    Print("one typed key, the first", MedianOver(runs, [&](const Run& r) { return bytes(r.KeyBytes); }), "bytes");
    Print("typed key or its undo, later", Median(answers), "bytes");
    Print("key to screen", Median(latencies), "us");
    Print("processor time idle 3 s", runs.front().IdleMs, "ms");
    Print("wakeups idle 3 s", runs.front().IdleWakeups, "times");
    Print("peak memory (VmHWM)", MedianOver(runs, [](const Run& r) { return r.PeakKb; }), "kB");
    return 0;
}
