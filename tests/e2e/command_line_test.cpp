// The command line of the whole program: --help and --version without a
// terminal, usage errors with exit status 2 before the terminal is touched,
// and -C putting the application file into another folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/app_run_support.h"

namespace {

using namespace e2e;
using namespace app_run;

constexpr const char* Hint = "Try 'appgen --help' for more information.\n";
constexpr const char* NobodyId = "65534";
constexpr const char* SetPriv = "/usr/bin/setpriv";

DetachedRun RunDetached(const fs::path& folder, std::vector<std::string> arguments) {
    SessionOptions options = ProgramIn(folder);
    options.Arguments = std::move(arguments);
    return RunWithoutTerminal(options);
}

TEST(CommandLine, HelpAndVersionNeedNoTerminal) {
    ScratchFolder folder;
    for (const char* option : {"--help", "-h"}) {
        DetachedRun run = RunDetached(folder.Path(), {option});
        ASSERT_TRUE(run.Status) << option << ": the program did not end";
        EXPECT_EQ(*run.Status, ExitedWith(0)) << option << ": " << Describe(*run.Status);
        EXPECT_EQ(run.Stdout.rfind("Usage: appgen [OPTION]...\n", 0), 0u) << run.Stdout;
        EXPECT_NE(run.Stdout.find("--directory=DIR"), std::string::npos) << run.Stdout;
        EXPECT_EQ(run.Stderr, "") << option;
    }
    for (const char* option : {"--version", "-V"}) {
        DetachedRun run = RunDetached(folder.Path(), {option});
        ASSERT_TRUE(run.Status) << option << ": the program did not end";
        EXPECT_EQ(*run.Status, ExitedWith(0)) << option << ": " << Describe(*run.Status);
        EXPECT_EQ(run.Stdout, std::string("appgen (Application Generator) ") + APPGEN_VERSION + "\n");
        EXPECT_EQ(run.Stderr, "") << option;
    }
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{});
}

struct UsageCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Stderr;  // "DIR" stands for the scratch folder
};
void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.Name; }

class UsageError : public ::testing::TestWithParam<UsageCase> {};

std::string WithFolder(std::string text, const fs::path& folder) {
    for (std::size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, folder.string());
    return text;
}

// Without a terminal, so that the error comes before the terminal is needed.
TEST_P(UsageError, IsOneLineOnStandardErrorAndExitStatusTwo) {
    ScratchFolder folder;
    std::ofstream(folder.Path() / "file") << "not a folder";
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().Arguments) arguments.push_back(WithFolder(argument, folder.Path()));
    DetachedRun run = RunDetached(folder.Path(), arguments);
    ASSERT_TRUE(run.Status) << "the program did not end";
    EXPECT_EQ(*run.Status, ExitedWith(2)) << Describe(*run.Status);
    EXPECT_EQ(run.Stderr, WithFolder(GetParam().Stderr, folder.Path()));
    EXPECT_EQ(run.Stdout, "");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"file"});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, UsageError,
    ::testing::Values(
        UsageCase{"UnknownOption", {"--colour"}, std::string("appgen: unknown option '--colour'\n") + Hint},
        UsageCase{"StrayArgument", {"ORZACODE.ABC"}, std::string("appgen: unexpected argument 'ORZACODE.ABC'\n") + Hint},
        UsageCase{"FolderMissing", {"-C"}, std::string("appgen: option '-C' needs an argument\n") + Hint},
        UsageCase{"NoSuchFolder", {"-C", "DIR/missing"}, "appgen: cannot write into 'DIR/missing': No such file or directory\n"},
        UsageCase{"NotAFolder", {"--directory=DIR/file"}, "appgen: cannot write into 'DIR/file': Not a directory\n"},
        UsageCase{"UnknownAdapter", {"--adapter=hercules"},
                  std::string("appgen: option '--adapter' takes vga, ega, cga, mono, ega43 or vga50, not 'hercules'\n") + Hint},
        UsageCase{"EmptyFolderName", {"--directory="}, "appgen: cannot write into '': No such file or directory\n"},
        // What the user wrote never acts on the terminal: its control
        // characters come as the code page's pictures (Esc an arrow, BEL a
        // bullet), a C1 control as "?", a byte that is not UTF-8 as U+FFFD.
        UsageCase{"ControlCharactersInAFolder", {"-C", "/x/\x1b[31mRED"},
                  "appgen: cannot write into '/x/\u2190[31mRED': No such file or directory\n"},
        UsageCase{"ControlCharactersInAnArgument", {"x\ay\xc2\x9bz\xff"},
                  std::string("appgen: unexpected argument 'x\u2022y?z\ufffd'\n") + Hint}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.Name; });

