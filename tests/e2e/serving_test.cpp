// The program served as docs/serving.md tells: OpenSSH's sshd with the
// documented block, and a telnet daemon started per connection with the
// documented login, both on 127.0.0.1 with the test's own keys and
// configuration; the applicants are real clients (ssh -tt, telnet) on
// pseudo-terminals read through libvterm. A whole application over each,
// the client's environment reaching the program, clients that go away,
// the idle limit, and fifty applicants at once, ten of them under one
// acronym.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/app_run_support.h"
#include "tests/support/servers.h"

namespace {

using namespace e2e;
using namespace app_run;

constexpr char Programmer = 'p';
// Every server, client and program of a test ends within this.
constexpr Milliseconds EndWithin{15000};
// A login and the first screen, on a machine busy with other tests.
constexpr Milliseconds LoginTimeout{60000};
// Logins and first screens of many sessions at once, sanitized, on two cores.
constexpr Milliseconds CrowdTimeout{120000};

// The title after the login, and after a key the menu.
void WaitForLogin(AppRun& run) {
    ASSERT_TRUE(run.S().WaitForText(TitleColumn, TitleRow, TitleText, LoginTimeout)) << run.S().Dump();
}
void LogInToMenu(AppRun& run) {
    ASSERT_NO_FATAL_FAILURE(WaitForLogin(run));
    ASSERT_TRUE(run.S().Send(" "));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
}

std::string Serving() { return servers::ReadText(fs::path(SOURCE_DIR) / "docs" / "serving.md"); }

// The documented folder made in the scratch folder, for this user and group.
void MakeApplicationsFolder(const fs::path& folder) {
    std::string command =
        servers::LineStartingWith(servers::FencedBlockWith(Serving(), "sh", "install -d "), "install -d ");
    command = servers::ReplaceAll(command, servers::DocFolder, folder.string());
    command = servers::ReplaceAll(command, std::string(" -o ") + servers::DocAccount + " ", " -o " + servers::UserName() + " ");
    command = servers::ReplaceAll(command, std::string(" -g ") + servers::DocStaffGroup + " ",
                                  " -g " + servers::GroupName() + " ");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    struct stat status {};
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 02350u) << "the folder's mode";
}

// The staff's view of the folder: its group may list it, which the test's
// user (the account itself) may not, unless it is root.
std::vector<std::string> StaffListing(const fs::path& folder) {
    fs::permissions(folder, fs::perms::owner_read, fs::perm_options::add);
    std::vector<std::string> names = FolderEntries(folder);
    fs::permissions(folder, fs::perms::owner_read, fs::perm_options::remove);
    return names;
}

servers::CommandResult Appread(const std::vector<std::string>& arguments, const fs::path& scratch) {
    std::vector<std::string> argv = {APPREAD_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return servers::RunCommand(argv, scratch);
}

// The staff's documented commands on the folder, in the scratch folder:
// the check passes, and the JSON holds the one application.
void ExpectStaffReads(const fs::path& folder, const std::string& handle) {
    fs::path scratch = folder.parent_path();
    std::string commands = servers::FencedBlockWith(Serving(), "sh", "appread --check");
    commands = servers::ReplaceAll(commands, servers::DocFolder, folder.string());
    commands = servers::ReplaceAll(commands, "appread ", std::string(APPREAD_PATH) + " ");
    fs::permissions(folder, fs::perms::owner_read, fs::perm_options::add);
    std::string script = "set -e\ncd '" + scratch.string() + "'\n" + commands;
    int status = std::system(script.c_str());
    fs::permissions(folder, fs::perms::owner_read, fs::perm_options::remove);
    EXPECT_EQ(status, 0) << commands;
    std::string json = servers::ReadText(scratch / "applications.json");
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1) << json;
    EXPECT_NE(json.find("\"position\":\"programmer\",\"handle\":\"" + handle + "\""), std::string::npos) << json;
}

