// The drop-file readers: what each format's lines give, the lines that
// are not needed left unread, and the damaged or missing line found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door.h"
#include "door/dropfile.h"

namespace {

// Puts the ending after every line, the last one included; no lines at all give an empty file.
std::string Joined(const std::vector<std::string>& lines, const std::string& ending) {
    std::string text;
    for (const std::string& line : lines) text += line + ending;
    return text;
}

const std::vector<std::string> Door32 = {"2", "7", "38400", "ORZA BBS", "12", "Ada Lovelace", "Countess",
                                          "100", "45", "1", "2"};

std::vector<std::string> DoorSys() {
    // Filling all 52 lines with junk proves that the others are left unread: a reader that wanted
    // a number from one of them would fail.
    std::vector<std::string> lines(52, "junk");
    lines[9] = "GRACE HOPPER";
    lines[18] = "30";
    lines[19] = "GR";
    lines[35] = "Amazing Grace";
    return lines;
}

TEST(DropFileTest, Door32GivesTheConnectionAndTheCaller) {
    // Both line endings must give the same result; a carriage return left on a line would spoil
    // its number or name.
    for (const char* ending : {"\r\n", "\n"}) {
        DropFile drop;
        DropFileProblem problem;
        ASSERT_TRUE(ParseDropFile(Joined(Door32, ending), DropFormat::Door32, drop, problem)) << problem.Reason;
        EXPECT_EQ(drop.Comm, CommType::Telnet);
        EXPECT_EQ(drop.Handle, 7);
        EXPECT_EQ(drop.RealName, "Ada Lovelace");
        EXPECT_EQ(drop.Alias, "Countess");
        EXPECT_EQ(drop.MinutesLeft, 45);
        EXPECT_TRUE(drop.Ansi);
    }
}

TEST(DropFileTest, Door32LocalHasNoHandleAndAsciiNoAnsi) {
    std::vector<std::string> lines = Door32;
    lines[0] = "0";
    lines[9] = "0";
    DropFile drop;
    DropFileProblem problem;
    ASSERT_TRUE(ParseDropFile(Joined(lines, "\r\n"), DropFormat::Door32, drop, problem));
    EXPECT_FALSE(drop.Handle.has_value());
    EXPECT_FALSE(drop.Ansi);
}

TEST(DropFileTest, DoorSysGivesTheCaller) {
    DropFile drop;
    DropFileProblem problem;
    // The last line without its line end, as some boards write it.
    std::string text = Joined(DoorSys(), "\r\n");
    text.resize(text.size() - 2);
    ASSERT_TRUE(ParseDropFile(text, DropFormat::DoorSys, drop, problem)) << problem.Reason;
    EXPECT_EQ(drop.RealName, "GRACE HOPPER");
    EXPECT_EQ(drop.Alias, "Amazing Grace");
    EXPECT_EQ(drop.MinutesLeft, 30);
    EXPECT_TRUE(drop.Ansi);
    // This format yields no connection handle, so the field must stay empty rather than become 0.
    EXPECT_FALSE(drop.Handle.has_value());
}

TEST(DropFileTest, NamesKeepTheirCodePageBytesAndMayBeEmpty) {
    std::vector<std::string> lines = DoorSys();
    // The blanks around the name go, while 0x81 and 0x94 stay as they are: bytes above 0x7F are
    // letters in the code page, not controls, and are not converted.
    lines[9] = "  J\x81rgen M\x94ller ";
    // An empty alias line is accepted; that differs from a file that ends before the line, which
    // is an error.
    lines[35] = "";
    DropFile drop;
    DropFileProblem problem;
    ASSERT_TRUE(ParseDropFile(Joined(lines, "\n"), DropFormat::DoorSys, drop, problem));
    EXPECT_EQ(drop.RealName, "J\x81rgen M\x94ller");
    EXPECT_EQ(drop.Alias, "");
}

// One way to spoil a good file, with the line number and the reason the parser must then report.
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
    // Keeping Line - 1 lines makes the named line the first one missing: 10 leaves nine lines, and
    // 1 leaves an empty file.
    if (d.Cut) lines.resize(static_cast<std::size_t>(d.Line - 1));
    else lines[static_cast<std::size_t>(d.Line - 1)] = d.Text;
    DropFile drop;
    DropFileProblem problem;
    ASSERT_FALSE(ParseDropFile(Joined(lines, "\r\n"), d.Format, drop, problem));
    // The number reported counts from 1, as a person would count lines in the file, not from 0 as
    // the vector does.
    EXPECT_EQ(problem.Line, d.Line);
    EXPECT_EQ(problem.Reason, d.Reason);
}

