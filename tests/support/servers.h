// Real servers for the tests and the benchmark of serving: OpenSSH's sshd
// and a telnet daemon, each started on 127.0.0.1 and a free port with its
// own configuration, host key and authorized key in a scratch folder, never
// the system's; ended with every process they started. The configuration
// comes from docs/serving.md itself, its account, paths and program
// replaced by the test's own.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace servers {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

// What docs/serving.md names, and what the tests put in its place.
inline constexpr const char* DocAccount = "apply";
inline constexpr const char* DocStaffGroup = "orza";
inline constexpr const char* DocProgram = "/usr/bin/appgen";
inline constexpr const char* DocFolder = "/srv/orza/applications";
inline constexpr const char* DocKeys = "/etc/ssh/orza-applicants.keys";
inline constexpr const char* DocTelnetLogin = "/usr/local/sbin/orza-telnet-login";
inline constexpr const char* DocShell = "/usr/local/sbin/orza-shell";
inline constexpr const char* DocPrivateKey = "orza-applicant";
inline constexpr const char* SshdPath = "/usr/sbin/sshd";
inline constexpr const char* SshPath = "/usr/bin/ssh";
// The host name that the client's own configuration gives the server.
inline constexpr const char* SshHost = "appgen-test";

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const fs::path& path, const std::string& text, fs::perms mode = fs::perms(0644)) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    fs::permissions(path, mode);
}

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The lines of the n-th (from 0) block of the markdown fenced as ```tag.
inline std::string FencedBlock(const std::string& markdown, const std::string& tag, int n = 0) {
    std::istringstream in(markdown);
    std::string line, block;
    bool inside = false;
    int seen = 0;
    while (std::getline(in, line)) {
        if (!inside && line == "```" + tag) {
            inside = seen++ == n;
            if (!inside) continue;
            block.clear();
            continue;
        }
        if (inside && line == "```") return block;
        if (inside) block += line + "\n";
    }
    throw std::runtime_error("no block ```" + tag + " number " + std::to_string(n));
}

// The first block fenced as ```tag that holds needle.
inline std::string FencedBlockWith(const std::string& markdown, const std::string& tag, const std::string& needle) {
    for (int n = 0;; ++n) {
        std::string block = FencedBlock(markdown, tag, n);  // throws after the last
        if (block.find(needle) != std::string::npos) return block;
    }
}

// The line of text that starts with start, without its line end.
inline std::string LineStartingWith(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0) return line;
    throw std::runtime_error("no line starting " + start + " in:\n" + text);
}

inline std::string UserName() {
    passwd* entry = getpwuid(geteuid());
    if (!entry) throw std::runtime_error("this user has no name");
    return entry->pw_name;
}

inline std::string GroupName() {
    group* entry = getgrgid(getegid());
    if (!entry) throw std::runtime_error("this group has no name");
    return entry->gr_name;
}

// A port on 127.0.0.1 that nothing listened on a moment ago.
inline int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no free port");
    close(fd);
    return ntohs(address.sin_port);
}

// True once something accepts connections on the port, within the timeout.
inline bool WaitForListener(int port, Milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (connected) return true;
        std::this_thread::sleep_for(Milliseconds{20});
    }
    return false;
}

// Starts argv with standard output and error into the log; -1 on failure.
inline pid_t Spawn(const std::vector<std::string>& argv, const fs::path& log) {
    std::vector<char*> pointers;
    for (const std::string& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int error = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Waits at most timeout for the child; its wait status, or -1 if it goes on.
inline int WaitForChild(pid_t pid, Milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        if (Clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(Milliseconds{10});
    }
}

// A command run to its end (killed after the timeout): its exit status (-1
// when it did not exit) and what it wrote.
struct CommandResult {
    int Status = -1;
    std::string Output;
};

inline CommandResult RunCommand(const std::vector<std::string>& argv, const fs::path& scratch,
                                Milliseconds timeout = Milliseconds{20000}) {
    fs::path log = scratch / "command.log";
    fs::remove(log);
    CommandResult result;
    pid_t pid = Spawn(argv, log);
    if (pid < 0) return result;
    int status = WaitForChild(pid, timeout);
    if (status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    } else if (WIFEXITED(status)) {
        result.Status = WEXITSTATUS(status);
    }
    result.Output = ReadText(log);
    return result;
}

// A file of /proc, which may vanish while it is read: empty then.
inline std::string ReadProcFile(const fs::path& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// The parent of each process now running.
inline std::map<pid_t, pid_t> ParentsOfAll() {
    std::map<pid_t, pid_t> parents;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = ReadProcFile(entry.path() / "stat");
        std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state;
        pid_t parent;
        if (rest >> state >> parent) parents[std::stoi(name)] = parent;
    }
    return parents;
}

// Every process below pid, children first in the order found.
inline std::vector<pid_t> DescendantsOf(pid_t pid) {
    std::map<pid_t, pid_t> parents = ParentsOfAll();
    std::vector<pid_t> found;
    std::set<pid_t> below = {pid};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [child, parent] : parents) {
            if (below.count(parent) && !below.count(child)) {
                below.insert(child);
                found.push_back(child);
                grew = true;
            }
        }
    }
    return found;
}

