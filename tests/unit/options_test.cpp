// The command line: what each line parses to, the reason of each refusal,
// and the folder check of -C.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// Feeds command lines to ParseOptions and compares the result, flattened by Outcome into one
// string, with the string each row expects. The same argv is parsed twice into a record filled
// beforehand with other values, so state kept between parses or a field left unset changes the
// string. Separate tests check the usage and version texts, and run FolderProblem on a scratch
// folder, where an empty answer means the folder can be used.
struct LineCase {
    const char* Name;
    std::vector<std::string> Arguments;  // argv[1] on
    // What the line parses to: "help", "version", "directory=DIR",
    // "charset=SET", "colors=N", "no-replace" and "idle=SECONDS" in that
    // order, or "error: " and the
    // reason of the refusal.
    std::string Outcome;
};

// GoogleTest finds this overload by the argument's type and uses it to show a parameter in its
// messages. Without it the raw bytes of the struct would be printed, which include pointers and
// differ from run to run.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.Name; }

// The order of the words is fixed here, not by the command line: "--no-replace --idle-timeout=600
// -C /srv/orza" gives "directory=/srv/orza no-replace idle=600". A field at its default adds
// nothing, so a line that sets no option gives an empty string. On a refusal only the error counts
// and the record is not looked at.
std::string Outcome(bool accepted, const ProgramOptions& options, const std::string& error) {
    if (!accepted) return "error: " + error;
    std::string outcome;
    auto add = [&](const std::string& word) { outcome += (outcome.empty() ? "" : " ") + word; };
    if (options.ShowHelp) add("help");
    if (options.ShowVersion) add("version");
    if (options.Directory) add("directory=" + *options.Directory);
    // An absent set adds no word. The last branch, latin1, is the value the test fills in before
    // parsing, so it shows up if the parser leaves the old set in place.
    if (const auto& set = options.Terminal.Characters) {
        add(*set == Charset::Utf8 ? "charset=utf8" : *set == Charset::Cp437 ? "charset=cp437"
            : *set == Charset::Ascii ? "charset=ascii" : "charset=latin1");
    }
    // There are three states: absent adds nothing, false is an explicit 16 and true is 24. Testing
    // the value alone would lose the difference between "--colors=16" and no option.
    if (options.Terminal.TrueColour) add(*options.Terminal.TrueColour ? "colors=24" : "colors=16");
    if (options.NoReplace) add("no-replace");
    if (options.Plain) add("plain");
    // Zero means no timeout, so "--idle-timeout=0" gives the same empty outcome as leaving the
    // option out.
    if (options.IdleTimeout != 0) add("idle=" + std::to_string(options.IdleTimeout));
    if (options.Door.On) add(options.Door.DropFilePath ? "door=" + *options.Door.DropFilePath : "door");
    // Telnet is on by default, so it is its absence that gets a word, whether or not a door was
    // chosen.
    if (!options.Door.Telnet) add("no-telnet");
    return outcome;
}

class CommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, ParsesToItsOptionsOrItsReason) {
    const LineCase& c = GetParam();
    // The first word stands for the program's name, which the parser skips. The vector must be
    // complete before the pointers are taken below, since adding a word could move the strings and
    // leave argv pointing at freed memory.
    std::vector<std::string> words = {"appgen"};
    words.insert(words.end(), c.Arguments.begin(), c.Arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    // The closing null follows the convention for argv and is not counted in the size passed to
    // ParseOptions.
    argv.push_back(nullptr);
    // Twice: the parser's state from the first parse must not leak into
    // the second (getopt_long keeps its place in globals), and whatever the
    // record held before is replaced.
    for (int round = 0; round < 2; ++round) {
        ProgramOptions options;
        // Each field gets a value that Outcome would print. For the row "Nothing", which expects
        // an empty string, a single field not reset, such as the idle time of 7, is enough to
        // fail.
        options.ShowHelp = options.ShowVersion = true;
        options.Directory = "before";
        options.Terminal.Characters = Charset::Latin1;
        options.Terminal.TrueColour = true;
        options.NoReplace = true;
        options.Plain = true;
        options.IdleTimeout = 7;
        // The door is on, with a path and with Telnet off, so all three parts must return to their
        // defaults when the line names no door.
        options.Door = DoorChoice{true, "before", false};
        // An accepted line must clear this text, and a refused one must replace it with its own
        // reason.
        std::string error = "left over";
        bool accepted = ParseOptions(static_cast<int>(words.size()), argv.data(), options, error);
        EXPECT_EQ(Outcome(accepted, options, error), c.Outcome) << "round " << round;
        if (accepted) {
            EXPECT_EQ(error, "");
        }
    }
    // The caller's argv is not reordered.
    for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(argv[i], words[i].data());
}

// Long names may be shortened while they stay unique: "--no-r" can only be "--no-replace", but
// "--no-" would also fit "--no-telnet". An option that needs a value takes the next word whatever
// it looks like, hence the folder "--help", whereas the optional value of "--door" is read only
// after an equals sign. The idle time ends at 4294967295, the largest 32-bit unsigned number, and
// one more is refused.
const LineCase LineCases[] = {
    {"Nothing", {}, ""},
    {"Help", {"--help"}, "help"},
    {"HelpShort", {"-h"}, "help"},
    {"HelpAbbreviated", {"--he"}, "help"},
    {"Version", {"--version"}, "version"},
    {"VersionShort", {"-V"}, "version"},
    {"HelpAndVersionClustered", {"-hV"}, "help version"},
    {"DirectoryShort", {"-C", "out"}, "directory=out"},
    {"DirectoryShortJoined", {"-Cout"}, "directory=out"},
    {"DirectoryLong", {"--directory", "out"}, "directory=out"},
    {"DirectoryLongEquals", {"--directory=out"}, "directory=out"},
    {"DirectoryEmpty", {"--directory="}, "directory="},
    {"DirectoryLastOneCounts", {"-C", "a", "-C", "b"}, "directory=b"},
    {"DirectoryThatLooksLikeAnOption", {"-C", "--help"}, "directory=--help"},
    {"CharsetUtf8", {"--charset=utf8"}, "charset=utf8"},
    {"CharsetCp437", {"--charset", "cp437"}, "charset=cp437"},
    {"CharsetAscii", {"--charset=ascii"}, "charset=ascii"},
    {"CharsetLastOneCounts", {"--charset=ascii", "--charset=utf8"}, "charset=utf8"},
    {"CharsetUnknown", {"--charset=latin1"}, "error: option '--charset' takes utf8, cp437 or ascii, not 'latin1'"},
    {"CharsetInOtherCase", {"--charset=UTF8"}, "error: option '--charset' takes utf8, cp437 or ascii, not 'UTF8'"},
    {"CharsetWithoutSet", {"--charset"}, "error: option '--charset' needs an argument"},
    {"Colors24", {"--colors=24"}, "colors=24"},
    {"Colors16", {"--colors", "16"}, "colors=16"},
    {"ColorsOther", {"--colors=256"}, "error: option '--colors' takes 16 or 24, not '256'"},
    {"ColorsEmpty", {"--colors="}, "error: option '--colors' takes 16 or 24, not ''"},
    {"EverythingAtOnce", {"-C", "out", "--colors=24", "--charset=cp437"}, "directory=out charset=cp437 colors=24"},
    {"NoReplace", {"--no-replace"}, "no-replace"},
    {"Plain", {"--plain", "-C", "out"}, "directory=out plain"},
    {"PlainWithValue", {"--plain=yes"}, "error: option '--plain' takes no argument"},
    {"NoReplaceAbbreviated", {"--no-r"}, "no-replace"},
    {"NoReplaceWithValue", {"--no-replace=yes"}, "error: option '--no-replace' takes no argument"},
    {"IdleTimeout", {"--idle-timeout=600"}, "idle=600"},
    {"IdleTimeoutSeparate", {"--idle-timeout", "30"}, "idle=30"},
    {"IdleTimeoutZeroIsNone", {"--idle-timeout=0"}, ""},
    {"IdleTimeoutLargest", {"--idle-timeout=4294967295"}, "idle=4294967295"},
    {"IdleTimeoutTooLarge", {"--idle-timeout=4294967296"},
     "error: option '--idle-timeout' takes a whole number of seconds, not '4294967296'"},
    {"IdleTimeoutNegative", {"--idle-timeout=-5"},
     "error: option '--idle-timeout' takes a whole number of seconds, not '-5'"},
    {"IdleTimeoutWithUnit", {"--idle-timeout=10s"},
     "error: option '--idle-timeout' takes a whole number of seconds, not '10s'"},
    {"IdleTimeoutSigned", {"--idle-timeout=+10"},
     "error: option '--idle-timeout' takes a whole number of seconds, not '+10'"},
    {"IdleTimeoutEmpty", {"--idle-timeout="},
     "error: option '--idle-timeout' takes a whole number of seconds, not ''"},
    {"IdleTimeoutWithoutValue", {"--idle-timeout"}, "error: option '--idle-timeout' needs an argument"},
    {"ServingLine", {"--no-replace", "--idle-timeout=600", "-C", "/srv/orza"},
     "directory=/srv/orza no-replace idle=600"},
    {"Door", {"--door"}, "door"},
    {"DoorWithDropFile", {"--door=/bbs/node1/DOOR32.SYS"}, "door=/bbs/node1/DOOR32.SYS"},
    {"DoorDropFileNeedsItsEquals", {"--door", "DOOR.SYS"}, "error: unexpected argument 'DOOR.SYS'"},
    {"DoorBoardLine", {"--door=DOOR.SYS", "--no-telnet", "-C", "/srv/orza", "--no-replace"},
     "directory=/srv/orza no-replace door=DOOR.SYS no-telnet"},
    {"NoTelnetWithoutDoor", {"--no-telnet"}, "error: option '--no-telnet' is for a door: give --door too"},
    {"DoorAndPlain", {"--plain", "--door"}, "error: options '--door' and '--plain' do not go together"},
    {"EndOfOptions", {"--"}, ""},
    {"UnknownLong", {"--bogus"}, "error: unknown option '--bogus'"},
    {"UnknownLongWithValue", {"--bogus=1"}, "error: unknown option '--bogus'"},
    {"UnknownShort", {"-x"}, "error: unknown option '-x'"},
    {"UnknownShortInACluster", {"-hx"}, "error: unknown option '-x'"},
    {"ValueToAFlag", {"--version=2"}, "error: option '--version' takes no argument"},
    {"DirectoryWithoutFolder", {"-C"}, "error: option '-C' needs an argument"},
    {"DirectoryLongWithoutFolder", {"--directory"}, "error: option '--directory' needs an argument"},
    {"StrayArgument", {"file"}, "error: unexpected argument 'file'"},
    {"StrayArgumentBeforeAnOption", {"file", "--help"}, "error: unexpected argument 'file'"},
    {"StrayArgumentAfterOptions", {"-V", "file"}, "error: unexpected argument 'file'"},
    {"StrayArgumentAfterEndOfOptions", {"--", "-h"}, "error: unexpected argument '-h'"},
    {"LoneDash", {"-"}, "error: unexpected argument '-'"},
};

// Name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, CommandLine, ::testing::ValuesIn(LineCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.Name; });

TEST(CommandLineTexts, TheUsageNamesEveryOptionAndTheVersionLineItsNumber) {
    std::string usage = UsageText();
    for (const char* option : {"-C, --directory=DIR", "--charset=SET", "--colors=N", "-h, --help", "-V, --version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix.
    EXPECT_EQ(usage.rfind("Usage: appgen ", 0), 0u);
    EXPECT_EQ(usage.back(), '\n');
    EXPECT_EQ(VersionText(), std::string("appgen (Application Generator) ") + APPGEN_VERSION + "\n");
}

class ApplicationFolderCheck : public ::testing::Test {
protected:
    ScratchFolder scratch_;
    // A reference to what scratch_ hands out, so scratch_ has to stay declared above it: members
    // are initialized in the order of declaration.
    const fs::path& root_ = scratch_.Path();
};

TEST_F(ApplicationFolderCheck, AWritableFolderHasNoProblem) {
    EXPECT_EQ(FolderProblem(root_.string()), "");
    EXPECT_EQ(FolderProblem(root_.string() + "/"), "");
}

TEST_F(ApplicationFolderCheck, EachUnusableFolderHasItsReason) {
    // The temporary stream closes at the end of this statement, so the file is there, with its
    // content, before the checks run.
    std::ofstream(root_ / "file") << "x";
    EXPECT_EQ(FolderProblem((root_ / "missing").string()), "No such file or directory");
    EXPECT_EQ(FolderProblem((root_ / "missing" / "deeper").string()), "No such file or directory");
    EXPECT_EQ(FolderProblem((root_ / "file").string()), "Not a directory");
    // An empty path is not taken as the current folder; it gets the same reason as a missing one.
    EXPECT_EQ(FolderProblem(""), "No such file or directory");
}

TEST_F(ApplicationFolderCheck, AFolderWithoutWritePermissionIsRefused) {
    // Root may write into any folder: the whole program is tried as another
    // user in the end-to-end tests.
    if (geteuid() == 0) GTEST_SKIP() << "root may write into a folder without write permission";
    // This replaces the folder's permissions with read and enter for the owner alone, so the
    // missing write permission is what the refusal must come from.
    fs::permissions(root_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(FolderProblem(root_.string()), "Permission denied");
}

}  // namespace