// The client's environment: TERM always, LANG and COLORTERM as given, none
// of the test's own locale.
struct ClientEnvironment {
    std::string Term = "xterm-256color";
    std::string Lang = "C.UTF-8";
    std::string ColorTerm;  // empty: unset
};

class SshServing : public ::testing::Test {
protected:
    // Root's sshd runs in mounts of its own where the machine lacks its
    // privilege-separation folder; a machine that allows no such mounts
    // cannot run it untouched.
    void SetUp() override {
        if (geteuid() != 0 || fs::exists("/run/sshd")) return;
        servers::CommandResult own = servers::RunCommand({"unshare", "--mount", "true"}, scratch_.Path());
        if (own.Status != 0) GTEST_SKIP() << "sshd as root needs mounts of its own here: " << own.Output;
    }

    // The server with the documented block, changed by changes.
    void StartServer(std::vector<std::pair<std::string, std::string>> changes = {}) {
        applications_ = scratch_.Path() / "applications";
        ASSERT_NO_FATAL_FAILURE(MakeApplicationsFolder(applications_));
        servers::SshSetup setup{scratch_.Path(), applications_, APPGEN_PATH, std::move(changes)};
        ASSERT_TRUE(server_.Start(Serving(), setup)) << server_.Problem();
    }

    std::unique_ptr<AppRun> Applicant(const ClientEnvironment& environment = {}) {
        SessionOptions options = ProgramOptions(servers::SshPath, server_.ClientArguments());
        options.Unset = {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG", "COLORTERM"};
        options.Environment = {{"TERM", environment.Term}, {"LANG", environment.Lang}};
        if (!environment.ColorTerm.empty()) options.Environment.emplace_back("COLORTERM", environment.ColorTerm);
        return std::make_unique<AppRun>(options);
    }

    std::vector<pid_t> ProgramsRunning() const { return servers::RunningBelow(server_.Pid(), APPGEN_PATH); }

    // Every program the server ran has ended, within the bound.
    void ExpectNoProgramLeft() {
        auto deadline = std::chrono::steady_clock::now() + EndWithin;
        while (!ProgramsRunning().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(Milliseconds{50});
        EXPECT_EQ(ProgramsRunning(), std::vector<pid_t>{}) << "a program outlived its session";
    }

    // One whole application in the session: handle, F10, acronym, Q.
    void Apply(AppRun& run, const std::string& handle, const std::string& acronym) {
        ASSERT_NO_FATAL_FAILURE(LogInToMenu(run));
        ASSERT_NO_FATAL_FAILURE(ToAcronym(run, handle));
        ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym(acronym));
        ASSERT_NO_FATAL_FAILURE(run.Quit());
    }
    void ToAcronym(AppRun& run, const std::string& handle) {
        ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
        ASSERT_TRUE(run.S().Send(handle));
        ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, handle)) << run.S().Dump();
        ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    }

    ScratchFolder scratch_;
    fs::path applications_;
    servers::SshServer server_;  // after the scratch folder: ended before it goes
};

TEST_F(SshServing, OneSessionCompletesAnApplicationThatAppreadReads) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    std::unique_ptr<AppRun> run = Applicant();
    ASSERT_NO_FATAL_FAILURE(Apply(*run, "Over SSH", "SSH"));
    run->ExpectNoSanitizerReport();

    EXPECT_EQ(StaffListing(applications_), std::vector<std::string>{"ORZACODE.SSH"});
    // The folder's group, and a mode that lets the group read it.
    struct stat folder {}, file {};
    ASSERT_EQ(stat(applications_.c_str(), &folder), 0);
    ASSERT_EQ(stat((applications_ / "ORZACODE.SSH").c_str(), &file), 0);
    EXPECT_EQ(file.st_gid, folder.st_gid);
    EXPECT_NE(file.st_mode & S_IRGRP, 0u);
    ExpectStaffReads(applications_, "Over SSH");
    ExpectNoProgramLeft();
}

