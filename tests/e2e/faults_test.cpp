// The program under faults, end to end: a folder it may not write, a full
// disk, a file size limit, the longest name it can make, the ending signals
// in a form and in the middle of the write, and the terminal closed under
// it. In each, an earlier application file stays as it was, no partial or
// temporary file is left, the terminal is given back where it still exists,
// and the program either ends promptly or goes on answering.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/app_run_support.h"
#include "tests/e2e/system_call_shim.h"

namespace {

using namespace e2e;
using namespace app_run;

constexpr char Programmer = 'p';
constexpr const char* EarlierName = "ORZACODE.ABC";
constexpr const char* EarlierHandle = "Earlier";
constexpr uid_t Nobody = 65534;  // user and group
constexpr const char* SetPriv = "/usr/bin/setpriv";
// A program that lost its terminal or got an ending signal is gone well
// within this, even under the sanitizers.
constexpr Milliseconds PromptEnd{5000};

std::string WriteFailure(const std::string& name, const std::string& reason) {
    return WriteFailureStart + name + ": " + reason + " - press a key";
}

// A folder holding one application written by an earlier run, and what it
// holds, to be found byte for byte the same after the fault.
class EarlierFile : public ::testing::Test {
protected:
    void WriteEarlier(const fs::path& folder) {
        ASSERT_NO_FATAL_FAILURE(WriteApplication(folder, Programmer, EarlierHandle, "ABC"));
        earlier_ = FileBytes(folder / EarlierName);
        ASSERT_EQ(earlier_.size(), ApplicationFileSize);
    }
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(WriteEarlier(folder_.Path())); }

    // Only the earlier file, unchanged.
    void ExpectEarlierKept(const fs::path& folder) {
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{EarlierName}) << "a file was left or lost";
        EXPECT_TRUE(FileBytes(folder / EarlierName) == earlier_) << "the earlier application changed";
    }
    void ExpectEarlierKept() { ExpectEarlierKept(folder_.Path()); }

    // A new application under the earlier file's name: the write fails
    // with this reason, the earlier file stays as it was.
    void NewApplicationRefused(AppRun& run, const std::string& reason) {
        ASSERT_NO_FATAL_FAILURE(run.ToMenu());
        ASSERT_NO_FATAL_FAILURE(NewApplicationToAcronym(run));
        ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("ABC"));
        ASSERT_TRUE(run.S().Send(keys::Enter));
        ASSERT_NO_FATAL_FAILURE(run.ExpectWriteFailure(WriteFailure(EarlierName, reason)));
        ExpectEarlierKept();
    }

    // To the acronym question of a programmer's form with a new handle typed.
    void NewApplicationToAcronym(AppRun& run) {
        ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
        // The form starts with the values of this run's earlier application.
        ASSERT_TRUE(run.S().Send(keys::Alt('d')));
        ASSERT_TRUE(run.S().Send("Newer"));
        ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Newer  ")) << run.S().Dump();
        ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    }

    ScratchFolder folder_;
    std::string earlier_;
};

// --- A folder the program may not write -----------------------------------

// The mounts of this test process (and of the programs it starts) made its
// own, so that a test's mounts go with it. It is tried once a process; the
// error is kept with the answer, for errno is long since another's when a
// later test asks.
struct OwnMounts {
    bool Made = false;
    int Error = 0;
};

const OwnMounts& MountsOfOurOwn() {
    static const OwnMounts own = [] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return OwnMounts{false, errno};
        return OwnMounts{true, 0};
    }();
    return own;
}

class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const fs::path& folder) : folder_(folder) {
        const OwnMounts& own = MountsOfOurOwn();
        if (!own.Made) {
            error_ = own.Error;
            return;
        }
        mounted_ = mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted_)
            readOnly_ = mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        if (!readOnly_) error_ = errno;
    }
    ~ReadOnlyMount() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    bool Works() const { return readOnly_; }
    // Why it does not work.
    std::string Reason() const { return std::strerror(error_); }

private:
    fs::path folder_;
    bool mounted_ = false, readOnly_ = false;
    int error_ = 0;
};

using Unwritable = EarlierFile;