// On a terminal, a bad folder is refused before the screen is taken: the
// message is all the program writes, and the terminal is as it was.
TEST(CommandLine, AFolderThatCannotBeUsedLeavesTheTerminalUntouched) {
    ScratchFolder folder;
    SessionOptions options = ProgramIn(folder.Path());
    options.Arguments = {"-C", "missing"};
    TerminalSession session(options);
    ASSERT_EQ(session.WaitForExit(), ExitedWith(2)) << session.Dump();
    EXPECT_EQ(session.RowText(1), "appgen: cannot write into 'missing': No such file or directory") << session.Dump();
    EXPECT_EQ(session.Output().find('\x1b'), std::string::npos) << "the terminal was touched";
    EXPECT_EQ(session.TerminalGivenBack(), "");
}

TEST(CommandLine, AFolderOfAnotherUserIsRefusedBeforeTheScreen) {
    // Root may write anywhere: the program runs as nobody against root's folder.
    if (geteuid() != 0 || !fs::exists(SetPriv)) GTEST_SKIP() << "needs root and " << SetPriv;
    ScratchFolder folder;
    fs::create_directory(folder.Path() / "closed");
    fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    SessionOptions options = ProgramIn(folder.Path());
    options.Program = SetPriv;
    options.Arguments = {std::string("--reuid=") + NobodyId, std::string("--regid=") + NobodyId, "--clear-groups", "--",
                         APPGEN_PATH, "-C", "closed"};
    DetachedRun run = RunWithoutTerminal(options);
    ASSERT_TRUE(run.Status) << "the program did not end";
    EXPECT_EQ(*run.Status, ExitedWith(2)) << Describe(*run.Status);
    EXPECT_EQ(run.Stderr, "appgen: cannot write into 'closed': Permission denied\n");
}

// The whole road with -C: the application lands in the named folder (a
// relative one taken from the folder the program runs in) and nowhere else.
TEST(CommandLine, TheApplicationFileGoesIntoTheFolderOfDirectory) {
    ScratchFolder folder;
    fs::create_directory(folder.Path() / "out");
    SessionOptions options = ProgramIn(folder.Path());
    options.Arguments = {"--directory", "out"};
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('p'));
    ASSERT_TRUE(run.S().Send("Zed"));
    ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Zed")) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    // A "/" in the acronym still keeps the file in that folder.
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("A/B"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"out"});
    EXPECT_EQ(FolderEntries(folder.Path() / "out"), std::vector<std::string>{"ORZACODE.A_B"});
    EXPECT_EQ(FolderProblems(folder.Path() / "out"), "");
    std::string bytes = FileBytes(folder.Path() / "out" / "ORZACODE.A_B");
    ASSERT_EQ(bytes.size(), ApplicationFileSize);
    EXPECT_EQ(ApplicationInFile(bytes).Handle.Str(), "Zed");
    run.ExpectNoSanitizerReport();
}

}  // namespace

// A standard descriptor closed at the start would be taken by the first
// descriptor the program opens (the signal pipe read as the terminal, and
// the program waits on its own pipe): in every mode a clear error, status 1.
struct ClosedDescriptor {
    const char* Name;
    const char* Closing;  // the shell's redirection
    const char* Said;
};
void PrintTo(const ClosedDescriptor& c, std::ostream* out) { *out << c.Name; }

class ClosedStandardDescriptor : public ::testing::TestWithParam<ClosedDescriptor> {};

TEST_P(ClosedStandardDescriptor, IsRefusedInEveryModeWithStatusOne) {
    ScratchFolder folder;
    for (std::vector<std::string> mode : {std::vector<std::string>{}, {"--plain"}, {"--door"}, {"--version"}}) {
        std::string arguments;
        for (const std::string& argument : mode) arguments += " " + argument;
        SCOPED_TRACE("appgen" + arguments);
        SessionOptions options = ShellOptions(std::string("exec \"$0\"") + arguments + " " + GetParam().Closing);
        options.Arguments.push_back(APPGEN_PATH);
        options.WorkingDirectory = folder.Path().string();
        options.Environment = {{"TERM", "xterm-256color"}};
        DetachedRun run = RunWithoutTerminal(options, {}, Milliseconds{5000});
        ASSERT_TRUE(run.Status) << "the program did not end";
        EXPECT_EQ(*run.Status, ExitedWith(1));
        EXPECT_EQ(run.Stderr, std::string("appgen: ") + GetParam().Said + "\n");
        EXPECT_EQ(run.Stdout, "");
    }
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedStandardDescriptor,
                         ::testing::Values(ClosedDescriptor{"Input", "<&-", "standard input is closed"},
                                           ClosedDescriptor{"Output", ">&-", "standard output is closed"}),
                         [](const ::testing::TestParamInfo<ClosedDescriptor>& info) {
                             return std::string(info.param.Name);
                         });