// An empty line "cannot be read", while a line past the end "is missing"; the two comm type cases
// show the difference. 99999999999 does not fit in 32 bits, and +30 is refused for its sign
// although many number parsers accept one. The name with a NUL gives its length, 5, because a
// plain literal would stop at the NUL. Where Cut is true, Text is not used.
INSTANTIATE_TEST_SUITE_P(
    Lines, DropFileDamage,
    ::testing::Values(
        Damage{"Door32CommTypeThree", DropFormat::Door32, 1, "3", false, "(the comm type) cannot be read"},
        Damage{"Door32CommTypeEmpty", DropFormat::Door32, 1, "", false, "(the comm type) cannot be read"},
        Damage{"Door32HandleNegative", DropFormat::Door32, 2, "-1", false, "(the connection's handle) cannot be read"},
        Damage{"Door32HandleHuge", DropFormat::Door32, 2, "99999999999", false,
               "(the connection's handle) cannot be read"},
        Damage{"Door32NameWithTab", DropFormat::Door32, 6, "Ada\tL", false, "(the caller's name) cannot be read"},
        Damage{"Door32AliasWithEscape", DropFormat::Door32, 7, "\x1b[2J", false, "(the caller's handle) cannot be read"},
        Damage{"Door32MinutesWords", DropFormat::Door32, 9, "ten", false, "(the minutes left) cannot be read"},
        Damage{"Door32EmulationFive", DropFormat::Door32, 10, "5", false, "(the emulation) cannot be read"},
        Damage{"Door32EndsEarly", DropFormat::Door32, 10, "", true, "(the emulation) is missing"},
        Damage{"Door32Empty", DropFormat::Door32, 1, "", true, "(the comm type) is missing"},
        Damage{"DoorSysNameWithNul", DropFormat::DoorSys, 10, std::string("Gr\0ce", 5), false,
               "(the caller's name) cannot be read"},
        Damage{"DoorSysMinutesSigned", DropFormat::DoorSys, 19, "+30", false, "(the minutes left) cannot be read"},
        Damage{"DoorSysGraphicsWord", DropFormat::DoorSys, 20, "ANSI", false, "(the graphics mode) cannot be read"},
        Damage{"DoorSysEndsBeforeTheHandle", DropFormat::DoorSys, 36, "", true, "(the caller's handle) is missing"},
        Damage{"DoorSysEndsBeforeTheName", DropFormat::DoorSys, 10, "", true, "(the caller's name) is missing"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DropFileTest, GraphicsModesOfDoorSys) {
    // The first pair spells out its type so that the bare braces after it can take the same one.
    // GR counts in either case; NG and 7E are valid modes without ANSI, unlike the word ANSI,
    // which the damage cases refuse.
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
    // Neither the directory nor the letter case matters, just the last part of the path.
    EXPECT_EQ(DropFormatOfName("node7/Door.Sys"), DropFormat::DoorSys);
    EXPECT_EQ(DropFormatOfName("DORINFO1.DEF"), std::nullopt);
    // Here the known name is a directory, so it must not decide the format.
    EXPECT_EQ(DropFormatOfName("DOOR.SYS/extra"), std::nullopt);
}

// The caller's minutes left on the board are the most the door waits for
// a key: beside no idle limit, a longer one or a shorter one; never told,
// or more than the limit can count.
TEST(DropFileTest, TimeLeftCapsTheIdleLimit) {
    struct Case {
        unsigned Idle;
        int Minutes;
        unsigned Limit;
    };
    // An idle limit of 0 means none, and 0 minutes means the board told nothing. Ten minutes make
    // 600 seconds, which cuts 900 but leaves 300 alone. 999999999 minutes would be 59,999,999,940
    // seconds, more than 32 bits hold, so the result stops at 4294967295 instead of wrapping to
    // some short limit; beside an idle limit of 120 the 120 still wins.
    for (const Case& c : {Case{0, 10, 600}, Case{900, 10, 600}, Case{300, 10, 300}, Case{300, 0, 300},
                          Case{0, 0, 0}, Case{0, 999999999, 4294967295U}, Case{120, 999999999, 120}})
        EXPECT_EQ(IdleLimitWithinTimeLeft(c.Idle, c.Minutes), c.Limit) << c.Idle << " s, " << c.Minutes << " min";
}

}  // namespace