// sshd checks the documented block as the test gives it, and with the
// empty-password lines in its Match block.
TEST_F(SshServing, SshdAcceptsTheBlockAndTheEmptyPasswordWay) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    EXPECT_EQ(server_.CheckConfiguration(""), "");
    EXPECT_EQ(server_.CheckConfiguration(servers::FencedBlock(Serving(), "sshd_config", 1)), "");
    // The check is no formality: a line of the block out of place fails it.
    EXPECT_NE(server_.CheckConfiguration("    Port 22\n"), "");
}

// Whatever the client asks to run, the account runs the program.
TEST_F(SshServing, ACommandAskedForRunsTheProgramInstead) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    SessionOptions options = ProgramOptions(servers::SshPath, server_.ClientArguments());
    options.Arguments.push_back("cat /etc/passwd");
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(WaitForLogin(run));
    EXPECT_FALSE(run.S().ScreenContains("root:")) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(" "));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

// The account's documented shell runs the program whatever a login asks
// it to run (su, a console's login, sshd's -c with the forced command).
TEST(AccountShell, RunsTheProgramWhateverItIsAsked) {
    ScratchFolder scratch;
    fs::path applications = scratch.Path() / "applications";
    fs::create_directory(applications);
    fs::path shell = servers::WriteDocumentedShell(Serving(), scratch.Path(), APPGEN_PATH, applications);
    AppRun run(ProgramOptions("/bin/sh", {shell.string(), "-c", "echo asked-for"}));
    ASSERT_NO_FATAL_FAILURE(WaitForLogin(run));
    EXPECT_FALSE(run.S().ScreenContains("asked-for")) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(" "));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

// No way through the account to anywhere else: a forwarding is refused
// (one from the server's side, which the server answers at once).
TEST_F(SshServing, AForwardingIsRefused) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    std::vector<std::string> argv = {servers::SshPath, "-F", server_.ClientConfigPath().string(), "-N",
                                     "-o", "ExitOnForwardFailure=yes", "-R",
                                     std::to_string(servers::FreePort()) + ":127.0.0.1:" + std::to_string(server_.Port()),
                                     servers::SshHost};
    servers::CommandResult forwarded = servers::RunCommand(argv, scratch_.Path(), EndWithin);
    EXPECT_NE(forwarded.Status, -1) << "the forwarding client was let in and stayed";
    EXPECT_NE(forwarded.Status, 0);
    EXPECT_NE(forwarded.Output.find("forwarding"), std::string::npos) << forwarded.Output;
}

// TERM, LANG and COLORTERM go from the client to the program and choose
// its characters and colours: COLORTERM through the documented command's
// option, since the client's configuration sends only what Debian's does.
struct EnvironmentCase {
    const char* Name;
    ClientEnvironment Environment;
    bool Utf8, TrueColour;
};
void PrintTo(const EnvironmentCase& c, std::ostream* out) { *out << c.Name; }

class SshEnvironment : public SshServing, public ::testing::WithParamInterface<EnvironmentCase> {};

TEST_P(SshEnvironment, ChoosesTheCharactersAndColours) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    std::unique_ptr<AppRun> run = Applicant(GetParam().Environment);
    ASSERT_NO_FATAL_FAILURE(WaitForLogin(*run));
    const std::string& output = run->S().Output();
    bool lineDrawing = output.find("\x1b(0") != std::string::npos;
    bool utf8 = output.find("\xe2\x96") != std::string::npos;  // the block and shade characters
    EXPECT_EQ(utf8, GetParam().Utf8);
    EXPECT_EQ(lineDrawing, !GetParam().Utf8);
    EXPECT_EQ(run->S().CellAt(TitleColumn, TitleRow).DirectForeground, GetParam().TrueColour) << run->S().Dump();
    ASSERT_TRUE(run->S().Send(" "));
    ASSERT_NO_FATAL_FAILURE(run->WaitForMenu());
    ASSERT_NO_FATAL_FAILURE(run->Quit());
}

