// Many applicants at once over SSH: OpenSSH's sshd started with the block
// of docs/serving.md on 127.0.0.1 (tests/support/servers.h), N clients
// (ssh -tt) on pseudo-terminals of their own, each screen read through
// libvterm. Every session logs in, waits at the menu until all N are there,
// then fills in one whole application under an acronym of its own and
// quits. Prints, one a line as "figure<TAB>value<TAB>unit": sessions
// completed, files kept, the first screen's median and 95th percentile
// (from the client's start to the title on its screen), the program's and
// the server's memory per session (proportional set size, all N at the
// menu) and processor time per application.
//
//   serve_bench --sessions N --appgen PATH --appread PATH --serving docs/serving.md
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/pty_child.h"
#include "tests/support/servers.h"

namespace {

using servers::Clock;
using servers::Milliseconds;
namespace fs = std::filesystem;

// Logins under way at once, within the documented MaxStartups.
constexpr int MostLoginsAtOnce = 40;
// Applies to each step afresh, since MoveTo restarts StepSince: a run of several steps may last
// far longer than 120 s as long as no single step does.
constexpr Milliseconds StepTimeout{120000};

// The road of one application, each step: what the screen shows before
// the keys are sent.
enum class Step { Title, Menu, AllAtMenu, Requirements, Form, Handle, Acronym, Written, Closing, Ended };

// Pid and Master are -1 both before Start and after Finish, which is how the loop in main tells a
// live session from one not yet begun or already over. Term outlives Finish and is freed only when
// main gathers the results. The address must stay fixed once Start has run, because libvterm keeps
// a pointer to the session.
struct Session {
    pid_t Pid = -1;
    int Master = -1;
    VTerm* Term = nullptr;
    Step At = Step::Title;
    Clock::time_point Started, StepSince;
    // Stays negative if the title never shows, and such a session is left out of the percentiles.
    double FirstScreenMs = -1;
    bool Failed = false;
    std::string Handle, Acronym;
};

// libvterm calls this from within vterm_input_write when the program's output asks the terminal
// something, so the reply goes out while Pump runs and Master is still open.
void AnswerTerminal(const char* bytes, size_t length, void* user) {
    auto* session = static_cast<Session*>(user);
    [[maybe_unused]] ssize_t n = write(session->Master, bytes, length);
}

// count cells of a row from column (both from 1), trailing blanks kept.
std::string TextAt(const Session& s, int column, int row, int count) {
    VTermScreen* screen = vterm_obtain_screen(s.Term);
    std::string text;
    for (int i = 0; i < count; ++i) {
        VTermScreenCell cell;
        VTermPos pos{row - 1, column - 1 + i};
        // A position outside the 80 x 25 screen has no cell, so the text comes back shorter than
        // count and a comparison in Shows fails.
        if (!vterm_screen_get_cell(screen, pos, &cell)) break;
        uint32_t ch = cell.chars[0];
        // A cell never written holds 0 and reads as a blank. Anything beyond ASCII becomes '?', so
        // texts looked for on the screen have to be plain ASCII.
        text += ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?';
    }
    return text;
}

bool Shows(const Session& s, int column, int row, const std::string& text) {
    return TextAt(s, column, row, static_cast<int>(text.size())) == text;
}

bool RowBlank(const Session& s, int row) {
    std::string text = TextAt(s, 1, row, 80);
    return text.find_first_not_of(' ') == std::string::npos;
}

void Send(Session& s, const std::string& keys) {
    [[maybe_unused]] ssize_t n = write(s.Master, keys.data(), keys.size());
}

// Restarting StepSince here is what gives the new step its own full timeout, so At should not be
// set without it.
void MoveTo(Session& s, Step step) {
    s.At = step;
    s.StepSince = Clock::now();
}

// One look at the screen: the keys of the step, when it shows.
void Advance(Session& s, bool allAtMenu) {
    // Takes at most one step per call and sends keys only once the screen shows the program is
    // ready for them, so none are typed ahead. A screen that doesn't match yet changes nothing,
    // and the next pass of the loop in main looks again.
    switch (s.At) {
    case Step::Title:
        if (!Shows(s, 28, 20, "Application Generator  v1.0")) return;
        s.FirstScreenMs = std::chrono::duration<double, std::milli>(Clock::now() - s.Started).count();
        Send(s, " ");
        return MoveTo(s, Step::Menu);
    case Step::Menu:
        if (Shows(s, 1, 1, "-- Your Choice : ")) MoveTo(s, Step::AllAtMenu);
        return;
    // The one step that waits on the other sessions and not on its own screen, so it must be tried
    // again even when this terminal has sent nothing new.
    case Step::AllAtMenu:
        if (!allAtMenu) return;
        Send(s, "p");
        return MoveTo(s, Step::Requirements);
    case Step::Requirements:
        // The menu's prompt stood on row 1, so a blank row 1 tells that the menu has gone.
        if (!RowBlank(s, 1)) return;
        Send(s, " ");
        return MoveTo(s, Step::Form);
    case Step::Form:
        if (!Shows(s, 5, 6, "HANDLE:")) return;
        Send(s, s.Handle);
        return MoveTo(s, Step::Handle);
    case Step::Handle:
        // Waits until the whole handle is echoed in its field, so that F10 can't overtake the
        // typing.
        if (!Shows(s, 13, 6, s.Handle)) return;
        Send(s, "\x1b[21~");  // F10
        return MoveTo(s, Step::Acronym);
    case Step::Acronym:
        if (!Shows(s, 1, 1, "Which is your handles")) return;
        Send(s, s.Acronym + "\r");
        return MoveTo(s, Step::Written);
    case Step::Written:
        // The same prompt as in step Menu: its return shows that the acronym was taken and the
        // program is back at the menu.
        if (!Shows(s, 1, 1, "-- Your Choice : ")) return;
        Send(s, "q");
        return MoveTo(s, Step::Closing);
    case Step::Closing:
        if (!Shows(s, 24, 7, "Now, all you must do is simply")) return;
        Send(s, " ");
        return MoveTo(s, Step::Ended);
    case Step::Ended: return;
    }
}

// The clock starts before the fork, so the first-screen time includes starting ssh, connecting and
// logging in. The argv pointers borrow the strings of client, which must live until the call
// returns; the child has its own copy of them after the fork.
void Start(Session& s, const std::vector<std::string>& client) {
    std::vector<char*> argv;
    for (const std::string& word : client) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    s.Started = Clock::now();
    s.StepSince = s.Started;
    s.Pid = SpawnOnPty(argv.data(), s.Master);
    s.Term = vterm_new(BenchRows, BenchColumns);
    vterm_set_utf8(s.Term, 1);
    vterm_output_set_callback(s.Term, AnswerTerminal, &s);
    vterm_screen_reset(vterm_obtain_screen(s.Term), 1);
}

// Reads what the session's terminal has; false at its end.
bool Pump(Session& s) {
    char buffer[16384];
    // Called only after poll has reported the descriptor, so the read doesn't hold up the other
    // sessions. On Linux a pseudo-terminal whose other side has closed gives an error and not 0,
    // hence both count as the end.
    ssize_t n = read(s.Master, buffer, sizeof buffer);
    if (n <= 0) return false;
    vterm_input_write(s.Term, buffer, static_cast<size_t>(n));
    return true;
}

void Finish(Session& s) {
    // Closing the master hangs up the client's terminal, which prompts a client still running to
    // leave. One that hasn't gone after 5 s is killed and then reaped. Resetting both fields takes
    // the session out of polling and out of the login count.
    if (s.Master >= 0) close(s.Master);
    s.Master = -1;
    if (s.Pid > 0 && servers::WaitForChild(s.Pid, Milliseconds{5000}) < 0) {
        kill(s.Pid, SIGKILL);
        waitpid(s.Pid, nullptr, 0);
    }
    s.Pid = -1;
}

// A process's proportional set size in kB, and its processor time in
// nanoseconds (the scheduler's own count, finer than the clock ticks of
// stat), as /proc tells now.
struct Usage {
    long PssKb = 0;
    long long CpuNs = 0;
};

Usage UsageOf(pid_t pid) {
    Usage usage;
    std::string path = "/proc/" + std::to_string(pid);
    std::string rollup = servers::ReadProcFile(path + "/smaps_rollup");
    // The leading newline and the colon keep this from matching longer names such as SwapPss or
    // Pss_Anon. The 5 added below is the length of the searched text, and atol skips the blanks
    // before the number.
    std::size_t at = rollup.find("\nPss:");
    if (at != std::string::npos) usage.PssKb = std::atol(rollup.c_str() + at + 5);
    // The first number in schedstat is the time spent running; atoll stops at the blank after it.
    usage.CpuNs = std::atoll(servers::ReadProcFile(path + "/schedstat").c_str());
    return usage;
}

// The last processor time seen of each program and server process: taken
// while they run, since their times go when they end.
struct Watch {
    // Keyed by process id, and each look overwrites the last. The counts are cumulative, so a
    // process seen at 3 ms and then at 5 ms adds 5 to the total, not 8.
    std::map<pid_t, long long> ProgramNs, ServerNs;
    void Look(pid_t server, const std::string& program) {
        for (pid_t pid : servers::DescendantsOf(server)) {
            std::string exe = servers::ExecutableOf(pid);
            if (exe == program) ProgramNs[pid] = UsageOf(pid).CpuNs;
            else if (exe == servers::SshdPath) ServerNs[pid] = UsageOf(pid).CpuNs;
        }
    }
};

// Takes a copy because it sorts. Picks the nearest rank without interpolating: for 50 values and
// 0.95, 0.95 * 49 + 0.5 = 47.05 gives index 47, the 48th smallest. An empty list gives 0.
double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// S and two base-36 digits: 0 gives S00, and 49 gives S1D (49 / 36 = 1, remainder 13 = D).
// Distinct for up to 1296 sessions, after which the names repeat.
std::string AcronymOf(int index) {
    const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text = "S";
    text += digits[(index / 36) % 36];
    text += digits[index % 36];
    return text;
}

struct Arguments {
    int Sessions = 50;
    std::string Appgen, Appread, Serving;
};

// Arguments come in pairs of name and value. The path of appgen is made canonical since it is
// later compared as text with the executables of running processes; a path that doesn't exist
// makes fs::canonical throw. A session count that isn't a number reads as 0 and is refused.
bool ReadArguments(int argc, char** argv, Arguments& arguments) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i], value = argv[i + 1];
        if (name == "--sessions") arguments.Sessions = std::atoi(value.c_str());
        else if (name == "--appgen") arguments.Appgen = fs::canonical(value).string();
        else if (name == "--appread") arguments.Appread = value;
        else if (name == "--serving") arguments.Serving = value;
        else return false;
    }
    return arguments.Sessions > 0 && !arguments.Appgen.empty() && !arguments.Appread.empty() &&
           !arguments.Serving.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!ReadArguments(argc, argv, arguments)) {
        std::fprintf(stderr, "usage: serve_bench --sessions N --appgen PATH --appread PATH --serving FILE\n");
        return 2;
    }
    // A write to a closed pipe or socket then returns an error instead of ending the whole
    // benchmark.
    signal(SIGPIPE, SIG_IGN);
    // The clients inherit this environment. LC_ALL would override LANG, so it is removed, and the
    // UTF-8 locale matches the mode set on each libvterm terminal.
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("COLORTERM");

    char pattern[] = "/tmp/appgen-serve-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    fs::path scratch = pattern;
    fs::path applications = scratch / "applications";
    fs::create_directory(applications);
    int status = 1;
    {
        servers::SshServer server;
        servers::SshSetup setup{scratch, applications, arguments.Appgen, {}};
        if (!server.Start(servers::ReadText(arguments.Serving), setup)) {
            std::fprintf(stderr, "serve_bench: %s\n", server.Problem().c_str());
            fs::remove_all(scratch);
            return 1;
        }
        std::vector<std::string> client = {servers::SshPath};
        for (const std::string& word : server.ClientArguments()) client.push_back(word);

        // Held by pointer so that each session keeps its address, which libvterm's callback and
        // the owners list both rely on.
        std::vector<std::unique_ptr<Session>> sessions;
        for (int i = 0; i < arguments.Sessions; ++i) {
            auto session = std::make_unique<Session>();
            char handle[32];
            std::snprintf(handle, sizeof handle, "Applicant %d", i);
            session->Handle = handle;
            session->Acronym = AcronymOf(i);
            sessions.push_back(std::move(session));
        }
        Watch watch;
        long programPssKb = 0, serverPssKb = 0;
        int programsAtOnce = 0;
        bool measuredAtMenu = false;
        int started = 0;
        auto lastLook = Clock::now();
        // One thread drives every session. Each pass counts where they stand, starts more clients,
        // measures memory once, waits for output, then reads and advances each session. Memory is
        // measured before any Advance is told that all are at the menu, so no session has left it
        // by then.
        for (;;) {
            int loggingIn = 0, atMenu = 0, running = 0;
            for (auto& s : sessions) {
                // Counts clients started but not yet at the title; Pid leaves out those not begun
                // and those finished. With 50 sessions the first pass starts 40, and the other 10
                // follow as titles appear.
                if (s->Pid > 0 && s->At == Step::Title) ++loggingIn;
                // A session that failed waits for nothing: the others go on.
                atMenu += s->Failed || s->At >= Step::AllAtMenu;
            }
            while (started < arguments.Sessions && loggingIn < MostLoginsAtOnce) {
                Start(*sessions[static_cast<std::size_t>(started++)], client);
                ++loggingIn;
            }
            bool allAtMenu = atMenu == arguments.Sessions;
            if (allAtMenu && !measuredAtMenu) {
                measuredAtMenu = true;
                for (pid_t pid : servers::DescendantsOf(server.Pid())) {
                    std::string exe = servers::ExecutableOf(pid);
                    if (exe == arguments.Appgen) {
                        // Proportional set size splits shared pages among the processes that map
                        // them, so adding it up over the sessions doesn't count those pages
                        // repeatedly.
                        programPssKb += UsageOf(pid).PssKb;
                        ++programsAtOnce;
                    } else if (exe == servers::SshdPath) serverPssKb += UsageOf(pid).PssKb;
                }
            }
            std::vector<pollfd> fds;
            std::vector<Session*> owners;
            for (auto& s : sessions) {
                if (s->Master < 0) continue;
                fds.push_back({s->Master, POLLIN, 0});
                owners.push_back(s.get());
                ++running;
            }
            if (running == 0 && started == arguments.Sessions) break;
            // The 100 ms limit keeps timeouts and the processor-time looks going while all
            // terminals are silent.
            poll(fds.data(), fds.size(), 100);
            for (std::size_t i = 0; i < fds.size(); ++i) {
                Session& s = *owners[i];
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    if (!Pump(s)) {
                        // The end of output is expected only after the closing screen's key was
                        // sent; at an earlier step it means the session broke off.
                        if (s.At != Step::Ended) s.Failed = true;
                        Finish(s);
                        continue;
                    }
                }
                Advance(s, allAtMenu);
                // Waiting at the menu for the others has no limit of its own, as its length
                // depends on them. Step Ended does have one: a client that never exits counts as
                // failed.
                if (s.At != Step::AllAtMenu && Clock::now() - s.StepSince > StepTimeout) {
                    s.Failed = true;
                    Finish(s);
                }
            }
            if (Clock::now() - lastLook > Milliseconds{200}) {
                watch.Look(server.Pid(), arguments.Appgen);
                lastLook = Clock::now();
            }
        }
        server.Stop();

        int completed = 0;
        std::vector<double> firstScreens;
        for (auto& s : sessions) {
            completed += s->At == Step::Ended && !s->Failed;
            if (s->FirstScreenMs >= 0) firstScreens.push_back(s->FirstScreenMs);
            if (s->Term) vterm_free(s->Term);
        }
        int kept = static_cast<int>(std::distance(fs::directory_iterator(applications), fs::directory_iterator{}));
        servers::CommandResult check = servers::RunCommand({arguments.Appread, "--check", applications.string()}, scratch);
        long long programNs = 0, serverNs = 0;
        for (const auto& [pid, ns] : watch.ProgramNs) programNs += ns;
        for (const auto& [pid, ns] : watch.ServerNs) serverNs += ns;
        double n = arguments.Sessions;
        std::printf("sessions\t%d\t\n", arguments.Sessions);
        std::printf("programs running at once\t%d\t\n", programsAtOnce);
        std::printf("completed\t%d\t\n", completed);
        std::printf("files kept (appread --check %s)\t%d\t\n", check.Status == 0 ? "sound" : "FAILED", kept);
        std::printf("first screen, median\t%.0f\tms\n", Percentile(firstScreens, 0.5));
        std::printf("first screen, 95th percentile\t%.0f\tms\n", Percentile(firstScreens, 0.95));
        // Both memory sums are divided by the programs found at the menu, not by the sessions
        // asked for; at least 1 avoids dividing by zero when none was found.
        double atOnce = std::max(programsAtOnce, 1);
        std::printf("program memory per session (PSS)\t%.2f\tMB\n", programPssKb / 1024.0 / atOnce);
        std::printf("sshd memory per session (PSS)\t%.2f\tMB\n", serverPssKb / 1024.0 / atOnce);
        // Divided by all sessions asked for, failed ones included: 2,000,000,000 ns over 50
        // sessions prints 40.0 ms.
        std::printf("program processor time per application\t%.1f\tms\n", static_cast<double>(programNs) / 1e6 / n);
        std::printf("sshd processor time per application\t%.1f\tms\n", static_cast<double>(serverNs) / 1e6 / n);
        // Success needs every session completed, one directory entry per session and a passing
        // check, so a script can rely on the exit status alone.
        status = completed == arguments.Sessions && kept == arguments.Sessions && check.Status == 0 ? 0 : 1;
    }
    fs::remove_all(scratch);
    return status;
}
