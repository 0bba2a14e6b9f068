// The record file: records at their offsets, an earlier file replaced only
// when the new one is complete, or kept on each of the write's roads, and
// failures that are named, leave what was there alone and leave no
// temporary file behind.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/recordfile.h"
#include "tests/support/files.h"

// The write's roads are chosen by what the system offers. This test stands
// in front of the calls that decide, to take each road on any machine: no
// unnamed files (O_TMPFILE refused, as on a file system without them), no
// rename that refuses to replace (as where renameat2 has none); and it
// writes down the calls that give the file its name.
namespace road {
bool NoUnnamedFiles = false;
bool NoRenameWithoutReplace = false;
std::string Calls;
}  // namespace road

template <typename Function>
Function* Real(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    bool hasMode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
    mode_t mode = hasMode ? static_cast<mode_t>(va_arg(arguments, unsigned int)) : 0;
    va_end(arguments);
    if (road::NoUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static auto* real = Real<int(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    road::Calls += "renameat2 ";
    if (road::NoRenameWithoutReplace && (flags & RENAME_NOREPLACE)) {
        errno = EINVAL;
        return -1;
    }
    static auto* real = Real<int(int, const char*, int, const char*, unsigned)>("renameat2");
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    road::Calls += "linkat ";
    static auto* real = Real<int(int, const char*, int, const char*, int)>("linkat");
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int link(const char* from, const char* to) {
    road::Calls += "link ";
    static auto* real = Real<int(const char*, const char*)>("link");
    return real(from, to);
}

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t RecordSize = 972;

std::string Record(std::uint8_t seed) {
    std::string record(RecordSize, '\0');
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>(seed + i * 7 + 1);
    return record;
}

void WriteFile(const fs::path& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

std::string Slice(const std::string& bytes, std::size_t from, std::size_t size) { return bytes.substr(from, size); }

// Each test in a folder of its own, removed afterwards.
class RecordFileTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (folder_.Path() / name).string(); }

    // The names in the folder: a temporary file left behind shows here.
    std::vector<std::string> Entries() const { return FolderEntries(folder_.Path()); }

    // The application's way: create, go to record 1, write it, close.
    RecordFileOutcome WriteApplication(const std::string& name, const std::string& record,
                                       EarlierFile earlier = EarlierFile::Replace) {
        bool created = CreateRecordFile(name, RecordSize, earlier);
        bool sought = SeekRecord(1);
        bool written = WriteRecord(record.data());
        RecordFileOutcome closed = CloseRecordFile();
        if (closed.Written) {
            EXPECT_TRUE(created && sought && written) << "a file in place after a failed step";
            EXPECT_EQ(closed.Reason, "");
        }
        return closed;
    }

    // The one file in the folder: 1944 bytes, zeros and then the record.
    void ExpectOnlyApplication(const std::string& name, const std::string& record) const {
        std::string bytes = FileBytes(PathOf(name));
        ASSERT_EQ(bytes.size(), 1944u);
        EXPECT_EQ(Slice(bytes, 0, 972), std::string(972, '\0'));
        EXPECT_EQ(Slice(bytes, 972, 972), record);
        EXPECT_EQ(Entries(), std::vector<std::string>{name});
    }

    ScratchFolder folder_;
};

TEST_F(RecordFileTest, RecordOneLiesAt972BehindZeros) {
    std::string record = Record(3);
    ASSERT_TRUE(WriteApplication(PathOf("ORZACODE.ABC"), record).Written);
    ExpectOnlyApplication("ORZACODE.ABC", record);
}

TEST_F(RecordFileTest, ExistingFileIsReplacedWhole) {
    WriteFile(PathOf("ORZAANSI.XYZ"), std::string(5000, 'x'));
    std::string record = Record(9);
    ASSERT_TRUE(WriteApplication(PathOf("ORZAANSI.XYZ"), record).Written);
    ExpectOnlyApplication("ORZAANSI.XYZ", record);
}

TEST_F(RecordFileTest, EarlierFileStandsUntilTheNewOneIsClosed) {
    WriteFile(PathOf("ORZACOUR.OLD"), "earlier");
    ASSERT_TRUE(CreateRecordFile(PathOf("ORZACOUR.OLD"), RecordSize));
    ASSERT_TRUE(SeekRecord(1));
    std::string record = Record(1);
    ASSERT_TRUE(WriteRecord(record.data()));
    EXPECT_EQ(FileBytes(PathOf("ORZACOUR.OLD")), "earlier");
    ASSERT_TRUE(CloseRecordFile().Written);
    ExpectOnlyApplication("ORZACOUR.OLD", record);
}

TEST_F(RecordFileTest, RecordsFollowOneAnother) {
    std::string first = Record(1), second = Record(2), third = Record(3);
    ASSERT_TRUE(CreateRecordFile(PathOf("three"), RecordSize));
    ASSERT_TRUE(SeekRecord(1));
    ASSERT_TRUE(WriteRecord(first.data()));
    ASSERT_TRUE(WriteRecord(second.data()));  // the position moved on by one record
    ASSERT_TRUE(SeekRecord(0));
    ASSERT_TRUE(WriteRecord(third.data()));
    ASSERT_TRUE(CloseRecordFile().Written);
    std::string bytes = FileBytes(PathOf("three"));
    ASSERT_EQ(bytes.size(), 3u * 972);
    EXPECT_EQ(Slice(bytes, 0, 972), third);
    EXPECT_EQ(Slice(bytes, 972, 972), first);
    EXPECT_EQ(Slice(bytes, 1944, 972), second);
}

TEST_F(RecordFileTest, NewFileGetsTheModeOfAnyNewFile) {
    mode_t old = umask(022);
    ASSERT_TRUE(WriteApplication(PathOf("mode"), Record(0)).Written);
    umask(old);
    EXPECT_EQ(fs::status(PathOf("mode")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// A file replaced keeps the permission bits it had, whatever the umask
// would give a new one: a private application stays private.
struct KeptMode {
    mode_t Earlier;
    mode_t Umask;
};

void PrintTo(const KeptMode& mode, std::ostream* out) { *out << std::oct << mode.Earlier << " umask " << mode.Umask; }

class ReplacedFile : public RecordFileTest, public ::testing::WithParamInterface<KeptMode> {};

TEST_P(ReplacedFile, KeepsThePermissionBitsOfTheFileItReplaces) {
    WriteFile(PathOf("ORZACODE.ABC"), "earlier");
    ASSERT_EQ(chmod(PathOf("ORZACODE.ABC").c_str(), GetParam().Earlier), 0);
    mode_t old = umask(GetParam().Umask);
    RecordFileOutcome outcome = WriteApplication(PathOf("ORZACODE.ABC"), Record(6));
    umask(old);
    ASSERT_TRUE(outcome.Written) << outcome.Reason;
    ExpectOnlyApplication("ORZACODE.ABC", Record(6));
    struct stat written {};
    ASSERT_EQ(stat(PathOf("ORZACODE.ABC").c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, GetParam().Earlier);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplacedFile,
                         ::testing::Values(KeptMode{0600, 022}, KeptMode{0640, 022}, KeptMode{0755, 022},
                                           KeptMode{0666, 022}, KeptMode{0644, 077}, KeptMode{0604, 0}));

TEST_F(RecordFileTest, DirectoryWhereTheFileShouldGoFailsWithAReasonAndLeavesNothing) {
    fs::create_directory(PathOf("ORZADIST.DIR"));
    RecordFileOutcome outcome = WriteApplication(PathOf("ORZADIST.DIR"), Record(5));
    EXPECT_FALSE(outcome.Written);
    EXPECT_EQ(outcome.Reason, std::strerror(EISDIR));
    EXPECT_TRUE(fs::is_directory(PathOf("ORZADIST.DIR")));
    EXPECT_TRUE(fs::is_empty(PathOf("ORZADIST.DIR")));
    EXPECT_EQ(Entries(), std::vector<std::string>{"ORZADIST.DIR"});
}

TEST_F(RecordFileTest, MissingFolderFailsAtCreateAndEveryLaterStepSaysSo) {
    std::string name = PathOf("no-such-folder/ORZA-VGA.ABC");
    EXPECT_FALSE(CreateRecordFile(name, RecordSize));
    std::string record = Record(0);
    EXPECT_FALSE(SeekRecord(1));
    EXPECT_FALSE(WriteRecord(record.data()));
    RecordFileOutcome outcome = CloseRecordFile();
    EXPECT_FALSE(outcome.Written);
    EXPECT_EQ(outcome.Reason, std::strerror(ENOENT)) << "the first failure's reason";
    EXPECT_TRUE(Entries().empty());
}

// The file size limit makes the write itself fail part-way.
TEST_F(RecordFileTest, WriteThatFailsPartWayLeavesTheEarlierFileAsItWas) {
    WriteFile(PathOf("ORZACODE.ZZZ"), "the first application");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    RecordFileOutcome outcome = WriteApplication(PathOf("ORZACODE.ZZZ"), Record(7));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(outcome.Written);
    EXPECT_EQ(outcome.Reason, std::strerror(EFBIG));
    std::string bytes = FileBytes(PathOf("ORZACODE.ZZZ"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the first application");
    EXPECT_EQ(Entries(), std::vector<std::string>{"ORZACODE.ZZZ"});
}

TEST_F(RecordFileTest, FileWorksAgainAfterAFailure) {
    EXPECT_FALSE(CreateRecordFile(PathOf("missing/x"), RecordSize));
    EXPECT_FALSE(CloseRecordFile().Written);
    std::string record = Record(4);
    ASSERT_TRUE(WriteApplication(PathOf("after"), record).Written);
    EXPECT_EQ(Slice(FileBytes(PathOf("after")), 972, 972), record);
}

TEST_F(RecordFileTest, OperationsWithoutAnOpenFileFail) {
    std::string record = Record(0);
    ASSERT_TRUE(WriteApplication(PathOf("once"), record).Written);
    EXPECT_FALSE(SeekRecord(1));
    EXPECT_FALSE(WriteRecord(record.data()));
    EXPECT_FALSE(CloseRecordFile().Written);
    EXPECT_EQ(FileBytes(PathOf("once")).size(), 1944u);
}

TEST_F(RecordFileTest, SecondCreateDropsAnUnclosedFile) {
    ASSERT_TRUE(CreateRecordFile(PathOf("abandoned"), RecordSize));
    std::string record = Record(2);
    ASSERT_TRUE(WriteRecord(record.data()));
    ASSERT_TRUE(WriteApplication(PathOf("kept"), record).Written);
    EXPECT_EQ(Entries(), std::vector<std::string>{"kept"});
}

// --- Earlier files kept -------------------------------------------------------

// One road of the write: what the system offers, and the calls that name
// the file when the name is free.
struct Road {
    const char* Name;
    bool NoUnnamedFiles, NoRenameWithoutReplace;
    const char* NamingCalls;
};
void PrintTo(const Road& road, std::ostream* out) { *out << road.Name; }

class KeptEarlierFile : public RecordFileTest, public ::testing::WithParamInterface<Road> {
protected:
    void SetUp() override {
        road::NoUnnamedFiles = GetParam().NoUnnamedFiles;
        road::NoRenameWithoutReplace = GetParam().NoRenameWithoutReplace;
        road::Calls.clear();
    }
    void TearDown() override { road::NoUnnamedFiles = road::NoRenameWithoutReplace = false; }

    // The name is taken: said so, and only the other file is there, as it was.
    void ExpectTakenAndKept(const RecordFileOutcome& outcome, const std::string& name, const std::string& other) {
        EXPECT_FALSE(outcome.Written);
        EXPECT_TRUE(outcome.NameTaken);
        EXPECT_EQ(outcome.Reason, std::strerror(EEXIST));
        EXPECT_EQ(FileBytes(PathOf(name)), other);
        EXPECT_EQ(Entries(), std::vector<std::string>{name});
    }
};

TEST_P(KeptEarlierFile, AFreeNameIsWrittenByItsRoad) {
    mode_t old = umask(027);
    RecordFileOutcome outcome = WriteApplication(PathOf("ORZACODE.DUP"), Record(4), EarlierFile::Keep);
    umask(old);
    ASSERT_TRUE(outcome.Written) << outcome.Reason;
    ExpectOnlyApplication("ORZACODE.DUP", Record(4));
    EXPECT_FALSE(outcome.NameTaken);
    EXPECT_EQ(road::Calls, GetParam().NamingCalls);
    EXPECT_EQ(fs::status(PathOf("ORZACODE.DUP")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_P(KeptEarlierFile, ANameTakenBeforeTheStartIsRefusedAtOnce) {
    WriteFile(PathOf("ORZACODE.DUP"), "another applicant's");
    EXPECT_FALSE(CreateRecordFile(PathOf("ORZACODE.DUP"), RecordSize, EarlierFile::Keep));
    ExpectTakenAndKept(CloseRecordFile(), "ORZACODE.DUP", "another applicant's");
}

// Another session wins the name while this one writes: the name is taken
// at the very end, and the loser's file is gone without a trace.
TEST_P(KeptEarlierFile, ANameTakenWhileWritingIsRefusedAtTheClose) {
    ASSERT_TRUE(CreateRecordFile(PathOf("ORZACODE.DUP"), RecordSize, EarlierFile::Keep));
    ASSERT_TRUE(SeekRecord(1));
    std::string record = Record(8);
    ASSERT_TRUE(WriteRecord(record.data()));
    WriteFile(PathOf("ORZACODE.DUP"), "the winner's");
    ExpectTakenAndKept(CloseRecordFile(), "ORZACODE.DUP", "the winner's");
}

// A link that leads nowhere is a name taken too: nothing is made at its end.
TEST_P(KeptEarlierFile, ADanglingLinkIsANameTaken) {
    fs::create_symlink(PathOf("elsewhere"), PathOf("ORZACODE.DUP"));
    RecordFileOutcome outcome = WriteApplication(PathOf("ORZACODE.DUP"), Record(1), EarlierFile::Keep);
    EXPECT_FALSE(outcome.Written);
    EXPECT_TRUE(outcome.NameTaken);
    EXPECT_FALSE(fs::exists(PathOf("elsewhere")));
    EXPECT_EQ(Entries(), std::vector<std::string>{"ORZACODE.DUP"});
}

// After a name was taken the next one is free, and nothing of the first
// try is left.
TEST_P(KeptEarlierFile, TheNextNameAfterATakenOneIsWritten) {
    WriteFile(PathOf("ORZACODE.DUP"), "taken");
    EXPECT_TRUE(WriteApplication(PathOf("ORZACODE.DUP"), Record(2), EarlierFile::Keep).NameTaken);
    RecordFileOutcome outcome = WriteApplication(PathOf("ORZACODE.DU2"), Record(2), EarlierFile::Keep);
    ASSERT_TRUE(outcome.Written) << outcome.Reason;
    EXPECT_FALSE(outcome.NameTaken);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ORZACODE.DU2", "ORZACODE.DUP"}));
    EXPECT_EQ(Slice(FileBytes(PathOf("ORZACODE.DU2")), 972, 972), Record(2));
}

INSTANTIATE_TEST_SUITE_P(Roads, KeptEarlierFile,
                         ::testing::Values(Road{"UnnamedFileLinked", false, false, "linkat "},
                                           Road{"NamedFileRenamedWithoutReplacing", true, false, "renameat2 "},
                                           Road{"NamedFileLinkedWhereNoSuchRename", true, true, "renameat2 link "}),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.Name); });

// Replacing is the default, and a file replaced is no name taken.
TEST_F(RecordFileTest, AReplacedFileIsNoNameTaken) {
    WriteFile(PathOf("ORZACODE.DUP"), "earlier");
    RecordFileOutcome outcome = WriteApplication(PathOf("ORZACODE.DUP"), Record(3));
    ASSERT_TRUE(outcome.Written);
    EXPECT_FALSE(outcome.NameTaken);
    ExpectOnlyApplication("ORZACODE.DUP", Record(3));
}

}  // namespace