INSTANTIATE_TEST_SUITE_P(
    Clients, SshEnvironment,
    ::testing::Values(EnvironmentCase{"Utf8AndTrueColour", {"xterm-256color", "C.UTF-8", "truecolor"}, true, true},
                      EnvironmentCase{"Utf8AndSixteenColours", {"xterm-256color", "C.UTF-8", ""}, true, false},
                      EnvironmentCase{"AsciiLocale", {"xterm-256color", "C", "24bit"}, false, true}),
    [](const ::testing::TestParamInfo<EnvironmentCase>& info) { return std::string(info.param.Name); });

// A TERM that names no terminal reaches the program too: it refuses to
// start, and the client ends with its status.
TEST_F(SshServing, ADumbTermReachesTheProgramWhichRefusesIt) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    std::unique_ptr<AppRun> run = Applicant({"dumb", "C.UTF-8", ""});
    std::optional<ExitStatus> status = run->S().WaitForExit(LoginTimeout);
    ASSERT_TRUE(status.has_value()) << run->S().Dump();
    EXPECT_EQ(*status, ExitedWith(1)) << Describe(*status);
    EXPECT_TRUE(run->S().ScreenContains("appgen: ")) << run->S().Dump();
}

// The client goes away (killed, as when its window is closed) at each
// stage: the program goes with it, and nothing is written.
enum class Stage { Title, Menu, Form, Acronym };
constexpr const char* StageNames[] = {"AtTheTitle", "AtTheMenu", "InTheForm", "AtTheAcronym"};
void PrintTo(Stage stage, std::ostream* out) { *out << StageNames[static_cast<int>(stage)]; }

class ClientGoesAway : public SshServing, public ::testing::WithParamInterface<Stage> {};

TEST_P(ClientGoesAway, LeavesNoProgramAndNoFile) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    std::unique_ptr<AppRun> run = Applicant();
    ASSERT_NO_FATAL_FAILURE(WaitForLogin(*run));
    if (GetParam() != Stage::Title) {
        ASSERT_TRUE(run->S().Send(" "));
        ASSERT_NO_FATAL_FAILURE(run->WaitForMenu());
    }
    if (GetParam() == Stage::Form) {
        ASSERT_NO_FATAL_FAILURE(run->OpenForm(Programmer));
        ASSERT_TRUE(run->S().Send("Half done"));
        ASSERT_TRUE(run->S().WaitForText(FirstFieldColumn, FirstLabelRow, "Half done")) << run->S().Dump();
    }
    if (GetParam() == Stage::Acronym) {
        ASSERT_NO_FATAL_FAILURE(ToAcronym(*run, "Half done"));
        ASSERT_NO_FATAL_FAILURE(run->TypeAcronym("HAL"));
    }
    std::vector<pid_t> programs = ProgramsRunning();
    ASSERT_EQ(programs.size(), 1u) << "the session's program is not where the test looks";
    // exec: no shell between the server and the program, to stay behind.
    EXPECT_EQ(servers::ExecutableOf(servers::ParentsOfAll()[programs[0]]), servers::SshdPath);
    run->S().SendSignal(SIGKILL);
    ASSERT_TRUE(run->S().WaitForExit(EndWithin).has_value());
    ExpectNoProgramLeft();
    EXPECT_EQ(StaffListing(applications_), std::vector<std::string>{});
}

std::string StageName(const ::testing::TestParamInfo<Stage>& info) {
    return StageNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Stages, ClientGoesAway,
                         ::testing::Values(Stage::Title, Stage::Menu, Stage::Form, Stage::Acronym), StageName);