inline std::string ExecutableOf(pid_t pid) {
    std::error_code error;
    fs::path target = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return error ? "" : target.string();
}

// The processes below pid that run the program at path.
inline std::vector<pid_t> RunningBelow(pid_t pid, const std::string& path) {
    std::vector<pid_t> found;
    std::string real = fs::weakly_canonical(path).string();
    for (pid_t child : DescendantsOf(pid))
        if (ExecutableOf(child) == real) found.push_back(child);
    return found;
}

// A server started by the test: ended, with every process below it, when
// it goes out of scope, whatever the test did meanwhile.
class ServerProcess {
public:
    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess() { Stop(); }

    bool Start(const std::vector<std::string>& argv, const fs::path& log) {
        pid_ = Spawn(argv, log);
        return pid_ > 0;
    }
    pid_t Pid() const { return pid_; }
    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

    void Stop() {
        if (pid_ <= 0) return;
        // The sessions first, from the top, so that none is left behind
        // when the listener has gone; then the listener.
        for (int round = 0; round < 3; ++round) {
            std::vector<pid_t> below = DescendantsOf(pid_);
            if (below.empty()) break;
            for (pid_t child : below) kill(child, SIGKILL);
            std::this_thread::sleep_for(Milliseconds{20});
        }
        kill(pid_, SIGTERM);
        if (WaitForChild(pid_, Milliseconds{3000}) < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// --- SSH -----------------------------------------------------------------------

using TextChanges = std::vector<std::pair<std::string, std::string>>;

// The documented shell of the applicants' account, written into scratch
// with the test's program and folder, and changes (to change one option)
// made: its path.
inline fs::path WriteDocumentedShell(const std::string& serving, const fs::path& scratch, const std::string& program,
                                     const fs::path& applications, const TextChanges& changes = {}) {
    std::string shell = FencedBlockWith(serving, "sh", std::string("exec ") + DocProgram);
    for (const auto& [from, to] : changes) shell = ReplaceAll(shell, from, to);
    shell = ReplaceAll(shell, DocProgram, program);
    shell = ReplaceAll(shell, DocFolder, applications.string());
    fs::path path = scratch / "orza-shell";
    WriteText(path, shell, fs::perms(0755));
    return path;
}

// What the test's sshd is made of, in its scratch folder.
struct SshSetup {
    fs::path Scratch;         // keys, configurations, logs, the account's shell
    fs::path Applications;    // the folder that the program writes into
    std::string Program;      // the appgen to run
    // Replaces text of the documented shell (to change one option), or none.
    TextChanges Changes;
};

inline void MakeKey(const fs::path& path, const fs::path& scratch) {
    CommandResult made = RunCommand({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "appgen-test", "-f",
                                     path.string()},
                                    scratch);
    if (made.Status != 0) throw std::runtime_error("ssh-keygen failed: " + made.Output);
}

// The documented sshd block with the test's account, shell and keys in
// place of the documented ones.
inline std::string DocumentedSshdBlock(const std::string& serving, const SshSetup& setup) {
    std::string block = FencedBlock(serving, "sshd_config");
    block = ReplaceAll(block, std::string("Match User ") + DocAccount, "Match User " + UserName());
    block = ReplaceAll(block, DocShell, (setup.Scratch / "orza-shell").string());
    block = ReplaceAll(block, DocKeys, (setup.Scratch / "authorized_keys").string());
    return block;
}

class SshServer {
public:
    // Keys, configurations and the server on a free port; false (with the
    // reason in Problem) when it does not start.
    bool Start(const std::string& serving, const SshSetup& setup) {
        setup_ = setup;
        const fs::path& dir = setup.Scratch;
        WriteDocumentedShell(serving, dir, setup.Program, setup.Applications, setup.Changes);
        MakeKey(dir / "host_key", dir);
        if (!MakeDocumentedKeys(serving)) return false;
        documentedOptions_ = DocumentedClientOptions(serving);
        for (int attempt = 0; attempt < 3; ++attempt) {
            port_ = FreePort();
            WriteText(dir / "sshd_config", ServerConfig(serving));
            WriteText(dir / "ssh_config", ClientConfig());
            WriteText(dir / "known_hosts", "[127.0.0.1]:" + std::to_string(port_) + " " +
                                               ReadText(dir / "host_key.pub"));
            if (!server_.Start(LaunchCommand(), dir / "sshd.log")) break;
            if (WaitForListener(port_, Milliseconds{10000})) return true;
            server_.Stop();  // the port was taken meanwhile, or the server refused its start
        }
        problem_ = "sshd did not start: " + ReadText(dir / "sshd.log");
        return false;
    }
    void Stop() { server_.Stop(); }

    // sshd's own check of the configuration, with more lines at its end:
    // empty when it passes, else what sshd said.
    std::string CheckConfiguration(const std::string& more) {
        fs::path config = setup_.Scratch / "sshd_config";
        std::string started = ReadText(config);
        WriteText(config, started + more);
        CommandResult checked = RunCommand(LaunchCommand("-t"), setup_.Scratch);
        WriteText(config, started);
        return checked.Status == 0 ? "" : "sshd -t: " + checked.Output;
    }

    const std::string& Problem() const { return problem_; }
    pid_t Pid() const { return server_.Pid(); }
    int Port() const { return port_; }
    fs::path ClientConfigPath() const { return setup_.Scratch / "ssh_config"; }
    // The client's command line for one applicant's session: the
    // documented options, and the test's configuration for the rest.
    std::vector<std::string> ClientArguments() const {
        std::vector<std::string> arguments = {"-F", ClientConfigPath().string(), "-tt"};
        arguments.insert(arguments.end(), documentedOptions_.begin(), documentedOptions_.end());
        arguments.push_back(SshHost);
        return arguments;
    }

private:
    // The documented key pair, made in the scratch folder, its public half
    // the server's authorized key.
    bool MakeDocumentedKeys(const std::string& serving) {
        std::string commands = FencedBlockWith(serving, "sh", "ssh-keygen");
        commands = ReplaceAll(commands, DocKeys, (setup_.Scratch / "authorized_keys").string());
        CommandResult made = RunCommand({"sh", "-ec", "cd \"$0\"\n" + commands, setup_.Scratch.string()}, setup_.Scratch);
        if (made.Status != 0) problem_ = "the documented key commands failed: " + made.Output;
        return made.Status == 0;
    }
    // The -o options of the documented command with which an applicant connects.
    static std::vector<std::string> DocumentedClientOptions(const std::string& serving) {
        std::istringstream words(LineStartingWith(FencedBlockWith(serving, "sh", "ssh -t "), "ssh -t "));
        std::vector<std::string> options;
        for (std::string word; words >> word;) {
            if (word != "-o") continue;
            options.push_back(word);
            if (words >> word) options.push_back(word);
        }
        return options;
    }

    std::string ServerConfig(const std::string& serving) const {
        const fs::path& dir = setup_.Scratch;
        return "# The test's own server: this port and address only, its own host key,\n"
               "# keys only, no PAM (no system account is asked of it).\n"
               "Port " + std::to_string(port_) + "\n"
               "ListenAddress 127.0.0.1\n"
               "HostKey " + (dir / "host_key").string() + "\n"
               "PidFile none\n"
               "UsePAM no\n"
               "StrictModes no\n"
               "LogLevel ERROR\n"
               "AuthorizedKeysFile none\n"
               "PasswordAuthentication no\n"
               "KbdInteractiveAuthentication no\n"
               "# From docs/serving.md:\n" +
               DocumentedSshdBlock(serving, setup_);
    }
    std::string ClientConfig() const {
        const fs::path& dir = setup_.Scratch;
        return std::string("Host ") + SshHost + "\n"
               "    HostName 127.0.0.1\n"
               "    Port " + std::to_string(port_) + "\n"
               "    User " + UserName() + "\n"
               "    IdentityFile " + (dir / DocPrivateKey).string() + "\n"
               "    IdentitiesOnly yes\n"
               "    UserKnownHostsFile " + (dir / "known_hosts").string() + "\n"
               "    GlobalKnownHostsFile /dev/null\n"
               "    StrictHostKeyChecking yes\n"
               "    BatchMode yes\n"
               "    LogLevel ERROR\n"
               "    ConnectTimeout 20\n"
               "    # What Debian's own /etc/ssh/ssh_config sends:\n"
               "    SendEnv LANG LC_*\n";
    }
    // sshd as root wants its empty privilege-separation folder, which only
    // the system's own service makes: where it is missing, the server runs
    // in mounts of its own with an empty /run of its own, so that the
    // machine's folders stay untouched. A plain user's sshd needs none.
    // The same for sshd's check of the file (-t).
    std::vector<std::string> LaunchCommand(const std::string& mode = "-D -e") const {
        std::string config = (setup_.Scratch / "sshd_config").string();
        std::string command = std::string(SshdPath) + " " + mode + " -f \"$0\"";
        if (geteuid() != 0 || fs::exists("/run/sshd")) return {"sh", "-c", "exec " + command, config};
        return {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                "mount -t tmpfs -o mode=0755 tmpfs /run && mkdir -m 0755 /run/sshd && exec " + command, config};
    }

    SshSetup setup_;
    std::vector<std::string> documentedOptions_;
    ServerProcess server_;
    int port_ = 0;
    std::string problem_;
};

}  // namespace servers
