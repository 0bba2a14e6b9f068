// The drop-file readers: what each format's lines give, the lines that
// are not needed left unread, and the damaged or missing line found.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "door/dropfile.h"
#include "tests/support/files.h"

namespace {

// Puts the ending behind the last line too; LastLineNeedsNoEnd has to cut it off again. No lines
// at all give an empty text, which the Door32Empty case relies on.
std::string Joined(const std::vector<std::string>& lines, const std::string& ending) {
    std::string text;
    for (const std::string& line : lines) text += line + ending;
    return text;
}

const std::vector<std::string> Door32 = {"2", "7", "38400", "ORZA BBS", "12", "Ada Lovelace", "Countess",
                                          "100", "45", "1", "2"};

std::vector<std::string> DoorSys() {
    std::vector<std::string> lines(52, "junk");
    lines[9] = "GRACE HOPPER";
    lines[18] = "30";
    lines[19] = "GR";
    lines[35] = "Amazing Grace";
    return lines;
}

// What a file that can be used gives: a table of files, each a change to
// one of the two above, and the fields it fills.
struct Reading {
    const char* Name;
    DropFormat Format;
    std::vector<std::pair<int, std::string>> Changes;  // line (from 1), its text
    std::size_t LineCount = 0;                          // 0: as the format's sample
    const char* Ending = "\r\n";
    CommType Comm = CommType::Local;
    std::optional<int> Handle;
    std::string RealName, Alias;
    std::optional<int> Minutes;
    bool Ansi = true;
};
// gtest finds this by the argument's type and prints the case's name in its messages instead of
// the bytes of the struct.
void PrintTo(const Reading& r, std::ostream* out) { *out << r.Name; }

class DropFileReading : public ::testing::TestWithParam<Reading> {};

TEST_P(DropFileReading, FillsTheRecord) {
    const Reading& r = GetParam();
    std::vector<std::string> lines = r.Format == DropFormat::Door32 ? Door32 : DoorSys();
    if (r.LineCount > 0) lines.resize(r.LineCount, "junk");
    for (const auto& [number, text] : r.Changes) lines[static_cast<std::size_t>(number - 1)] = text;
    DropFile drop;
    DropFileProblem problem;
    ASSERT_TRUE(ParseDropFile(Joined(lines, r.Ending), r.Format, drop, problem))
        << "line " << problem.Line << " " << problem.Reason;
    EXPECT_EQ(drop.Comm, r.Comm);
    // The optionals are compared whole, so a missing handle is not the same as handle 0. The
    // minutes work the same way: no limit differs from none left.
    EXPECT_EQ(drop.Handle, r.Handle);
    EXPECT_EQ(drop.RealName, r.RealName);
    EXPECT_EQ(drop.Alias, r.Alias);
    EXPECT_EQ(drop.MinutesLeft, r.Minutes);
    EXPECT_EQ(drop.Ansi, r.Ansi);
}

const std::string Ada = "Ada Lovelace", Countess = "Countess", Grace = "GRACE HOPPER", Amazing = "Amazing Grace";

INSTANTIATE_TEST_SUITE_P(
    Files, DropFileReading,
    ::testing::Values(
        Reading{"Door32", DropFormat::Door32, {}, 0, "\r\n", CommType::Telnet, 7, Ada, Countess, 45},
        Reading{"Door32LfEnds", DropFormat::Door32, {}, 0, "\n", CommType::Telnet, 7, Ada, Countess, 45},
        Reading{"Door32CrOnlyEnds", DropFormat::Door32, {}, 0, "\r", CommType::Telnet, 7, Ada, Countess, 45},
        Reading{"Door32LocalHasNoHandle", DropFormat::Door32, {{1, "0"}}, 0, "\r\n", CommType::Local, {}, Ada,
                Countess, 45},
        Reading{"Door32CommTypeThreeIsASocket", DropFormat::Door32, {{1, "3"}}, 0, "\r\n", CommType::Socket, 7, Ada,
                Countess, 45},
        Reading{"Door32AsciiHasNoAnsi", DropFormat::Door32, {{10, "0"}}, 0, "\r\n", CommType::Telnet, 7, Ada,
                Countess, 45, false},
        Reading{"Door32MinutesBelowZeroAreNoLimit", DropFormat::Door32, {{9, "-1"}}, 0, "\r\n", CommType::Telnet,
                7, Ada, Countess, std::nullopt},
        Reading{"Door32ZeroMinutesAreZero", DropFormat::Door32, {{9, " 0 "}}, 0, "\r\n", CommType::Telnet, 7, Ada,
                Countess, 0},
        Reading{"DoorSys52Lines", DropFormat::DoorSys, {}, 0, "\r\n", CommType::Local, {}, Grace, Amazing, 30},
        // The first form of the format: no handle, the name in both fields.
        Reading{"DoorSys31Lines", DropFormat::DoorSys, {}, 31, "\r\n", CommType::Local, {}, Grace, Grace, 30},
        Reading{"DoorSys31LinesCrOnly", DropFormat::DoorSys, {}, 31, "\r", CommType::Local, {}, Grace, Grace, 30},
        Reading{"DoorSysMinutesBelowZero", DropFormat::DoorSys, {{19, "-30"}}, 0, "\r\n", CommType::Local, {},
                Grace, Amazing, std::nullopt},
        // Names: a tab is a blank, other control characters stay bytes (the
        // screen shows their pictures), UTF-8 becomes the code page's bytes
        // and what it lacks "?", code page bytes stay as they are.
        Reading{"NameWithTabs", DropFormat::Door32, {{6, "\tAda\tLovelace\t"}}, 0, "\r\n", CommType::Telnet, 7,
                Ada, Countess, 45},
        Reading{"AliasWithEscape", DropFormat::Door32, {{7, "\x1b[2J"}}, 0, "\r\n", CommType::Telnet, 7, Ada,
                "\x1b[2J", 45},
        Reading{"NameInUtf8", DropFormat::Door32, {{6, "Jos\xc3\xa9 M\xc3\xbcller"}}, 0, "\r\n", CommType::Telnet,
                7, "Jos\x82 M\x81ller", Countess, 45},
        Reading{"NameInUtf8LackingInTheCodePage", DropFormat::DoorSys, {{10, "\xc5\x81ukasz \xe2\x82\xac"}}, 0,
                "\r\n", CommType::Local, {}, "?ukasz ?", Amazing, 30},
        Reading{"NameInTheCodePage", DropFormat::DoorSys, {{10, "  J\x81rgen M\x94ller "}}, 0, "\n",
                CommType::Local, {}, "J\x81rgen M\x94ller", Amazing, 30},
        Reading{"EmptyHandle", DropFormat::DoorSys, {{36, ""}}, 0, "\r\n", CommType::Local, {}, Grace, "", 30}),
    [](const auto& info) { return std::string(info.param.Name); });

// The last line without its line end, as some boards write it.
TEST(DropFileTest, LastLineNeedsNoEnd) {
    DropFile drop;
    DropFileProblem problem;
    std::string text = Joined(DoorSys(), "\r\n");
    text.resize(text.size() - 2);
    ASSERT_TRUE(ParseDropFile(text, DropFormat::DoorSys, drop, problem)) << problem.Reason;
    EXPECT_EQ(drop.Alias, "Amazing Grace");
}

struct Damage {
    const char* Name;
    DropFormat Format;
    int Line;         // from 1
    std::string Text; // put there; with Cut, the file ends before it instead
    bool Cut = false;
    const char* Reason = "";
};
void PrintTo(const Damage& d, std::ostream* out) { *out << d.Name; }

class DropFileDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(DropFileDamage, NamesTheLine) {
    const Damage& d = GetParam();
    std::vector<std::string> lines = d.Format == DropFormat::Door32 ? Door32 : DoorSys();
    if (d.Cut) lines.resize(static_cast<std::size_t>(d.Line - 1));
    else lines[static_cast<std::size_t>(d.Line - 1)] = d.Text;
    DropFile drop;
    DropFileProblem problem;
    ASSERT_FALSE(ParseDropFile(Joined(lines, "\r\n"), d.Format, drop, problem));
    EXPECT_EQ(problem.Line, d.Line);
    EXPECT_EQ(problem.Reason, d.Reason);
}

// The same text can be good in one field and damage in another: -1 is refused as a handle but
// means no limit as minutes. A minus must have digits behind it and may stand once, and a plus is
// refused. 99999999999 is all digits but does not fit a 32-bit int. The names with a NUL are built
// with an explicit length, because a string made from the bare literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Lines, DropFileDamage,
    ::testing::Values(
        Damage{"Door32CommTypeFour", DropFormat::Door32, 1, "4", false, "(the comm type) cannot be read"},
        Damage{"Door32CommTypeEmpty", DropFormat::Door32, 1, "", false, "(the comm type) cannot be read"},
        Damage{"Door32HandleNegative", DropFormat::Door32, 2, "-1", false, "(the connection's handle) cannot be read"},
        Damage{"Door32HandleHuge", DropFormat::Door32, 2, "99999999999", false,
               "(the connection's handle) cannot be read"},
        Damage{"Door32AliasWithNul", DropFormat::Door32, 7, std::string("Count\0ess", 10), false,
               "(the caller's handle) cannot be read"},
        Damage{"Door32MinutesWords", DropFormat::Door32, 9, "ten", false, "(the minutes left) cannot be read"},
        Damage{"Door32MinutesMinusAlone", DropFormat::Door32, 9, "-", false, "(the minutes left) cannot be read"},
        Damage{"Door32MinutesMinusTwice", DropFormat::Door32, 9, "--5", false, "(the minutes left) cannot be read"},
        Damage{"Door32EmulationFive", DropFormat::Door32, 10, "5", false, "(the emulation) cannot be read"},
        Damage{"Door32EndsEarly", DropFormat::Door32, 10, "", true, "(the emulation) is missing"},
        Damage{"Door32Empty", DropFormat::Door32, 1, "", true, "(the comm type) is missing"},
        Damage{"DoorSysNameWithNul", DropFormat::DoorSys, 10, std::string("Gr\0ce", 5), false,
               "(the caller's name) cannot be read"},
        Damage{"DoorSysMinutesSigned", DropFormat::DoorSys, 19, "+30", false, "(the minutes left) cannot be read"},
        Damage{"DoorSysGraphicsWord", DropFormat::DoorSys, 20, "ANSI", false, "(the graphics mode) cannot be read"},
        Damage{"DoorSysEndsBeforeTheGraphics", DropFormat::DoorSys, 20, "", true, "(the graphics mode) is missing"},
        Damage{"DoorSysEndsBeforeTheName", DropFormat::DoorSys, 10, "", true, "(the caller's name) is missing"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DropFileTest, GraphicsModesOfDoorSys) {
    // The first pair spells out the type; the braces after it are taken as the same type.
    for (auto [mode, ansi] : {std::pair{"GR", true}, {"gr", true}, {"NG", false}, {"7E", false}}) {
        std::vector<std::string> lines = DoorSys();
        lines[19] = mode;
        DropFile drop;
        DropFileProblem problem;
        ASSERT_TRUE(ParseDropFile(Joined(lines, "\r\n"), DropFormat::DoorSys, drop, problem)) << mode;
        EXPECT_EQ(drop.Ansi, ansi) << mode;
    }
}

TEST(DropFileTest, FormatOfName) {
    EXPECT_EQ(DropFormatOfName("/bbs/node1/DOOR32.SYS"), DropFormat::Door32);
    EXPECT_EQ(DropFormatOfName("door32.sys"), DropFormat::Door32);
    // The last part of the path decides, in any mix of capitals. In the final check that part is
    // extra, so the DOOR.SYS before it counts for nothing.
    EXPECT_EQ(DropFormatOfName("node7/Door.Sys"), DropFormat::DoorSys);
    EXPECT_EQ(DropFormatOfName("DORINFO1.DEF"), std::nullopt);
    EXPECT_EQ(DropFormatOfName("DOOR.SYS/extra"), std::nullopt);
}

// The file itself: only a regular file of a drop file's size is read,
// and nothing else is ever waited on (a FIFO without a writer, a device
// that never ends); each refused with the file's name and why.
TEST(DropFileTest, OnlyARegularFileOfADropFilesSizeIsRead) {
    ScratchFolder folder;
    auto write = [&](const char* name, std::string text) {
        std::filesystem::path path = folder.Path() / name;
        // Binary mode keeps the CR LF ends as given. The stream is a temporary that closes at the
        // end of this statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    };
    // A DOOR32.SYS padded at its end to the size given.
    auto padded = [](std::size_t size) {
        std::string text = Joined(Door32, "\r\n");
        // The blanks go behind the last line end, so the lines that are read stay intact and the
        // size alone decides.
        text.resize(size, ' ');
        return text;
    };
    std::string fifo = (folder.Path() / "DOOR.SYS").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string tooLarge = ": is larger than 8192 bytes, so no drop file";
    struct Case {
        std::string Path;
        std::string Error;  // empty: read
    };
    // A file of exactly MostDropFileBytes is read, and one byte more is refused. The whole list is
    // built before the first file is loaded, so the two padded files need different names; they
    // differ in capitals, which a case-sensitive file system keeps apart.
    for (const Case& c : {Case{write("door32.sys", padded(MostDropFileBytes)), ""},
                          Case{write("DOOR32.SYS", padded(MostDropFileBytes + 1)), tooLarge},
                          Case{fifo, ": is not a regular file"},
                          Case{"/dev/zero", ": is not a regular file"},
                          Case{folder.Path().string(), ": is not a regular file"},
                          Case{(folder.Path() / "none").string(), ": No such file or directory"}}) {
        DropFile drop;
        std::string error;
        bool read = LoadDropFile(c.Path, drop, error);
        EXPECT_EQ(read, c.Error.empty()) << c.Path << ": " << error;
        if (read) EXPECT_EQ(drop.Alias, "Countess");
        else EXPECT_EQ(error, c.Path + c.Error);
    }
}

// A file named neither DOOR32.SYS nor DOOR.SYS is told by its first line.
TEST(DropFileTest, FormatOfAnyOtherNameIsToldByTheFirstLine) {
    ScratchFolder folder;
    std::filesystem::path door32 = folder.Path() / "node1.drop", doorSys = folder.Path() / "node2.drop";
    std::ofstream(door32, std::ios::binary) << Joined(Door32, "\r\n");
    std::vector<std::string> lines = DoorSys();
    // The sample's first line is junk, which would not tell the format here; a port name does, as
    // the plain number does for the other file.
    lines[0] = "COM1:";
    std::ofstream(doorSys, std::ios::binary) << Joined(lines, "\r\n");
    DropFile drop;
    std::string error;
    ASSERT_TRUE(LoadDropFile(door32.string(), drop, error)) << error;
    EXPECT_EQ(drop.Format, DropFormat::Door32);
    // The same record is used again, so this load has to replace the format that the first one
    // left in it.
    ASSERT_TRUE(LoadDropFile(doorSys.string(), drop, error)) << error;
    EXPECT_EQ(drop.Format, DropFormat::DoorSys);
}

}  // namespace