// The documented limit, made a second for the test: the idle session ends
// with status 0, which the client passes on, and writes nothing.
TEST_F(SshServing, AnIdleSessionEnds) {
    ASSERT_NO_FATAL_FAILURE(StartServer({{"--idle-timeout=600", "--idle-timeout=1"}}));
    std::unique_ptr<AppRun> run = Applicant();
    ASSERT_NO_FATAL_FAILURE(LogInToMenu(*run));
    ASSERT_NO_FATAL_FAILURE(run->OpenForm(Programmer));
    std::optional<ExitStatus> status = run->S().WaitForExit(EndWithin);
    ASSERT_TRUE(status.has_value()) << "the idle session goes on\n" << run->S().Dump();
    EXPECT_EQ(*status, ExitedWith(0)) << Describe(*status);
    EXPECT_TRUE(run->S().ScreenContains("appgen: ended after 1 second without a key")) << run->S().Dump();
    EXPECT_EQ(run->S().TerminalGivenBack(), "") << run->S().Dump();
    ExpectNoProgramLeft();
    EXPECT_EQ(StaffListing(applications_), std::vector<std::string>{});
}

// --- Many at once ----------------------------------------------------------

constexpr int Crowd = 50;  // at most 99
constexpr int SameAcronym = 10;  // the first ten all type it
constexpr const char* SharedAcronym = "DUP";

// Two digits: the crowd is fewer than a hundred.
std::string TwoDigits(int applicant) { return std::string(1, char('0' + applicant / 10)) + char('0' + applicant % 10); }
std::string HandleOf(int applicant) { return "Applicant " + TwoDigits(applicant); }
// The acronym chosen first by the others, and on a second try by those
// whose first was taken.
std::string OwnAcronym(int applicant) { return "A" + TwoDigits(applicant); }
std::string SecondAcronym(int applicant) { return "D" + TwoDigits(applicant); }

class ManyAtOnce : public SshServing {
protected:
    // count applicants logged in at once, each at its acronym question
    // with its handle typed in the form.
    void CrowdToAcronyms(int count) {
        for (int i = 0; i < count; ++i) crowd_.push_back(Applicant());
        for (int i = 0; i < count; ++i) {
            AppRun& run = *crowd_[static_cast<std::size_t>(i)];
            ASSERT_TRUE(run.S().WaitForText(TitleColumn, TitleRow, TitleText, CrowdTimeout))
                << "applicant " << i << "\n" << run.S().Dump();
        }
        EXPECT_EQ(ProgramsRunning().size(), static_cast<std::size_t>(count)) << "not all at once";
        for (int i = 0; i < count; ++i) {
            AppRun& run = *crowd_[static_cast<std::size_t>(i)];
            ASSERT_TRUE(run.S().Send(" "));
            ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
            ASSERT_NO_FATAL_FAILURE(ToAcronym(run, HandleOf(i)));
        }
    }
    // The first ten type the one acronym, and all press Enter at once.
    void SameAcronymAtOnce() {
        for (int i = 0; i < SameAcronym; ++i) ASSERT_NO_FATAL_FAILURE(crowd_[static_cast<std::size_t>(i)]->TypeAcronym(SharedAcronym));
        for (int i = 0; i < SameAcronym; ++i) ASSERT_TRUE(crowd_[static_cast<std::size_t>(i)]->S().Send(keys::Enter));
    }
    void AllQuit() {
        for (auto& run : crowd_) ASSERT_NO_FATAL_FAILURE(run->Quit());
    }
    std::string HandleInFile(const std::string& name) {
        return ApplicationInFile(FileBytes(applications_ / name)).Handle.Str();
    }

    std::vector<std::unique_ptr<AppRun>> crowd_;  // ended before the server
};