// The program run as nobody, through setpriv.
SessionOptions AsNobody(SessionOptions options) {
    std::string id = std::to_string(Nobody);
    options.Program = SetPriv;
    options.Arguments = {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", APPGEN_PATH};
    return options;
}

TEST_F(Unwritable, AFolderOfAnotherUserKeepsTheEarlierFileAndTheRunGoesOn) {
    // Root may write anywhere: the program runs as nobody in root's folder.
    if (geteuid() != 0 || !fs::exists(SetPriv)) GTEST_SKIP() << "needs root and " << SetPriv;
    fs::permissions(folder_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    AppRun run(AsNobody(ProgramIn(folder_.Path())));
    ASSERT_NO_FATAL_FAILURE(NewApplicationRefused(run, "Permission denied"));
    // The answers are still there for another try, under another name.
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    EXPECT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Newer")) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("XYZ"));
    ASSERT_TRUE(run.S().Send(keys::Enter));
    ASSERT_NO_FATAL_FAILURE(run.ExpectWriteFailure(WriteFailure("ORZACODE.XYZ", "Permission denied")));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    ExpectEarlierKept();
    run.ExpectNoSanitizerReport();
}

// The folder may be written, the earlier file may not: the rename could
// replace it, but the program does not. Root may write any file, so as root
// the program runs as nobody, in a folder that nobody owns.
TEST_F(Unwritable, AFileTheUserMayNotWriteIsKeptAndTheFailureReported) {
    fs::path earlier = folder_.Path() / EarlierName;
    fs::permissions(earlier, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    SessionOptions options = ProgramIn(folder_.Path());
    if (geteuid() == 0) {
        if (!fs::exists(SetPriv)) GTEST_SKIP() << "needs " << SetPriv << " as root";
        ASSERT_EQ(chown(folder_.Path().c_str(), Nobody, Nobody), 0) << std::strerror(errno);
        options = AsNobody(options);
    }
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(NewApplicationRefused(run, "Permission denied"));
    EXPECT_EQ(fs::status(earlier).permissions(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The folder itself takes a new file: the refusal was the earlier file's.
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("XYZ"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    EXPECT_EQ(FolderEntries(folder_.Path()), (std::vector<std::string>{EarlierName, "ORZACODE.XYZ"}));
    EXPECT_TRUE(FileBytes(earlier) == earlier_) << "the earlier application changed";
    run.ExpectNoSanitizerReport();
}

TEST_F(Unwritable, AReadOnlyFolderKeepsTheEarlierFile) {
    ReadOnlyMount readOnly(folder_.Path());
    if (!readOnly.Works()) GTEST_SKIP() << "no read-only mount of our own here: " << readOnly.Reason();
    AppRun run(ProgramIn(folder_.Path()));
    ASSERT_NO_FATAL_FAILURE(NewApplicationRefused(run, "Read-only file system"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    ExpectEarlierKept();
    run.ExpectNoSanitizerReport();
}

// A file whose mode cannot be set would stay private: the write fails.
TEST_F(EarlierFile, AModeThatCannotBeSetFailsTheWriteAndKeepsTheEarlierFile) {
    AppRun run(WithShim(ProgramIn(folder_.Path()), {{"SHIM_REFUSE_FCHMOD", "1"}}));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("ABC"));
    ASSERT_TRUE(run.S().Send(keys::Enter));
    ASSERT_NO_FATAL_FAILURE(run.ExpectWriteFailure(WriteFailure(EarlierName, "Operation not permitted")));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    ExpectEarlierKept(folder_.Path());
}

TEST(FolderRemoved, UnderTheRunningProgramTheWriteFailsAndTheRunGoesOn) {
    auto folder = std::make_unique<ScratchFolder>();
    AppRun run(ProgramIn(folder->Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    folder.reset();  // the program's current folder is gone
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("ABC"));
    ASSERT_TRUE(run.S().Send(keys::Enter));
    ASSERT_NO_FATAL_FAILURE(run.ExpectWriteFailure(WriteFailure(EarlierName, "No such file or directory")));
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('v'));
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_TRUE(run.S().Send(keys::Enter));
    ASSERT_NO_FATAL_FAILURE(run.ExpectWriteFailure(WriteFailure("ORZA-VGA.", "No such file or directory")));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    run.ExpectNoSanitizerReport();
}

// --- A full disk -------------------------------------------------------------

// A small disk of its own in a folder: a memory file system of a few pages.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& folder) : folder_(folder) {
        const OwnMounts& own = MountsOfOurOwn();
        if (!own.Made) {
            error_ = own.Error;
            return;
        }
        mounted_ = mount("appgen-test", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
        if (!mounted_) error_ = errno;
    }
    ~SmallDisk() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    bool Works() const { return mounted_; }
    // Why it does not work.
    std::string Reason() const { return std::strerror(error_); }
    // Writes a filler file until the disk is full; true when it is.
    bool Fill() {
        std::ofstream filler(folder_ / Filler, std::ios::binary);
        std::string block(1024, 'f');
        for (int i = 0; i < 1024 && filler.write(block.data(), static_cast<std::streamsize>(block.size())); ++i)
            filler.flush();
        return !filler.good();
    }
    void Empty() { fs::remove(folder_ / Filler); }
    static constexpr const char* Filler = "filler";

private:
    fs::path folder_;
    bool mounted_ = false;
    int error_ = 0;
};

// The earlier file and the program on a disk of their own, filled up.
class FullDisk : public EarlierFile {
protected:
    void SetUp() override {
        fs::create_directory(disk_);
        small_ = std::make_unique<SmallDisk>(disk_);
        if (!small_->Works()) GTEST_SKIP() << "no memory file system can be mounted here: " << small_->Reason();
        ASSERT_NO_FATAL_FAILURE(WriteEarlier(disk_));
        ASSERT_TRUE(small_->Fill()) << "the disk did not fill";
    }
    void TearDown() override { small_.reset(); }

    fs::path disk_ = folder_.Path() / "disk";
    std::unique_ptr<SmallDisk> small_;
};

TEST_F(FullDisk, TheWriteFailsTheEarlierFileStaysAndARetryAfterwardsWorks) {
    AppRun run(ProgramIn(disk_));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(NewApplicationToAcronym(run));
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("ABC"));
    ASSERT_TRUE(run.S().Send(keys::Enter));
    ASSERT_NO_FATAL_FAILURE(run.ExpectWriteFailure(WriteFailure(EarlierName, "No space left on device")));
    small_->Empty();
    ExpectEarlierKept(disk_);

    // Room again: the same answers are written at the next try.
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("ABC"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    EXPECT_EQ(FolderEntries(disk_), std::vector<std::string>{EarlierName});
    std::string written = FileBytes(disk_ / EarlierName);
    EXPECT_EQ(ApplicationFileProblems(EarlierName, written), "");
    EXPECT_EQ(ApplicationInFile(written).Handle.Str(), "Newer");
    run.ExpectNoSanitizerReport();
}

// Where this process may not make mounts of its own, each test that needs
// them says so with the real reason, though only the first one tried: this
// test binary, run again as nobody with both such tests in one process,
// must give "Operation not permitted" for each.
TEST(MountTestsSkipped, EachGivesTheRealReasonInOneRun) {
    if (geteuid() != 0 || !fs::exists(SetPriv)) GTEST_SKIP() << "needs root and " << SetPriv;
    std::string id = std::to_string(Nobody);
    SessionOptions options;
    options.Program = SetPriv;
    options.Arguments = {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--",
                         fs::read_symlink("/proc/self/exe").string(),
                         "--gtest_filter=Unwritable.AReadOnlyFolderKeepsTheEarlierFile:FullDisk.*"};
    options.WorkingDirectory = fs::temp_directory_path().string();
    DetachedRun run = RunWithoutTerminal(options);
    ASSERT_TRUE(run.Status.has_value()) << run.Stdout;
    EXPECT_EQ(*run.Status, ExitedWith(0)) << run.Stdout << run.Stderr;
    for (const char* reason : {"no read-only mount of our own here: Operation not permitted",
                               "no memory file system can be mounted here: Operation not permitted"})
        EXPECT_NE(run.Stdout.find(reason), std::string::npos) << reason << "\n" << run.Stdout;
}

// A file size limit of 512 bytes, below the 1944 of an application file.
// With the limit's signal ignored the write fails with "File too large";
// with its default action, the signal itself must not end the program.
struct SizeLimit {
    const char* Name;
    const char* Shell;  // what the shell does before it runs the program
};

void PrintTo(const SizeLimit& limit, std::ostream* out) { *out << limit.Name; }

class FileSizeLimit : public EarlierFile, public ::testing::WithParamInterface<SizeLimit> {};

TEST_P(FileSizeLimit, TheWriteFailsAndNoHalfFileIsLeft) {
    SessionOptions options = ShellOptions(std::string(GetParam().Shell) + " ulimit -f 1; exec '" + APPGEN_PATH + "'");
    options.WorkingDirectory = folder_.Path().string();
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(NewApplicationToAcronym(run));
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("ABC"));
    ASSERT_TRUE(run.S().Send(keys::Enter));
    if (!run.S().WaitForRowContaining(1, WriteFailureStart)) {
        // Say all that went wrong: how it ended, what it left, the terminal.
        std::optional<ExitStatus> status = run.S().Exit();
        ExpectEarlierKept();
        EXPECT_EQ(run.S().TerminalGivenBack(), "");
        FAIL() << "no write failure reported; the program " << (status ? Describe(*status) : "still runs") << "\n"
               << run.S().Dump();
    }
    ASSERT_NO_FATAL_FAILURE(run.ExpectWriteFailure(WriteFailure(EarlierName, "File too large")));
    ExpectEarlierKept();
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    run.ExpectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimit,
                         ::testing::Values(SizeLimit{"SignalIgnored", "trap '' XFSZ;"},
                                           SizeLimit{"SignalByDefault", ""}),
                         [](const ::testing::TestParamInfo<SizeLimit>& info) { return info.param.Name; });

// --- The order of the write ---------------------------------------------------

// How the new file reaches the target's name: unnamed until complete where
// the system allows it, through a named temporary file where it has no
// unnamed files or no /proc to name one through. In a folder its user may
// write and not read, the name is made lasting by the sync of the file's
// whole file system in place of the folder's own.
struct WriteWay {
    const char* Name;
    std::vector<const char*> Settings;  // of the system-call shim
    const char* Calls;
};

void PrintTo(const WriteWay& way, std::ostream* out) { *out << way.Name; }

class WriteOrder : public EarlierFile, public ::testing::WithParamInterface<WriteWay> {};

// The data is on disk before the file takes the target's name, and the
// folder after: each way keeps the replaced file's mode and leaves no other
// file.
TEST_P(WriteOrder, DataSyncedThenNamedThenTheFolderSynced) {
    fs::permissions(folder_.Path() / EarlierName, fs::perms(0640));
    ScratchFolder logFolder;
    fs::path log = logFolder.Path() / "calls";
    std::vector<std::pair<std::string, std::string>> settings = {{"SHIM_LOG", log.string()}};
    for (const char* setting : GetParam().Settings) settings.emplace_back(setting, "1");
    AppRun run(WithShim(ProgramIn(folder_.Path()), settings));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(NewApplicationToAcronym(run));
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("ABC"));
    EXPECT_EQ(FileBytes(log), GetParam().Calls);
    EXPECT_EQ(FolderEntries(folder_.Path()), std::vector<std::string>{EarlierName});
    std::string written = FileBytes(folder_.Path() / EarlierName);
    EXPECT_EQ(ApplicationInFile(written).Handle.Str(), "Newer");
    EXPECT_EQ(fs::status(folder_.Path() / EarlierName).permissions(), fs::perms(0640));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    run.ExpectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(Ways, WriteOrder,
                         ::testing::Values(WriteWay{"Unnamed", {}, "fsync file\nlinkat\nrename\nfsync folder\n"},
                                           WriteWay{"NoUnnamedFiles", {"SHIM_NO_TMPFILE"},
                                                    "fsync file\nrename\nfsync folder\n"},
                                           WriteWay{"NoProc", {"SHIM_NO_PROC"}, "fsync file\nrename\nfsync folder\n"},
                                           WriteWay{"UnnamedInAnUnreadableFolder", {"SHIM_UNREADABLE_FOLDERS"},
                                                    "fsync file\nlinkat\nrename\nsyncfs\n"},
                                           WriteWay{"NoUnnamedFilesInAnUnreadableFolder",
                                                    {"SHIM_NO_TMPFILE", "SHIM_UNREADABLE_FOLDERS"},
                                                    "fsync file\nrename\nsyncfs\n"},
                                           WriteWay{"NoProcInAnUnreadableFolder",
                                                    {"SHIM_NO_PROC", "SHIM_UNREADABLE_FOLDERS"},
                                                    "fsync file\nrename\nsyncfs\n"}),
                         [](const ::testing::TestParamInfo<WriteWay>& info) { return std::string(info.param.Name); });

// The applicants' drop folder as it is really set up: its user may write
// it and pass through it, not read it. The folder cannot be opened for its
// fsync; the name is made lasting through the file system's sync, and the
// keeping of earlier files (--no-replace) goes the same way.
TEST(WriteOrderAsAnotherUser, AFolderThatCannotBeReadIsMadeLastingThroughTheFileSystem) {
    if (geteuid() != 0 || !fs::exists(SetPriv)) GTEST_SKIP() << "needs root and " << SetPriv;
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keeping earlier files" : "replacing");
        ScratchFolder folder, logFolder;
        ASSERT_EQ(chown(folder.Path().c_str(), Nobody, Nobody), 0) << std::strerror(errno);
        fs::permissions(folder.Path(), fs::perms::owner_write | fs::perms::owner_exec);
        fs::permissions(logFolder.Path(), fs::perms::all);
        fs::path log = logFolder.Path() / "calls";
        SessionOptions options = AsNobody(ProgramIn(folder.Path()));
        if (keep) options.Arguments.push_back("--no-replace");
        options = WithShim(options, {{"SHIM_LOG", log.string()}});
        // The shim from a folder the other user may read: the build's own
        // may be closed to them, and the loader then passes it over quietly.
        fs::path shim = logFolder.Path() / fs::path(SYSTEM_CALL_SHIM).filename();
        fs::copy_file(SYSTEM_CALL_SHIM, shim);
        fs::permissions(shim, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        for (auto& [name, value] : options.Environment)
            if (name == "LD_PRELOAD") value = shim.string();
        AppRun run(options);
        ASSERT_NO_FATAL_FAILURE(run.ToMenu());
        ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
        ASSERT_NO_FATAL_FAILURE(run.FinishForm());
        ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("ABC"));
        ASSERT_NO_FATAL_FAILURE(run.Quit());
        EXPECT_EQ(FileBytes(log), keep ? "fsync file\nlinkat\nsyncfs\n" : "fsync file\nlinkat\nrename\nsyncfs\n");
        EXPECT_EQ(fs::file_size(folder.Path() / EarlierName), ApplicationFileSize);
        run.ExpectNoSanitizerReport();
    }
}

// --- The failure message's width -------------------------------------------

// Row 1 holds 80 columns: a message of exactly 80 is shown whole, one that
// would be longer has the name shortened with "..." to fit.
TEST(FailureMessage, OfEightyColumnsIsWholeAndALongerOneIsShortened) {
    const std::string reason = "Is a directory";
    const std::size_t fixed = WriteFailure("", reason).size();  // all but the name
    for (std::size_t nameLength : {80 - fixed, 81 - fixed}) {
        SCOPED_TRACE(nameLength);
        ScratchFolder folder;
        std::string name = "ORZACODE." + std::string(nameLength - 9, 'W');
        fs::create_directory(folder.Path() / name);
        AppRun run(ProgramIn(folder.Path()));
        ASSERT_NO_FATAL_FAILURE(run.ToMenu());
        ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
        ASSERT_NO_FATAL_FAILURE(run.FinishForm());
        ASSERT_NO_FATAL_FAILURE(run.TypeAcronym(name.substr(9)));
        ASSERT_TRUE(run.S().Send(keys::Enter));
        std::string expected = nameLength + fixed == 80
                                   ? WriteFailure(name, reason)
                                   : WriteFailure(name.substr(0, 80 - fixed - 3) + "...", reason);
        ASSERT_EQ(expected.size(), 80u);
        EXPECT_TRUE(run.S().WaitForText(1, 1, expected, PromptEnd)) << run.S().Dump();
        EXPECT_EQ(run.S().RowText(2), "") << "the message goes on to row 2";
        ASSERT_TRUE(run.S().Send(" "));
        ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
        ASSERT_NO_FATAL_FAILURE(run.Quit());
    }
}

// --- The longest name -----------------------------------------------------

// The file system takes names of up to 255 bytes. The program gives it at
// most the first 79 characters of the name, and each character of the code
// page takes at most 3 bytes in the name on disk: 9 + 70 x 3 = 219 bytes,
// and 11 more for the temporary file's ending. The longest acronym that
// can be typed, all of it such characters, still makes a file.
TEST(LongestName, TheFirst79CharactersOfTheLongestAcronymNameTheFile) {
    constexpr int MaxLineLength = 126;
    constexpr int NameCharacters = 79, StemAndStop = 9;
    const std::string threeBytes = "\u2591";  // light shade, code page 437 byte 176
    std::string typed;
    for (int i = 0; i < MaxLineLength + 4; ++i) typed += threeBytes;  // beyond the line's end: not taken

    ScratchFolder folder;
    AppRun run(ProgramIn(folder.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_TRUE(run.S().Send(typed));
    ASSERT_TRUE(run.S().WaitForQuiet()) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(keys::Enter));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());

    std::string expected = "ORZACODE.";
    for (int i = 0; i < NameCharacters - StemAndStop; ++i) expected += threeBytes;
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{expected});
    EXPECT_EQ(ApplicationFileProblems(expected, FileBytes(folder.Path() / expected)), "");
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    run.ExpectNoSanitizerReport();
}

// --- The ending signals ------------------------------------------------------

std::string NameOfSignal(int signal) {
    if (signal >= SIGRTMIN) return "SIGRTMIN_PLUS_" + std::to_string(signal - SIGRTMIN);
    return std::string("SIG") + sigabbrev_np(signal);
}

std::string SignalName(const ::testing::TestParamInfo<int>& info) { return NameOfSignal(info.param); }

// Ending signals of each kind: the usual ones, the user's, a timer's, a
// real-time one.
std::vector<int> SomeEndingSignals() { return {SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGRTMIN}; }

class EndingSignal : public EarlierFile, public ::testing::WithParamInterface<int> {
protected:
    void ExpectEndedBySignal(AppRun& run) {
        std::optional<ExitStatus> status = run.S().WaitForExit(PromptEnd);
        ASSERT_TRUE(status.has_value()) << "the program goes on after " << NameOfSignal(GetParam());
        EXPECT_EQ(*status, KilledBy(GetParam())) << Describe(*status);
        EXPECT_EQ(run.S().TerminalGivenBack(), "") << run.S().Dump();
        run.ExpectNoSanitizerReport();
    }
};


TEST_P(EndingSignal, InTheMiddleOfAFormEndsTheRunAndKeepsTheEarlierFile) {
    AppRun run(ProgramIn(folder_.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().Send(std::string("Half") + std::string(keys::Tab) + "Way"));
    ASSERT_TRUE(run.S().WaitForText(16, 7, "Way")) << run.S().Dump();
    run.S().SendSignal(GetParam());
    ASSERT_NO_FATAL_FAILURE(ExpectEndedBySignal(run));
    ExpectEarlierKept();
}

// Holds the program at a file operation in one folder: the kernel asks this
// listener before a file there is opened (Open) or written (Write), and the
// program waits until it is let through.
class FileGate {
    // The kernel's event before a file's content is touched (Linux 6.14 on);
    // older C library headers do not name it yet.
    static constexpr std::uint64_t PreAccess = 0x00100000;

public:
    enum Kind { Open, Write };
    FileGate(const fs::path& folder, Kind kind) {
        unsigned int eventClass = kind == Open ? FAN_CLASS_CONTENT : FAN_CLASS_PRE_CONTENT;
        std::uint64_t mask = (kind == Open ? FAN_OPEN_PERM : PreAccess) | FAN_EVENT_ON_CHILD;
        fd_ = fanotify_init(eventClass | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) error_ = errno;
        if (fd_ >= 0 && fanotify_mark(fd_, FAN_MARK_ADD, mask, AT_FDCWD, folder.c_str()) != 0) {
            error_ = errno;
            close(fd_);
            fd_ = -1;
        }
    }
    ~FileGate() {
        Release();
        if (fd_ >= 0) close(fd_);
    }
    FileGate(const FileGate&) = delete;
    FileGate& operator=(const FileGate&) = delete;
    bool Works() const { return fd_ >= 0; }
    // Why it does not work.
    std::string Reason() const { return std::strerror(error_); }

    // Waits until the program comes to a file whose name holds namePart and
    // holds it there; everything else goes through at once.
    bool HoldProgramAt(pid_t program, std::string_view namePart, Milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (held_ < 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            alignas(fanotify_event_metadata) char buffer[4096];
            ssize_t length = read(fd_, buffer, sizeof buffer);
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (; FAN_EVENT_OK(event, length); event = FAN_EVENT_NEXT(event, length)) {
                if (held_ < 0 && event->pid == program && PathOf(event->fd).find(namePart) != std::string::npos)
                    held_ = event->fd;
                else
                    Answer(event->fd);
            }
        }
        return held_ >= 0;
    }
    void Release() {
        if (held_ >= 0) Answer(held_);
        held_ = -1;
    }

private:
    static std::string PathOf(int fd) {
        char path[4096];
        ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
        return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "";
    }
    void Answer(int eventFd) {
        if (eventFd < 0) return;
        fanotify_response response{eventFd, FAN_ALLOW};
        [[maybe_unused]] ssize_t n = write(fd_, &response, sizeof response);
        close(eventFd);
    }

    int fd_ = -1;
    int error_ = 0;
    int held_ = -1;
};

struct WriteMoment {
    const char* Name;
    FileGate::Kind Gate;
    const char* Shim = nullptr;  // a shim setting for the road taken, or none
};

void PrintTo(const WriteMoment& moment, std::ostream* out) { *out << moment.Name; }

class SignalDuringTheWrite : public EarlierFile, public ::testing::WithParamInterface<std::tuple<int, WriteMoment>> {
protected:
    int Signal() const { return std::get<0>(GetParam()); }
    const WriteMoment& Moment() const { return std::get<1>(GetParam()); }
};

// The new application goes to the earlier file's name: the signal comes
// while its temporary file is being made or written, and the earlier file
// must come through it whole.
TEST_P(SignalDuringTheWrite, RemovesTheTemporaryFileAndKeepsTheEarlierOne) {
    std::vector<std::pair<std::string, std::string>> settings;
    if (Moment().Shim) settings.emplace_back(Moment().Shim, "1");
    AppRun run(WithShim(ProgramIn(folder_.Path()), settings));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(NewApplicationToAcronym(run));
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("ABC"));
    {
        FileGate gate(folder_.Path(), Moment().Gate);
        if (!gate.Works()) GTEST_SKIP() << "the kernel cannot hold a file operation here: " << gate.Reason();
        ASSERT_TRUE(run.S().Send(keys::Enter));
        // The new file, named or not yet: any file in the folder.
        ASSERT_TRUE(gate.HoldProgramAt(run.S().Pid(), folder_.Path().string() + "/", DefaultTimeout))
            << "the write never came";
        run.S().SendSignal(Signal());
    }  // let through, with the signal waiting for it
    std::optional<ExitStatus> status = run.S().WaitForExit(PromptEnd);
    ASSERT_TRUE(status.has_value()) << "the program goes on after " << NameOfSignal(Signal());
    EXPECT_EQ(*status, KilledBy(Signal())) << Describe(*status);
    EXPECT_EQ(run.S().TerminalGivenBack(), "") << run.S().Dump();
    run.ExpectNoSanitizerReport();
    ExpectEarlierKept();
}

// Nothing can clean up after SIGKILL: the new file, still without a name
// while it is written, goes with the program.
TEST_F(EarlierFile, AKillDuringTheWriteLeavesNoFileBehind) {
    AppRun run(ProgramIn(folder_.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(NewApplicationToAcronym(run));
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("ABC"));
    {
        FileGate gate(folder_.Path(), FileGate::Write);
        if (!gate.Works()) GTEST_SKIP() << "the kernel cannot hold a file operation here: " << std::strerror(errno);
        ASSERT_TRUE(run.S().Send(keys::Enter));
        ASSERT_TRUE(gate.HoldProgramAt(run.S().Pid(), folder_.Path().string() + "/", DefaultTimeout))
            << "the write never came";
        run.S().SendSignal(SIGKILL);
    }
    EXPECT_EQ(run.S().WaitForExit(PromptEnd), KilledBy(SIGKILL));
    ExpectEarlierKept();
}

// Where the system makes no unnamed files the temporary file has a name
// from the start, and a kill leaves it: hidden, and not named like an
// application.
TEST_F(EarlierFile, AKillDuringANamedWriteLeavesOnlyAHiddenTemporaryFile) {
    AppRun run(WithShim(ProgramIn(folder_.Path()), {{"SHIM_NO_TMPFILE", "1"}}));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(NewApplicationToAcronym(run));
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("ABC"));
    {
        FileGate gate(folder_.Path(), FileGate::Write);
        if (!gate.Works()) GTEST_SKIP() << "the kernel cannot hold a file operation here: " << gate.Reason();
        ASSERT_TRUE(run.S().Send(keys::Enter));
        ASSERT_TRUE(gate.HoldProgramAt(run.S().Pid(), folder_.Path().string() + "/", DefaultTimeout))
            << "the write never came";
        run.S().SendSignal(SIGKILL);
    }
    EXPECT_EQ(run.S().WaitForExit(PromptEnd), KilledBy(SIGKILL));
    std::vector<std::string> entries = FolderEntries(folder_.Path());
    ASSERT_EQ(entries.size(), 2u) << ::testing::PrintToString(entries);
    std::string hidden = "." + std::string(EarlierName) + ".tmp-";
    EXPECT_EQ(entries[0].substr(0, hidden.size()), hidden);
    EXPECT_EQ(entries[0].size(), hidden.size() + 6) << entries[0];
    EXPECT_EQ(entries[1], EarlierName);
    EXPECT_TRUE(FileBytes(folder_.Path() / EarlierName) == earlier_) << "the earlier application changed";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringTheWrite,
                         ::testing::Combine(::testing::ValuesIn(SomeEndingSignals()),
                                            ::testing::Values(WriteMoment{"Writing", FileGate::Write},
                                                              WriteMoment{"JustMade", FileGate::Open},
                                                              // a named temporary file from the start, where
                                                              // the system makes no unnamed ones
                                                              WriteMoment{"WritingNamed", FileGate::Write,
                                                                          "SHIM_NO_TMPFILE"})),
                         [](const ::testing::TestParamInfo<std::tuple<int, WriteMoment>>& info) {
                             return NameOfSignal(std::get<0>(info.param)) + "_" + std::get<1>(info.param).Name;
                         });

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::ValuesIn(SomeEndingSignals()), SignalName);

// --- The terminal closed ---------------------------------------------------

using TerminalClosed = EarlierFile;

void ExpectPromptEnd(AppRun& run) {
    std::optional<ExitStatus> status = run.S().WaitForExit(PromptEnd);
    ASSERT_TRUE(status.has_value()) << "the program goes on after its terminal closed";
    EXPECT_TRUE(*status == KilledBy(SIGHUP) || *status == ExitedWith(1)) << Describe(*status);
    run.ExpectNoSanitizerReport();
}

TEST_F(TerminalClosed, InAFormTheProgramEndsAndTheEarlierFileStays) {
    AppRun run(ProgramIn(folder_.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().Send("Gone"));
    ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Gone")) << run.S().Dump();
    run.S().CloseTerminal();
    ASSERT_NO_FATAL_FAILURE(ExpectPromptEnd(run));
    ExpectEarlierKept();
}

TEST_F(TerminalClosed, AtTheAcronymQuestionNothingIsWritten) {
    AppRun run(ProgramIn(folder_.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(NewApplicationToAcronym(run));
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("ABC"));  // the earlier file's name, Enter never comes
    run.S().CloseTerminal();
    ASSERT_NO_FATAL_FAILURE(ExpectPromptEnd(run));
    ExpectEarlierKept();
}

TEST_F(TerminalClosed, AtTheWriteFailureMessageTheProgramEnds) {
    fs::create_directory(folder_.Path() / "ORZACODE.DIR");
    AppRun run(ProgramIn(folder_.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(NewApplicationToAcronym(run));
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("DIR"));
    ASSERT_TRUE(run.S().Send(keys::Enter));
    ASSERT_TRUE(run.S().WaitForText(1, 1, WriteFailure("ORZACODE.DIR", "Is a directory"))) << run.S().Dump();
    run.S().CloseTerminal();
    ASSERT_NO_FATAL_FAILURE(ExpectPromptEnd(run));
    fs::remove(folder_.Path() / "ORZACODE.DIR");
    ExpectEarlierKept();
}

}  // namespace