// With --no-replace every one of the fifty applications is kept: of the ten
// under one acronym, one wins it and nine are told and choose again.
TEST_F(ManyAtOnce, FiftyApplicationsAllKeptTenOfThemUnderOneAcronym) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    fs::permissions(applications_, fs::perms::owner_read, fs::perm_options::add);  // so the test can watch
    ASSERT_NO_FATAL_FAILURE(CrowdToAcronyms(Crowd));
    ASSERT_NO_FATAL_FAILURE(SameAcronymAtOnce());
    int winner = -1;
    for (int i = 0; i < SameAcronym; ++i) {
        AppRun& run = *crowd_[static_cast<std::size_t>(i)];
        ASSERT_TRUE(run.S().WaitUntil([&] {
            return run.S().RowText(1) == "-- Your Choice :" || run.S().RowText(1) == "ORZACODE.DUP is taken - press a key";
        })) << run.S().Dump();
        if (run.S().RowText(1) == "-- Your Choice :") {
            EXPECT_EQ(winner, -1) << "two applicants both won the name";
            winner = i;
            continue;
        }
        ASSERT_TRUE(run.S().Send(" "));
        ASSERT_NO_FATAL_FAILURE(run.WaitForAcronymQuestion());
        ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym(SecondAcronym(i)));
    }
    ASSERT_NE(winner, -1) << "nobody got the name";
    for (int i = SameAcronym; i < Crowd; ++i)
        ASSERT_NO_FATAL_FAILURE(crowd_[static_cast<std::size_t>(i)]->AnswerAcronym(OwnAcronym(i)));
    ASSERT_NO_FATAL_FAILURE(AllQuit());

    std::vector<std::string> expected;
    for (int i = 0; i < Crowd; ++i)
        expected.push_back("ORZACODE." + (i == winner ? std::string(SharedAcronym) : i < SameAcronym ? SecondAcronym(i) : OwnAcronym(i)));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StaffListing(applications_), expected) << "an application lost, or a temporary file left";
    for (int i = 0; i < Crowd; ++i) {
        std::string name = "ORZACODE." + (i == winner ? std::string(SharedAcronym) : i < SameAcronym ? SecondAcronym(i) : OwnAcronym(i));
        EXPECT_EQ(HandleInFile(name), HandleOf(i)) << name;
    }
    EXPECT_EQ(FolderProblems(applications_), "");
    servers::CommandResult check = Appread({"--check", applications_.string()}, scratch_.Path());
    EXPECT_EQ(check.Status, 0) << check.Output;
    ExpectNoProgramLeft();
}

// Without it the program's own rule holds: each application under the
// name replaces the one before, and only the last of the ten stands.
TEST_F(ManyAtOnce, WithoutNoReplaceTheLastOfTenUnderOneAcronymStands) {
    ASSERT_NO_FATAL_FAILURE(StartServer({{"--no-replace ", ""}}));
    fs::permissions(applications_, fs::perms::owner_read, fs::perm_options::add);
    ASSERT_NO_FATAL_FAILURE(CrowdToAcronyms(SameAcronym));
    for (int i = 0; i < SameAcronym; ++i) {
        ASSERT_NO_FATAL_FAILURE(crowd_[static_cast<std::size_t>(i)]->AnswerAcronym(SharedAcronym));
        EXPECT_EQ(HandleInFile("ORZACODE.DUP"), HandleOf(i)) << "the latest application does not stand";
    }
    ASSERT_NO_FATAL_FAILURE(AllQuit());
    EXPECT_EQ(StaffListing(applications_), std::vector<std::string>{"ORZACODE.DUP"})
        << "nine of the ten applications are lost, as the program has always done";
    EXPECT_EQ(HandleInFile("ORZACODE.DUP"), HandleOf(SameAcronym - 1));
    ExpectNoProgramLeft();
}

// --- Telnet ----------------------------------------------------------------------

constexpr const char* TelnetPath = "/usr/bin/telnet";
constexpr const char* SocatPath = "/usr/bin/socat";

// The documented telnet service: the unit's command (telnetd with the
// login in place of /bin/login) started for each connection by socat,
// which stands in for systemd's socket with Accept=yes; the login is the
// documented script, dropping to this user.
class TelnetServing : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "the documented login drops to the account with setpriv, which needs root";
        applications_ = scratch_.Path() / "applications";
        ASSERT_NO_FATAL_FAILURE(MakeApplicationsFolder(applications_));
        std::string serving = Serving();
        fs::path shell = servers::WriteDocumentedShell(serving, scratch_.Path(), APPGEN_PATH, applications_);
        std::string login = servers::FencedBlockWith(serving, "sh", "setpriv ");
        login = servers::ReplaceAll(login, servers::DocShell, shell.string());
        login = servers::ReplaceAll(login, std::string("=") + servers::DocAccount + " ", "=" + servers::UserName() + " ");
        fs::path loginPath = scratch_.Path() / "orza-telnet-login";
        servers::WriteText(loginPath, login, fs::perms(0755));
        std::string unit = servers::FencedBlock(serving, "ini", 1);
        std::size_t start = unit.find("ExecStart=-");
        ASSERT_NE(start, std::string::npos) << unit;
        std::string command = unit.substr(start + 11, unit.find('\n', start) - start - 11);
        command = servers::ReplaceAll(command, servers::DocTelnetLogin, loginPath.string());
        fs::path service = scratch_.Path() / "orza-telnet-service";
        servers::WriteText(service, "#!/bin/sh\nexec " + command + "\n", fs::perms(0755));
        port_ = servers::FreePort();
        ASSERT_TRUE(server_.Start({SocatPath, "TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr,fork",
                                   "EXEC:" + service.string() + ",nofork"},
                                  scratch_.Path() / "socat.log"));
        ASSERT_TRUE(servers::WaitForListener(port_, Milliseconds{10000})) << servers::ReadText(scratch_.Path() / "socat.log");
    }

    ScratchFolder scratch_;
    fs::path applications_;
    int port_ = 0;
    servers::ServerProcess server_;
};

// The two documented units, as systemd itself reads them, where it is
// installed: the socket that starts the service for each connection, and
// the service whose command the test above runs.
TEST(TelnetUnits, AreValidSystemdUnits) {
    constexpr const char* Analyze = "/usr/bin/systemd-analyze";
    if (!fs::exists(Analyze)) GTEST_SKIP() << "systemd-analyze is not installed";
    ScratchFolder scratch;
    std::vector<std::string> argv = {Analyze, "verify", "--man=no"};
    for (int n = 0; n < 2; ++n) {
        std::string unit = servers::FencedBlock(Serving(), "ini", n);
        std::string first = unit.substr(0, unit.find('\n'));
        ASSERT_EQ(first.rfind("# /etc/systemd/system/", 0), 0u) << unit;
        fs::path path = scratch.Path() / fs::path(first.substr(2)).filename();
        servers::WriteText(path, servers::ReplaceAll(unit, servers::DocTelnetLogin, "/bin/true"));
        argv.push_back(path.string());
    }
    servers::CommandResult verified = servers::RunCommand(argv, scratch.Path());
    EXPECT_EQ(verified.Status, 0) << verified.Output;
    EXPECT_EQ(verified.Output, "");
}

// Telnet brings the terminal's type and no locale: the documented login's
// own gives the client UTF-8, not ASCII stand-ins.
TEST_F(TelnetServing, OneSessionCompletesAnApplication) {
    SessionOptions options = ProgramOptions(TelnetPath, {"127.0.0.1", std::to_string(port_)});
    options.Unset = {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG"};
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(WaitForLogin(run));
    EXPECT_NE(run.S().Output().find("\xe2\x96"), std::string::npos) << "no block or shade in UTF-8\n" << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(LogInToMenu(run));
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().Send("Over telnet"));
    ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Over telnet")) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("TEL"));
    ASSERT_TRUE(run.S().Send("q"));
    ASSERT_TRUE(run.S().WaitForText(ClosingColumn, ClosingRow, ClosingText)) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(" "));
    // The program's end closes the connection, and the client ends.
    std::optional<ExitStatus> status = run.S().WaitForExit(EndWithin);
    ASSERT_TRUE(status.has_value()) << run.S().Dump();
    EXPECT_EQ(StaffListing(applications_), std::vector<std::string>{"ORZACODE.TEL"});
    ExpectStaffReads(applications_, "Over telnet");
    EXPECT_EQ(servers::RunningBelow(server_.Pid(), APPGEN_PATH), std::vector<pid_t>{});
}

}  // namespace
