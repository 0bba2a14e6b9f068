// appread as a program on files that the tests build: the text view of each
// position with its form's labels, answers carried over, JSON parsed back,
// CSV quoting, every kind of damage and note of --check, files that cannot
// be read, folders of mixed files, and the command line.
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <set>

#include "reader/files.h"
#include "reader_support.h"

// A position as test parameter: by its name.
void PrintTo(const PositionLayout& position, std::ostream* out) { *out << position.Name; }

namespace {

using namespace reader_test;
using nlohmann::json;

// The pointer from PositionOfCode is dereferenced at once, so the code passed in must name a
// position. The codes 0, 5, 7 and 9, which other tests use as damage, must not come through here.
const PositionLayout& Position(std::uint8_t code) { return *PositionOfCode(code); }

// A line of the text view: the label in a column of 30, then the value;
// no blanks after an empty one.
std::string Shown(const std::string& label, const std::string& value) {
    // An empty value gets no padding, so the expected line ends right after the label. For a
    // filled one the blanks are 30 less the label's length: "HANDLE:" has 7 characters and is
    // followed by 23 blanks. The subtraction is unsigned, so a label with a value must not be
    // longer than 30 characters, or the count would wrap round to a huge number.
    if (value.empty()) return "  " + label + "\n";
    return "  " + label + std::string(30 - label.size(), ' ') + value + "\n";
}

// The programmer's application of the golden file, typed by a user.
ApplicationBuilder ZedsApplication() {
    // The builder is made anew on each call and returned by value, so a test may change, cut or
    // spoil its copy without touching what another test gets. The phone number is set as ten bare
    // digits; the dashes in the text view are expected to come from the program. Tests that
    // compare whole outputs rely on these exact values.
    ApplicationBuilder b;
    b.Code(2)
        .Set(RecordField::Handle, "Zed")
        .Set(RecordField::RealName, "Ann Lee")
        .Set(RecordField::Age, "27")
        .Set(RecordField::PhoneNumber, "5551234567")
        .Set(RecordField::CityState, "Oslo,NO")
        .Set(RecordField::YearsActive, "05")
        .Set(RecordField::WorkCount, "12")
        .Set(RecordField::ToolsUsed, "C, Pascal")
        .Set(RecordField::Affiliations, "none");
    // The chain above changed b itself, so what is returned carries every answer set there.
    return b;
}

// ---- the text view ----

TEST(TextView, ShowsTheProgrammersFormWordForWord) {
    // No position is set apart from code 2, and the form's own labels are compared letter by
    // letter, their spellings included. The whole output is one string here, so an added line, a
    // lost blank or another order of fields fails the test.
    ScratchFolder folder;
    ZedsApplication().WriteTo(folder.Path() / "ORZACODE.ZED");
    RunResult r = RunAppread({"ORZACODE.ZED"}, folder.Path());
    EXPECT_EQ(r.Out,
              "ORZACODE.ZED: programmer (position code 2)\n"
              "  HANDLE:                       Zed\n"
              "  REAL NAME:                    Ann Lee\n"
              "  AGE:                          27\n"
              "  PHONE NUMBER:                 555-123-4567\n"
              "  CITY,STATE:                   Oslo,NO\n"
              "  YEARS CODING:                 05\n"
              "  PROGAMS MADE:                 12\n"
              "  LANGUGES USED:                C, Pascal\n"
              "  PREVIOUS AFFILIATIONS         none\n");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Status, 0);
}

// Descriptions 1, 3 and 5 are filled and 2 and 4 left empty, so the expected text shows that an
// empty line keeps its number and does not move the later ones up. The number of an empty line has
// no blanks after it. Only this stretch of the output is searched for, since the fields before it
// are not the subject.
TEST(TextView, ShowsTheDescriptionUnderItsHeadingInOrder) {
    ScratchFolder folder;
    ApplicationBuilder b;
    b.Code(1).Set(RecordField::Handle, "Ink").Set(RecordField::CanAnimate, "Y");
    b.Set(RecordField::Description1, "first").Set(RecordField::Description3, "third");
    b.Set(RecordField::Description5, "fifth").Set(RecordField::Affiliations, "ACiD? no");
    b.WriteTo(folder.Path() / "ORZAANSI.INK");
    RunResult r = RunAppread({"ORZAANSI.INK"}, folder.Path());
    EXPECT_NE(r.Out.find(Shown("CAN YOU DO ANSIMATIONS:", "Y") + Shown("CAN YOU DO MULTI-PAGE ANSIS:", "") +
                         Shown("PROGRAMS USED:", "") +
                         "  IN THE FOLLOWING SPACES PLEASE DESCRIBE YOUR ANSI STYLE AND TYPES:\n"
                         "    1  first\n"
                         "    2\n"
                         "    3  third\n"
                         "    4\n"
                         "    5  fifth\n" +
                         Shown("PREVIOUS AFFILIATIONS", "ACiD? no")),
              std::string::npos)
        << r.Out;
    EXPECT_EQ(r.Status, 0);
}

// The parameter is a whole PositionLayout, so each case has the form's fields at hand through
// GetParam without looking the position up again. The PrintTo above the namespace gives a failed
// case a readable name.
class EveryPosition : public ::testing::TestWithParam<PositionLayout> {};

// Each field of the form on a line of its own, in the form's order, with
// its label and its value; nothing else but the heading and description.
TEST_P(EveryPosition, ShowsEachFieldByItsLabelInTheFormsOrder) {
    // The file name is built from the position itself, and appread runs without arguments, so it
    // has to find the file in its current folder. That ties three things together: the name's
    // start, the position code in the record and the form that is shown.
    const PositionLayout& position = GetParam();
    ScratchFolder folder;
    SoundApplication(position).WriteTo(folder.Path() / FileName(position, "TST"));
    RunResult r = RunAppread({}, folder.Path());
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> lines = Lines(r.Out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], FileName(position, "TST") + ": " + position.Name + " (position code " +
                            std::to_string(position.Code) + ")");
    std::size_t next = 1;
    for (const FormFieldLayout& field : position.Fields) {
        ASSERT_LT(next, lines.size());
        std::string value = ValueFor(field);
        // The record holds a phone number as digits alone, while a picture with dashes shows them
        // in groups of 3, 3 and 4. A stored 5551234567 is therefore expected as 555-123-4567.
        // ValueFor must give at least 6 characters for such a field, since substr throws when it
        // starts past the end.
        if (std::string(field.Picture) == "###-###-####")
            value = value.substr(0, 3) + "-" + value.substr(3, 3) + "-" + value.substr(6);
        // A field without a label is a description line. Its heading stands once, before the first
        // of them, so one extra line is skipped at Description1 and at no other field. The number
        // shown comes from the record's layout and not from a count kept here.
        if (field.Label == nullptr) {
            if (field.Field == RecordField::Description1) ++next;  // the heading
            int line = LayoutOf(field.Field).Line;
            EXPECT_EQ(lines[next], "    " + std::to_string(line) + "  " + value);
        } else {
            EXPECT_EQ(lines[next] + "\n", Shown(field.Label, value));
        }
        ++next;
    }
    // After the last field next must equal the number of lines. This catches output behind the
    // form, such as a carried-over section that should not be there, which the loop alone would
    // not see.
    EXPECT_EQ(next, lines.size()) << r.Out;
}

// The test framework takes only letters, digits and underscores in the name of a case, so the
// blanks in a position's name are turned into underscores.
INSTANTIATE_TEST_SUITE_P(Positions, EveryPosition, ::testing::ValuesIn(PositionLayouts),
                         [](const auto& info) {
                             std::string name = info.param.Name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A distribution site applied for after an ANSI artist in the same run:
// the ANSI answers are in its record though its form does not show them.
TEST(TextView, ListsAnswersCarriedOverAfterTheFormsFields) {
    // SoundApplication fills the fields of the form for position 4, and the three answers set on
    // top of it are not on that form. They must therefore show up in the carried-over section,
    // under titles that differ from the labels of the ANSI form.
    ScratchFolder folder;
    ApplicationBuilder b = SoundApplication(Position(4));
    b.Set(RecordField::CanAnimate, "Y").Set(RecordField::YearsActive, "07").Set(RecordField::ToolsUsed, "TheDraw");
    b.WriteTo(folder.Path() / "ORZADIST.SYS");
    RunResult r = RunAppread({"ORZADIST.SYS"}, folder.Path());
    std::size_t heading = r.Out.find("  Not on this position's form (carried over from an earlier application):\n");
    ASSERT_NE(heading, std::string::npos) << r.Out;
    std::string after = r.Out.substr(heading);
    // Four lines are the heading and the three answers. Together with the three searches below,
    // each begun at a line break, this leaves no room for a further carried-over field.
    EXPECT_EQ(Lines(after).size(), 4u) << after;
    EXPECT_NE(after.find("\n" + Shown("YEARS ACTIVE", "07")), std::string::npos) << after;
    EXPECT_NE(after.find("\n" + Shown("CAN ANIMATE", "Y")), std::string::npos) << after;
    EXPECT_NE(after.find("\n" + Shown("TOOLS USED", "TheDraw")), std::string::npos) << after;
    // Both sides are positions in the full output. If the title also stood among the form's own
    // fields, the first find would stop there and come out smaller than the heading's position
    // plus the offset behind it.
    EXPECT_EQ(r.Out.find("YEARS ACTIVE"), heading + after.find("YEARS ACTIVE")) << "before the heading";
    EXPECT_EQ(r.Status, 0);
}

// Every answer set here belongs to the form of position 3, so the section has nothing to list and
// its heading must be left out as well.
TEST(TextView, NoCarriedOverHeadingWhenNothingIsCarried) {
    ScratchFolder folder;
    SoundApplication(Position(3)).WriteTo(folder.Path() / "ORZACOUR.X");
    RunResult r = RunAppread({"ORZACOUR.X"}, folder.Path());
    EXPECT_EQ(r.Out.find("carried over"), std::string::npos) << r.Out;
}

// Code page 437 text above 127 as the glyphs' UTF-8 in a UTF-8 locale, as
// Latin-1 bytes where the glyph is there, as the code page's own bytes on a
// bulletin-board terminal; in the C locale plain stand-ins, so that no byte
// above 127 goes out. Lines are "+" wherever the set has none.
TEST(TextView, ShowsCodePageGlyphsInTheLocalesCharacterSet) {
    // One file is read four times, with only the locale and the terminal changed, so the
    // differences lie in the output step alone. The handle mixes an accented letter, three
    // line-drawing characters and a sharp s. Latin-1 has the first and the last but no lines,
    // which is why its expected text keeps \xE9 and \xDF around "+++".
    ScratchFolder folder;
    ZedsApplication().Set(RecordField::Handle, "Jos\x82 \xC9\xCD\xBB \xE1").WriteTo(folder.Path() / "ORZACODE.JOS");
    RunResult utf8 = RunAppread({"ORZACODE.JOS"}, folder.Path(), "C.UTF-8");
    EXPECT_NE(utf8.Out.find("HANDLE:                       Jos\u00e9 \u2554\u2550\u2557 \u00df\n"), std::string::npos)
        << utf8.Out;
    RunResult ascii = RunAppread({"ORZACODE.JOS"}, folder.Path(), "C");
    EXPECT_NE(ascii.Out.find("HANDLE:                       Jose +++ B\n"), std::string::npos) << ascii.Out;
    // The test c > 0 also refuses bytes above 127 where char is signed, since they are negative
    // there. The upper bound shuts out 127 itself, which is a control character.
    EXPECT_TRUE(std::all_of(ascii.Out.begin(), ascii.Out.end(), [](char c) { return c > 0 && c < 127; }));
    RunResult latin1 = RunAppread({"ORZACODE.JOS"}, folder.Path(), "en_US.ISO-8859-1");
    EXPECT_NE(latin1.Out.find("HANDLE:                       Jos\xE9 +++ \xDF\n"), std::string::npos) << latin1.Out;
    // The locale is still C, so it is the terminal's name that makes the difference: the same
    // bytes that came out as "Jose +++ B" now leave unchanged.
    RunResult board = RunAppread({"ORZACODE.JOS"}, folder.Path(), "C", "ansi-bbs");
    EXPECT_NE(board.Out.find("HANDLE:                       Jos\x82 \xC9\xCD\xBB \xE1\n"), std::string::npos) << board.Out;
}

// Every byte of the record as its glyph: the control bytes as the PC's
// pictures of them, never as themselves.
TEST(TextView, ControlBytesGoOutAsTheirPictures) {
    ScratchFolder folder;
    // The first part is given with its length, 10: a, ESC, [, 2, J, then 07, 08, 0A, 0D and 7F. A
    // zero byte and "z" follow, so the handle is 12 bytes long, and the "z" proves that the zero
    // does not end the text.
    std::string nasty = std::string("a\x1b[2J\x07\x08\x0a\x0d\x7f", 10) + std::string(1, '\0') + "z";
    ZedsApplication().Set(RecordField::Handle, nasty).WriteTo(folder.Path() / "ORZACODE.CTL");
    for (const char* locale : {"C.UTF-8", "C"}) {
        RunResult r = RunAppread({"ORZACODE.CTL"}, folder.Path(), locale);
        // The byte is compared as unsigned, because the UTF-8 bytes of the pictures are above 127
        // and would be negative, and so below 0x20, where char is signed. DEL is above 0x20 and
        // passes this check, hence the separate count after it.
        for (char c : r.Out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << locale << int{c};
        EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\x7f'), 0) << locale;
        // Ten lines are the heading and the nine fields of the programmer's form. A line feed of
        // the handle sent as it is would make eleven.
        EXPECT_EQ(Lines(r.Out).size(), 10u) << locale << r.Out;
    }
    RunResult r = RunAppread({"ORZACODE.CTL"}, folder.Path());
    // The expected text follows the bytes one by one: ESC gives the left arrow, 07 the bullet, 08
    // and 0A the two inverse signs, 0D the note, 7F the house, and the zero byte a blank.
    EXPECT_NE(r.Out.find("a\u2190[2J\u2022\u25d8\u25d9\u266a\u2302 z\n"), std::string::npos) << r.Out;
}

// ---- JSON ----

std::string Utf8(std::string_view cp437) {
    // The expected side of the JSON comparison, written by hand so that it does not lean on the
    // program's own table. It knows just the five special bytes listed here and copies the rest
    // unchanged, which is right for ASCII. A test that uses another byte above 127 or another
    // control byte must add its case first.
    std::string out;
    for (char c : cp437) {
        switch (static_cast<unsigned char>(c)) {
        case 0x82: out += "\u00e9"; break;
        case 0xDB: out += "\u2588"; break;
        case 0x1B: out += "\u2190"; break;
        case 0x0A: out += "\u25d9"; break;
        case 0x00: out += " "; break;
        default: out += c;
        }
    }
    return out;
}

// The set of keys each JSON object must have, no more and no fewer. The key file_hex is not among
// them, since it appears only for a name that is not UTF-8. The test compares sets, so the order
// here is not checked.
const std::vector<std::string>& ExpectedKeys() {
    static const std::vector<std::string> keys = {
        "file",         "position_code", "position",       "handle",       "real_name",
        "phone_number", "city_state",    "age",            "years_active", "work_count",
        "can_animate",  "can_multi_page", "affiliations",  "tools_used",   "bbs_name",
        "nets_online",  "reserved",      "hd_space",       "bbs_phone",    "descriptions"};
    return keys;
}

// One run over a folder with a file for each position gives one JSON object a line. A line is
// matched to its position by the code it states, not by its place, because the folder is read in
// name order and the layouts have an order of their own.
TEST(Json, EachPositionParsesBackToItsFieldsUnderStableKeys) {
    ScratchFolder folder;
    for (const PositionLayout& position : PositionLayouts) SoundApplication(position).WriteTo(folder.Path() / FileName(position, "J"));
    RunResult r = RunAppread({"--json"}, folder.Path());
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), std::size(PositionLayouts));
    std::set<std::string> seen;
    for (const std::string& line : lines) {
        json application = json::parse(line);
        std::vector<std::string> keys;
        for (const auto& item : application.items()) keys.push_back(item.key());
        // Comparing whole sets finds both a lost key and a new one. Keys are expected even for
        // fields that the position's form does not have.
        EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()),
                  std::set<std::string>(ExpectedKeys().begin(), ExpectedKeys().end()));
        const PositionLayout& position = Position(application["position_code"].get<std::uint8_t>());
        EXPECT_EQ(application["file"], FileName(position, "J"));
        EXPECT_EQ(application["position"], position.Name);
        ASSERT_EQ(application["descriptions"].size(), 5u);
        for (const FormFieldLayout& field : position.Fields) {
            const RecordFieldLayout& layout = LayoutOf(field.Field);
            // Line is 0 for an ordinary field, which is found under its own key. For a description
            // it is 1 to 5, and the array counts from 0, so description 1 is element 0. The value
            // is compared as stored: a phone number has no dashes here, unlike in the text view.
            const json& value = layout.Line ? application["descriptions"][layout.Line - 1] : application[layout.Key];
            EXPECT_EQ(value, ValueFor(field)) << position.Name << " " << layout.Name;
        }
        EXPECT_EQ(application["reserved"], "");
        seen.insert(position.Name);
    }
    // The set holds each name once. With the line count checked above, equal sizes mean that no
    // position came twice in place of another.
    EXPECT_EQ(seen.size(), std::size(PositionLayouts));
}

TEST(Json, EscapesQuotesBackslashesAndCarriesGlyphsAsUtf8) {
    ScratchFolder folder;
    // The length 10 covers q, a quote, b, a backslash, s, a slash and the four bytes 82, DB, 1B
    // and 0A. The zero byte is added after it, so the value ends in one, and Utf8 turns it into a
    // blank that must not be dropped.
    std::string handle("q\"b\\s/\x82\xDB\x1B\x0A", 10);
    handle += '\0';
    ZedsApplication().Set(RecordField::Handle, handle).Set(RecordField::Description2, "\"line\"").WriteTo(
        folder.Path() / "ORZACODE.ESC");
    // A name mixes what JSON must escape with two kinds of high bytes: \xff is not UTF-8 and
    // becomes the replacement character, while \xc2\x9b is the proper UTF-8 of U+009B and is kept,
    // but as an escape. The line count below also shows that the name's line feed did not split
    // the output.
    std::string oddName = "ORZACODE.\"\n\t\xff\x1b\xc2\x9b";
    ZedsApplication().WriteTo(folder.Path() / oddName);
    RunResult r = RunAppread({"--json", "ORZACODE.ESC", oddName}, folder.Path());
    std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 2u) << r.Out;
    json first = json::parse(lines[0]);
    EXPECT_EQ(first["handle"], Utf8(handle));
    EXPECT_EQ(first["descriptions"][1], "\"line\"");
    json second = json::parse(lines[1]);
    EXPECT_EQ(second["file"], "ORZACODE.\"\n\t\uFFFD\x1b\u009b");
    // Escaped, never sent as they are: ESC and the C1 CSI.
    EXPECT_NE(lines[1].find(std::string(R"("file":"ORZACODE.\"\n\t)") + "\xef\xbf\xbd" + R"(\u001b\u009b")"),
              std::string::npos)
        << lines[1];
    EXPECT_EQ(r.Status, 0) << r.Err;
}

TEST(Json, FieldsPastTheEndOfAShortFileAreNull) {
    ScratchFolder folder;
    // The file ends 850 bytes into the record. Description 1 has its length byte at 817 and is
    // there whole. Description 2 starts at 848 with length 0, so its empty text is complete
    // although its room is cut, and it reads as "". Description 3 would start at 879, past the
    // end, so it and the later ones are null.
    ZedsApplication().Set(RecordField::Description1, "kept").Resize(RecordStart + 850).WriteTo(folder.Path() / "ORZACODE.CUT");
    RunResult r = RunAppread({"--json", "ORZACODE.CUT"}, folder.Path());
    json application = json::parse(r.Out);
    EXPECT_EQ(application["handle"], "Zed");
    EXPECT_EQ(application["descriptions"], json::parse(R"(["kept", "", null, null, null])"));
    EXPECT_EQ(r.Status, 1);
    // 1822 is 972 + 850, the place where the file stops.
    EXPECT_NE(r.Err.find("ORZACODE.CUT: byte 1822: damage"), std::string::npos) << r.Err;
}

// A string whose text the file holds only in part is missing as a whole,
// not an empty or a shortened text.
TEST(Json, AStringCutInsideItsTextIsNull) {
    ScratchFolder folder;
    // Counted from the record's start, byte 0 is the position code, byte 1 the handle's length and
    // bytes 2 to 4 hold "Zed". The three sizes keep none, one and two of its letters, while the
    // length byte still says 3. At 5 bytes, below, the text is complete and the handle is read,
    // although the rest of its room is not in the file.
    for (std::size_t size : {RecordStart + 2, RecordStart + 3, RecordStart + 4}) {
        ZedsApplication().Resize(size).WriteTo(folder.Path() / "ORZACODE.CUT");
        RunResult r = RunAppread({"--json", "ORZACODE.CUT"}, folder.Path());
        json application = json::parse(r.Out);
        EXPECT_EQ(application["handle"], nullptr) << size;
        EXPECT_EQ(application["real_name"], nullptr) << size;
    }
    ZedsApplication().Resize(RecordStart + 5).WriteTo(folder.Path() / "ORZACODE.CUT");
    json whole = json::parse(RunAppread({"--json", "ORZACODE.CUT"}, folder.Path()).Out);
    EXPECT_EQ(whole["handle"], "Zed");
    EXPECT_EQ(whole["real_name"], nullptr);
}

// ---- CSV ----

// RFC 4180 read back: rows of fields, each row ended by CRLF.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    // The result starts with one row of one empty field, and each CRLF opens another such row.
    // Well-formed text therefore leaves a single empty row at the end, which is checked and taken
    // off. The tests use this reader instead of splitting at line breaks because a quoted cell may
    // hold commas, quotes and line breaks of its own.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Taken anew for each character, because adding a field or a row may move the strings and
        // leave an older reference dangling. The branches that add one do not use it afterwards.
        std::string& field = rows.back().back();
        if (quoted) {
            // Inside quotes a pair of quotes stands for one and a single quote ends the quoted
            // part. The text "a""b" between its outer quotes reads as a"b: at the first of the
            // pair the index steps over the second.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Steps over the line feed of the pair, so that it is not met again as a lone line
            // break.
            ++i;
            rows.emplace_back(1);
        } else if (c == '\r' || c == '\n') {
            // A lone CR or LF is reported, but reading goes on, so that the later checks can still
            // show what the row held.
            ADD_FAILURE() << "a line break outside quotes, in row " << rows.size();
            field += c;
        } else {
            field += c;
        }
    }
    EXPECT_FALSE(quoted) << "an open quote at the end";
    EXPECT_EQ(rows.back(), std::vector<std::string>(1)) << "the last row ends with CRLF";
    rows.pop_back();
    return rows;
}

// The three names and values bring a comma, quotes and a line feed into cells, so each reason for
// quoting occurs. The header is compared as a whole, since its order is what a reader of the CSV
// builds on, and file_hex comes last, after the five descriptions.
TEST(Csv, HeaderThenOneRowPerApplicationQuotedWhereNeeded) {
    ScratchFolder folder;
    ZedsApplication()
        .Set(RecordField::Handle, "Zed \"the\" Dead")
        .Set(RecordField::CityState, "Oslo,NO")
        .Set(RecordField::ToolsUsed, "\xC9\xCD\xBB")
        .WriteTo(folder.Path() / "ORZACODE.ZED");
    SoundApplication(Position(4)).WriteTo(folder.Path() / "ORZADIST.A,B");
    ZedsApplication().WriteTo(folder.Path() / "ORZACODE.LINE\nBREAK");
    RunResult r = RunAppread({"--csv"}, folder.Path());
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto rows = ParseCsv(r.Out);
    ASSERT_EQ(rows.size(), 4u) << r.Out;
    // The header has no carriage return of its own, so the first one in the output ends it.
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\r')),
              "file,position_code,position,handle,real_name,phone_number,city_state,age,years_active,work_count,"
              "can_animate,can_multi_page,affiliations,tools_used,bbs_name,nets_online,reserved,hd_space,bbs_phone,"
              "description_1,description_2,description_3,description_4,description_5,file_hex");
    for (const auto& row : rows) EXPECT_EQ(row.size(), rows[0].size());
    // A name that is not in the header gives the index one past the last column, and using that
    // would read outside the row. Ask only for names that stand in the header compared above.
    auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), name) - rows[0].begin());
    };
    // Name order: "ORZACODE.L" < "ORZACODE.Z" < "ORZADIST".
    EXPECT_EQ(rows[1][column("file")], "ORZACODE.LINE\nBREAK");
    EXPECT_EQ(rows[2][column("file")], "ORZACODE.ZED");
    EXPECT_EQ(rows[2][column("handle")], "Zed \"the\" Dead");
    EXPECT_EQ(rows[2][column("city_state")], "Oslo,NO");
    EXPECT_EQ(rows[2][column("tools_used")], "\u2554\u2550\u2557");
    EXPECT_EQ(rows[2][column("phone_number")], "5551234567");
    EXPECT_EQ(rows[2][column("position")], "programmer");
    EXPECT_EQ(rows[3][column("file")], "ORZADIST.A,B");
    EXPECT_EQ(rows[3][column("position_code")], "4");
    for (const FormFieldLayout& field : Position(4).Fields) {
        const RecordFieldLayout& layout = LayoutOf(field.Field);
        std::string name = layout.Line ? "description_" + std::to_string(layout.Line) : layout.Key;
        EXPECT_EQ(rows[3][column(name)], ValueFor(field)) << name;
    }
    // ParseCsv has already read the value back. This looks at the raw text to pin how it was
    // written.
    EXPECT_NE(r.Out.find("\"Zed \"\"the\"\" Dead\""), std::string::npos) << "quotes doubled inside quotes";
}

// A carriage return or a line feed in a name is text of its cell: quoted,
// alone or as a pair, so that no row is cut or run into the next.
TEST(Csv, ALineBreakInANameIsQuoted) {
    // The four names hold a lone CR, a lone LF, the pair, and a CR as the last character. The last
    // one matters because the closing quote has to stand between it and what follows in the row.
    for (std::string name : {"ORZACODE.A\rB", "ORZACODE.A\nB", "ORZACODE.A\r\nB", "ORZACODE.AB\r"}) {
        SCOPED_TRACE(::testing::PrintToString(name));
        ScratchFolder folder;
        ZedsApplication().WriteTo(folder.Path() / name);
        for (const char* option : {"--csv", "--csv-raw"}) {
            RunResult r = RunAppread({option}, folder.Path());
            // The leading CRLF is the end of the header, so the match shows that the quoted name
            // is the very first cell of its row. The name stands in it byte for byte, with no
            // picture in place of the line break.
            EXPECT_NE(r.Out.find("\r\n\"" + name + "\","), std::string::npos) << option << ": " << r.Out;
            auto rows = ParseCsv(r.Out);
            ASSERT_EQ(rows.size(), 2u) << option;
            EXPECT_EQ(rows[1][0], name) << option;
        }
    }
}

// A name's control characters other than line breaks and tabs as the code
// page's pictures, C1 as "?": nothing in a CSV acts on a terminal.
TEST(Csv, ControlCharactersOfANameShowAsPictures) {
    ScratchFolder folder;
    // The name has an ESC and, as its last two bytes, the UTF-8 of U+009B. The code page has a
    // picture for the first, the left arrow, and none for the second, so a question mark takes its
    // place.
    ZedsApplication().WriteTo(folder.Path() / "ORZACODE.E\x1b[1m\xc2\x9b");
    RunResult r = RunAppread({"--csv"}, folder.Path());
    auto rows = ParseCsv(r.Out);
    ASSERT_EQ(rows.size(), 2u) << r.Out;
    EXPECT_EQ(rows[1][0], "ORZACODE.E\u2190[1m?");
}

// What applicants typed that a spreadsheet would run: guarded by default
// with a leading "'", as typed with --csv-raw; JSON and the text view keep
// it as typed either way.
// The text's one tab, as the code page shows it.
std::string Cp437(std::string text) {
    // Only the first tab is replaced, which is enough for the cells of the test below: one of them
    // has a tab, the others come back unchanged.
    std::size_t tab = text.find('\t');
    return tab == std::string::npos ? text : text.replace(tab, 1, "\u25cb");
}

// Each cell puts one kind of start into a column of its own, and Guarded says whether a "'" is
// expected in front. The starts =, @, + and - are guarded. A formula sign further in is not, nor
// one behind a blank, and a cell that already begins with "'" gets no second one.
TEST(Csv, FormulasAreGuardedUnlessRawIsAsked) {
    struct Cell {
        RecordField Field;
        const char* Column;
        std::string Typed;
        bool Guarded;
    };
    const Cell cells[] = {
        {RecordField::Handle, "handle", "=HYPERLINK(\"http://x\",\"a\")", true},
        {RecordField::RealName, "real_name", "@SUM(1+1)*cmd", true},
        {RecordField::CityState, "city_state", "+1-2", true},
        {RecordField::Age, "age", "-1", true},
        // A tab in the record is the code page's ring, a letter.
        {RecordField::ToolsUsed, "tools_used", "\t=1+1", false},
        {RecordField::BbsName, "bbs_name", "a=1+1", false},
        {RecordField::NetsOnline, "nets_online", " =1", false},
        {RecordField::HdSpace, "hd_space", "'=1", false},
    };
    ScratchFolder folder;
    ApplicationBuilder b = ZedsApplication();
    for (const Cell& cell : cells) b.Set(cell.Field, cell.Typed);
    b.WriteTo(folder.Path() / "ORZACODE.ZED");
    // The same answers under a second name. "=" sorts before "Z", so this file is row 1 and
    // ORZACODE.ZED row 2, which is why the cells are looked for in rows[2].
    b.WriteTo(folder.Path() / "ORZACODE.=1+1");

    for (const char* option : {"--csv", "--csv-raw"}) {
        bool raw = std::string(option) == "--csv-raw";
        RunResult r = RunAppread({option}, folder.Path());
        ASSERT_EQ(r.Status, 0) << r.Err;
        auto rows = ParseCsv(r.Out);
        ASSERT_EQ(rows.size(), 3u) << r.Out;
        auto column = [&](const std::string& name) {
            return static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), name) - rows[0].begin());
        };
        for (const Cell& cell : cells)
            EXPECT_EQ(rows[2][column(cell.Column)], (cell.Guarded && !raw ? "'" : "") + Cp437(cell.Typed))
                << option << " " << cell.Column;
        EXPECT_EQ(rows[1][column("file")], "ORZACODE.=1+1") << "starts with O";
        EXPECT_EQ(rows[1][column("position_code")], "2");
    }
    json application = json::parse(Lines(RunAppread({"--json", "ORZACODE.ZED"}, folder.Path()).Out)[0]);
    // The same cells are compared with no guard at all: the "'" belongs to the CSV and must not
    // get into the JSON.
    for (const Cell& cell : cells) EXPECT_EQ(application[cell.Column], Cp437(cell.Typed)) << cell.Column;
    RunResult text = RunAppread({"ORZACODE.ZED"}, folder.Path());
    EXPECT_NE(text.Out.find(Shown("HANDLE:", cells[0].Typed)), std::string::npos) << text.Out;
}

// A file's name is text too, and a tab or a carriage return in it is one.
TEST(Csv, AFileNamedAsAFormulaIsGuardedToo) {
    ScratchFolder folder;
    // The file's own name has to start with ORZA, so the formula sign is put at the front of the
    // path by a folder's name. A tab or CR in a path stays what it is, unlike a tab in the record,
    // so here it is guarded.
    for (std::string start : {"=cmd", "\t=cmd", "\r=cmd", "-cmd"}) {
        fs::create_directory(folder.Path() / start);
        ZedsApplication().WriteTo(folder.Path() / start / "ORZACODE.ZED");
        // The "--" is needed for the folder named -cmd, which would otherwise be taken for an
        // option.
        auto rows = ParseCsv(RunAppread({"--csv", "--", start}, folder.Path()).Out);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1][0], "'" + start + "/ORZACODE.ZED");
        rows = ParseCsv(RunAppread({"--csv-raw", "--", start}, folder.Path()).Out);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1][0], start + "/ORZACODE.ZED");
    }
}

// Names that are not UTF-8: two that differ only in their stray bytes show
// alike, and their bytes in hex tell them apart and open them again.
TEST(Csv, ANameThatIsNotUtf8CarriesItsBytesInHex) {
    ScratchFolder folder;
    // Neither name is UTF-8, since a lone E8 or E9 does not form a character. The third file has
    // the same letter in proper UTF-8 as C3 A9. Its first byte is the lowest of the three, and so
    // it comes first.
    const std::string first = "ORZACODE.\xe9", second = "ORZACODE.\xe8";
    ZedsApplication().WriteTo(folder.Path() / first);
    ZedsApplication().WriteTo(folder.Path() / second);
    ZedsApplication().WriteTo(folder.Path() / "ORZACODE.\u00e9");
    RunResult csv = RunAppread({"--csv"}, folder.Path());
    auto rows = ParseCsv(csv.Out);
    ASSERT_EQ(rows.size(), 4u) << csv.Out;
    EXPECT_EQ(rows[0].back(), "file_hex");
    // Name order by bytes: C3 A9, E8, E9.
    EXPECT_EQ(rows[1][0], "ORZACODE.\u00e9");
    EXPECT_EQ(rows[1].back(), "") << "a UTF-8 name needs no hex";
    EXPECT_EQ(rows[2][0], "ORZACODE.\uFFFD");
    // Two digits for each byte: 4f 52 5a 41 43 4f 44 45 2e spell "ORZACODE." and e8 is the stray
    // byte. The hex covers the whole name, not just the part that could not be shown.
    EXPECT_EQ(rows[2].back(), "4f525a41434f44452ee8");
    EXPECT_EQ(rows[3].back(), "4f525a41434f44452ee9");

    RunResult json_ = RunAppread({"--json"}, folder.Path());
    std::vector<std::string> lines = Lines(json_.Out);
    ASSERT_EQ(lines.size(), 3u) << json_.Out;
    // In JSON the key is left out for a UTF-8 name, while the CSV has to keep an empty cell in its
    // fixed column.
    EXPECT_FALSE(json::parse(lines[0]).contains("file_hex")) << lines[0];
    for (std::size_t i : {1u, 2u}) {
        json application = json::parse(lines[i]);
        std::string hex = application["file_hex"];
        std::string name;
        // Turns the hex back into bytes, two digits a step, so that "4f" gives the letter O. The
        // name that comes out is then looked up on the disk, which proves that it opens the file
        // again.
        for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
            name += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
        EXPECT_EQ(name, i == 1 ? second : first);
        EXPECT_TRUE(fs::exists(folder.Path() / name));
    }
}

// DEL is a control character too: escaped in JSON, the code page's house
// in the text view and in CSV, never sent as it is.
TEST(Names, ADelInAFileNameIsEscapedOrShownAsTheHouse) {
    ScratchFolder folder;
    // The literal is in two parts because a hex escape takes every hex digit that follows: written
    // as one, "\x7fB" would be read as a single, too large number.
    const std::string name = "ORZACODE.A\x7f" "B";
    ZedsApplication().WriteTo(folder.Path() / name);
    RunResult json_ = RunAppread({"--json", name}, folder.Path());
    EXPECT_NE(json_.Out.find(R"("file":"ORZACODE.A\u007fB")"), std::string::npos) << json_.Out;
    EXPECT_EQ(json::parse(json_.Out)["file"], name);
    RunResult text = RunAppread({name}, folder.Path());
    EXPECT_EQ(Lines(text.Out)[0], "ORZACODE.A\u2302B: programmer (position code 2)");
    auto rows = ParseCsv(RunAppread({"--csv", name}, folder.Path()).Out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], "ORZACODE.A\u2302B");
    for (const RunResult& r : {json_, text}) EXPECT_EQ(r.Out.find('\x7f'), std::string::npos);
}

// ---- --check ----

struct CheckCase {
    // Name becomes the name of the test case, so it may hold only letters, digits and underscores.
    const char* Name;
    const char* FileName;
    // A function and not a finished builder, so the table holds only plain pointers and a file is
    // built when its case runs. The lambdas in the table convert to it because they capture
    // nothing.
    ApplicationBuilder (*Build)();
    // Counted from the start of the file and not of the record, which begins at 972.
    std::size_t Offset;
    // Decides both the word in the line and the exit status: damage ends with 1, a note alone with
    // 0.
    bool Damage;
    // A piece of the message that must occur somewhere after the start of the line, not the whole
    // of it.
    const char* Says;
};

// Found by the test framework through the type of its argument, so a failed case is shown by name
// and not as raw bytes.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.Name; }

// Each entry breaks one thing, because the test expects exactly one line. A wrong size is reported
// where the file or the 1944 bytes end, whichever comes first: 1500 for a short one, 1944 for one
// of 2000. A wrong code or name points to the code byte at 972, a wrong length to the length byte,
// so 973 for the handle. RealName's length is at 1024 and its 7 letters at 1025 to 1031, so the
// stray byte at 1035 lies behind the text.
const CheckCase CheckCases[] = {
    {"TooShort", "ORZACODE.ZED", [] { return ZedsApplication().Resize(1500); }, 1500, true,
     "the file is 1500 bytes, not 1944"},
    {"TooLong", "ORZACODE.ZED", [] { return ZedsApplication().Resize(2000, 'x'); }, 1944, true,
     "the file is 2000 bytes, not 1944"},
    {"NoRecordAtAll", "ORZACODE.ZED", [] { return ApplicationBuilder().Resize(972, 'x'); }, 972, true,
     "holds no application"},
    {"CodeFive", "ORZACODE.ZED", [] { return ZedsApplication().Code(5); }, 972, true, "position code 5 names no position"},
    {"CodeZero", "ORZACODE.ZED", [] { return ZedsApplication().Code(0); }, 972, true, "position code 0 names no position"},
    {"HandleTooLong", "ORZACODE.ZED", [] { return ZedsApplication().Length(RecordField::Handle, 51); }, 973, true,
     "length 51 of Handle is above its maximum 50"},
    {"DescriptionTooLong", "ORZACODE.ZED", [] { return ZedsApplication().Length(RecordField::Description5, 31); },
     972 + 941, true, "length 31 of Description line 5 is above its maximum 30"},
    {"StemOfAnotherPosition", "ORZAANSI.ZED", [] { return ZedsApplication(); }, 972, true,
     "(programmer) wants a name starting ORZACODE."},
    {"NoStemAtAll", "zed.app", [] { return ZedsApplication(); }, 972, true, "(programmer) wants a name starting ORZACODE."},
    {"StemWithoutItsFullStop", "ORZACODEX.ZED", [] { return ZedsApplication(); }, 972, true,
     "(programmer) wants a name starting ORZACODE."},
    {"TheStemAlone", "ORZACODE", [] { return ZedsApplication(); }, 972, true,
     "(programmer) wants a name starting ORZACODE."},
    {"SlotZeroNotZero", "ORZACODE.ZED", [] { return ZedsApplication().Byte(7, 1).Byte(900, 2); }, 7, false,
     "2 bytes of record slot 0 not zero"},
    {"AfterTheTextNotZero", "ORZACODE.ZED", [] { return ZedsApplication().Byte(972 + 52 + 1 + 7 + 3, 'q'); },
     972 + 52 + 1 + 7 + 3, false, "bytes after the text of RealName not zero"},
};

// Holds nothing of its own; it carries one CheckCase to the test below.
class CheckFinds : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckFinds, OneLineWithFileOffsetAndWhatAndItsStatus) {
    const CheckCase& c = GetParam();
    ScratchFolder folder;
    c.Build().WriteTo(folder.Path() / c.FileName);
    RunResult r = RunAppread({"--check", c.FileName}, folder.Path());
    std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 1u) << r.Out;
    // Puts together the fixed front of the line, such as "ORZACODE.ZED: byte 973: damage: ". With
    // --check the findings are the output proper, so they go to standard output and standard error
    // stays empty.
    std::string start = std::string(c.FileName) + ": byte " + std::to_string(c.Offset) +
                        (c.Damage ? ": damage: " : ": note: ");
    EXPECT_EQ(lines[0].substr(0, start.size()), start) << lines[0];
    EXPECT_NE(lines[0].find(c.Says), std::string::npos) << lines[0];
    EXPECT_EQ(r.Status, c.Damage ? 1 : 0);
    EXPECT_EQ(r.Err, "");
}

// The names in the table have no blanks, so they are used as they are.
INSTANTIATE_TEST_SUITE_P(Findings, CheckFinds, ::testing::ValuesIn(CheckCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Check, SoundFilesOfEveryPositionGiveNoFindingInAnyCase) {
    ScratchFolder folder;
    for (const PositionLayout& position : PositionLayouts) {
        SoundApplication(position).WriteTo(folder.Path() / FileName(position, "OK"));
        // The same name in small letters is a second file beside the first, on a file system that
        // tells case apart. Silence for both shows that neither finding the file nor comparing its
        // start with the position depends on case.
        std::string lower = FileName(position, "ok");
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return std::tolower(c); });
        SoundApplication(position).WriteTo(folder.Path() / lower);
    }
    RunResult r = RunAppread({"--check"}, folder.Path());
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Status, 0);
}

// A string of exactly its maximum is sound; one byte more is damage.
TEST(Check, AStringOfItsMaximumIsSoundAndOneMoreIsDamage) {
    struct Case {
        // The handle is the record's first string, BbsPhone the last of those with 50 characters,
        // and Description5 ends with the record: its thirtieth letter is the last byte of the
        // file. A limit that is off by one shows at one of them.
        RecordField Field;
        std::size_t Maximum;
    } const cases[] = {{RecordField::Handle, 50}, {RecordField::BbsPhone, 50}, {RecordField::Description5, 30}};
    ScratchFolder folder;
    for (const Case& c : cases) {
        std::string full(c.Maximum, 'm');
        ZedsApplication().Set(c.Field, full).WriteTo(folder.Path() / "ORZACODE.MAX");
        RunResult sound = RunAppread({"--check", "ORZACODE.MAX"}, folder.Path());
        EXPECT_EQ(sound.Out, "") << c.Maximum;
        EXPECT_EQ(sound.Status, 0);
        RunResult json_ = RunAppread({"--json", "ORZACODE.MAX"}, folder.Path());
        // The text is searched for between its quotes, so a lost last letter would be noticed.
        // --check alone would not tell.
        EXPECT_NE(json_.Out.find("\"" + full + "\""), std::string::npos) << json_.Out;
        // Only the length byte goes one above the maximum; the text keeps its full size. The file
        // has the same name as before and replaces the one just read.
        ZedsApplication().Set(c.Field, full).Length(c.Field, static_cast<std::uint8_t>(c.Maximum + 1))
            .WriteTo(folder.Path() / "ORZACODE.MAX");
        RunResult over = RunAppread({"--check", "ORZACODE.MAX"}, folder.Path());
        EXPECT_NE(over.Out.find(": damage: length " + std::to_string(c.Maximum + 1) + " of "), std::string::npos)
            << over.Out;
        EXPECT_EQ(over.Status, 1);
    }
}

TEST(Check, EveryFindingOfAFileInOrder) {
    ScratchFolder folder;
    // Four faults in one file, to show that the findings come in the order of their bytes, with
    // notes and damage mixed. Age has its length byte at 972 + 205 = 1177. BbsName has its own at
    // 1534, and with length 1 its text is byte 1535 alone, so the x at 1539 counts as lying after
    // the text.
    ZedsApplication().Byte(3, 9).Code(7).Length(RecordField::Age, 200).Length(RecordField::BbsName, 1).Byte(
        972 + 562 + 5, 'x').WriteTo(folder.Path() / "ORZACODE.ALL");
    RunResult r = RunAppread({"--check", "ORZACODE.ALL"}, folder.Path());
    EXPECT_EQ(r.Out,
              "ORZACODE.ALL: byte 3: note: 1 byte of record slot 0 not zero, the first here\n"
              "ORZACODE.ALL: byte 972: damage: position code 7 names no position\n"
              "ORZACODE.ALL: byte 1177: damage: length 200 of Age is above its maximum 50\n"
              "ORZACODE.ALL: byte 1539: note: bytes after the text of BbsName not zero, the first here\n");
    // One piece of damage is enough for status 1, however many notes stand beside it.
    EXPECT_EQ(r.Status, 1);
}

// ---- damage without --check, and files that are not applications ----

TEST(Damaged, ShownAsFarAsItCanBeWithAWarningOnStandardError) {
    ScratchFolder folder;
    // The builder's calls are in one order and the warnings expected below in another: they follow
    // the bytes of the file, the code at 972 before the handle's length at 973.
    ZedsApplication().Length(RecordField::Handle, 60).Code(9).WriteTo(folder.Path() / "ORZACODE.BAD");
    RunResult r = RunAppread({"ORZACODE.BAD"}, folder.Path());
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Out.find("ORZACODE.BAD: no position (position code 9)\n"), std::string::npos) << r.Out;
    // With no position, every field that holds text by its title; the
    // handle's first 50 characters (zeros after "Zed").
    EXPECT_NE(r.Out.find(Shown("HANDLE", "Zed" + std::string(47, ' '))), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find(Shown("REAL NAME", "Ann Lee")), std::string::npos) << r.Out;
    EXPECT_EQ(r.Err,
              "appread: warning: ORZACODE.BAD: byte 972: damage: position code 9 names no position\n"
              "appread: warning: ORZACODE.BAD: byte 973: damage: length 60 of Handle is above its maximum 50\n");
}

// A file cut short inside the record: the fields it holds, and those it
// does not hold whole, a field cut in its text as well, said to be missing.
TEST(Damaged, AShortFileShowsTheFieldsItHolds) {
    ScratchFolder folder;
    // The file keeps the handle whole, then RealName's length byte at 52 and three of its seven
    // letters, "Ann". These must not be shown as if they were the name. The size is 972 + 56 =
    // 1028, the offset in the warning.
    ZedsApplication().Resize(RecordStart + 52 + 1 + 3).WriteTo(folder.Path() / "ORZACODE.CUT");
    RunResult r = RunAppread({"ORZACODE.CUT"}, folder.Path());
    EXPECT_EQ(r.Out,
              "ORZACODE.CUT: programmer (position code 2)\n" + Shown("HANDLE:", "Zed") +
                  Shown("REAL NAME:", "(not in the file)") +
                  Shown("AGE:", "(not in the file)") + Shown("PHONE NUMBER:", "(not in the file)") +
                  Shown("CITY,STATE:", "(not in the file)") + Shown("YEARS CODING:", "(not in the file)") +
                  Shown("PROGAMS MADE:", "(not in the file)") + Shown("LANGUGES USED:", "(not in the file)") +
                  Shown("PREVIOUS AFFILIATIONS", "(not in the file)"));
    EXPECT_EQ(r.Err, "appread: warning: ORZACODE.CUT: byte 1028: damage: the file is 1028 bytes, not 1944: it ends "
                     "inside the application\n");
    EXPECT_EQ(r.Status, 1);
}

TEST(Damaged, AFileThatIsNoApplicationIsNamedAndTheOthersStillRead) {
    ScratchFolder folder;
    {
        // The stream lives in a block of its own, so it is closed and its text is on the disk
        // before appread runs.
        std::ofstream text(folder.Path() / "ORZA.TXT");
        text << "Greetings from ORZA!\n";
    }
    ZedsApplication().WriteTo(folder.Path() / "ORZACODE.ZED");
    // The variable hides the type of the same name, yet json::parse below still works: a name in
    // front of :: is looked up only among types and namespaces.
    RunResult json = RunAppread({"--json"}, folder.Path());
    EXPECT_EQ(json.Status, 1);
    ASSERT_EQ(Lines(json.Out).size(), 1u) << json.Out;
    EXPECT_EQ(json::parse(json.Out)["file"], "ORZACODE.ZED");
    // The text has 20 characters and a line feed. The file is shorter than 972 bytes, so no part
    // of a record is in it, and the offset is its end.
    EXPECT_NE(json.Err.find("ORZA.TXT: byte 21: damage: the file is 21 bytes, not 1944: it holds no application"),
              std::string::npos)
        << json.Err;
    RunResult text = RunAppread({}, folder.Path());
    EXPECT_EQ(Lines(text.Out)[0], "ORZA.TXT: no application in the file");
    // Index 2, since one line stands between the two files in the text view.
    EXPECT_EQ(Lines(text.Out)[2], "ORZACODE.ZED: programmer (position code 2)");
}

TEST(Unreadable, EachNamedWithItsReasonAndTheOthersStillRead) {
    ScratchFolder folder;
    ZedsApplication().WriteTo(folder.Path() / "ORZACODE.ZED");
    // The link leads to a name that does not exist. It is followed only because of --follow-links
    // below; without the option it would be a note, and no error.
    fs::create_symlink("ORZACODE.GONE", folder.Path() / "ORZACODE.LNK");
    // A pipe without a writer would hold up a program that opened and read it in the usual way.
    // The test therefore also shows that appread names it without getting stuck.
    ASSERT_EQ(mkfifo((folder.Path() / "ORZACODE.PIPE").c_str(), 0600), 0);
    RunResult r = RunAppread({"--json", "missing.app", ".", "--follow-links"}, folder.Path());
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err,
              "appread: missing.app: No such file or directory\n"
              "appread: ORZACODE.LNK: No such file or directory\n"
              "appread: ORZACODE.PIPE: not a plain file\n");
    ASSERT_EQ(Lines(r.Out).size(), 1u) << r.Out;
    EXPECT_EQ(json::parse(r.Out)["file"], "ORZACODE.ZED");
}

TEST(Unreadable, AFolderThatCannotBeListed) {
    ScratchFolder folder;
    // The name keeps its slash in the message, just as it was typed.
    RunResult r = RunAppread({"--check", "no-such-folder/"}, folder.Path());
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "appread: no-such-folder/: No such file or directory\n");
}

// A folder that is there but may not be read: named with the reason, in
// every output, and the exit status says so. Root reads any folder, so as
// root appread runs as nobody.
TEST(Unreadable, AFolderWithoutReadPermission) {
    ScratchFolder folder;
    // Others may pass through the outer folder, so that a run as nobody gets as far as "locked".
    // Without this it could fail one level too early, for another reason.
    fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::create_directory(folder.Path() / "locked");
    ZedsApplication().WriteTo(folder.Path() / "locked" / "ORZACODE.ZED");
    // Done after the file was written. Write and enter are left and read is taken away, so the
    // folder can be reached but not listed.
    fs::permissions(folder.Path() / "locked", fs::perms::owner_write | fs::perms::owner_exec);
    std::vector<std::string> asAnother;
    if (geteuid() == 0) {
        if (!fs::exists(SetPriv)) GTEST_SKIP() << "needs " << SetPriv << " as root";
        // Put in front of the command as root, because root's reading is not stopped by the
        // permission.
        asAnother = AsNobody;
    }
    for (std::vector<std::string> output : {std::vector<std::string>{}, {"--check"}, {"--json"}, {"--csv"}}) {
        // Each round works on its own copy of the options. With the folder added, the plain text
        // case also has an element 0 for the messages below.
        output.push_back("locked");
        RunResult r = RunAppread(output, folder.Path(), "C.UTF-8", "", asAnother);
        EXPECT_EQ(r.Status, 1) << output[0];
        EXPECT_EQ(r.Err, "appread: locked: Permission denied\n") << output[0];
        // Nothing goes to standard output, so the CSV has no header either when its only folder
        // cannot be read.
        EXPECT_EQ(r.Out, "") << output[0];
    }
    // Read permission is given back, since without it the folder could not be listed in order to
    // empty it.
    fs::permissions(folder.Path() / "locked", fs::perms::owner_all);
}

// ---- folders ----

TEST(Folder, ReadsItsOrzaFilesInNameOrderAndPassesOverTheRest) {
    ScratchFolder folder;
    fs::create_directory(folder.Path() / "apps");
    ZedsApplication().WriteTo(folder.Path() / "apps" / "ORZACODE.ZED");
    SoundApplication(Position(1)).WriteTo(folder.Path() / "apps" / "orzaansi.ink");
    SoundApplication(Position(6)).WriteTo(folder.Path() / "apps" / "ORZA-VGA.PIX");
    SoundApplication(Position(3)).WriteTo(folder.Path() / "apps" / "Orzacour.Run");
    // A sound application, but its name does not start with ORZA, so it is passed over without a
    // word. ORZA-OLD has the right start but is a folder: it is not entered, and the file in it
    // stays unread.
    SoundApplication(Position(3)).WriteTo(folder.Path() / "apps" / "courier.app");
    std::ofstream(folder.Path() / "apps" / "README.TXT") << "not an application";
    fs::create_directory(folder.Path() / "apps" / "ORZA-OLD");
    ZedsApplication().WriteTo(folder.Path() / "apps" / "ORZA-OLD" / "ORZACODE.OLD");
    // With or without the slash the files are named alike, with one slash and not two. The order
    // is that of the bytes: "-" before "C", and capitals before small letters, so orzaansi.ink
    // comes last.
    for (std::string argument : {"apps", "apps/"}) {
        RunResult r = RunAppread({"--json", argument}, folder.Path());
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        std::vector<std::string> files;
        for (const std::string& line : Lines(r.Out)) files.push_back(json::parse(line)["file"]);
        EXPECT_EQ(files, (std::vector<std::string>{"apps/ORZA-VGA.PIX", "apps/ORZACODE.ZED", "apps/Orzacour.Run",
                                                   "apps/orzaansi.ink"}));
    }
    RunResult here = RunAppread({"--csv"}, folder.Path() / "apps");
    auto rows = Lines(here.Out);
    ASSERT_EQ(rows.size(), 5u);
    // The 13 characters are the name's 12 and the comma. Run inside the folder, the names have no
    // folder in front.
    EXPECT_EQ(rows[1].substr(0, 13), "ORZA-VGA.PIX,");
    EXPECT_EQ(rows[4].substr(0, 13), "orzaansi.ink,");
}

// What a kill between a write's start and its rename leaves: hidden, full
// size, and not read as an application, but named in a note.
TEST(Folder, LeftoversOfAnInterruptedWriteAreNotedNotRead) {
    ScratchFolder folder;
    ZedsApplication().WriteTo(folder.Path() / "ORZACODE.ABC");
    // Older than any write takes.
    auto old = fs::file_time_type::clock::now() - std::chrono::seconds(WriteUnderWaySeconds + 5);
    for (const char* leftover : {".ORZACODE.ABC.tmp-7bXdEf", ".orzaansi.x.tmp-000000"}) {
        ZedsApplication().WriteTo(folder.Path() / leftover);
        // The time is set after the file is written, since writing makes it new again.
        fs::last_write_time(folder.Path() / leftover, old);
    }
    // Hidden files that are not a write's leftovers go unmentioned.
    ZedsApplication().WriteTo(folder.Path() / ".ORZACODE.ABC.tmp-7bX");
    ZedsApplication().WriteTo(folder.Path() / ".notes.tmp-7bXdEf");
    RunResult check = RunAppread({"--check"}, folder.Path());
    EXPECT_EQ(check.Out,
              ".ORZACODE.ABC.tmp-7bXdEf: note: left by an interrupted write of ORZACODE.ABC, not read\n"
              ".orzaansi.x.tmp-000000: note: left by an interrupted write of orzaansi.x, not read\n");
    // A leftover is a note and no damage, so the status stays 0. With --check the notes are the
    // output; with --json they go to standard error behind "appread: ", so that they do not mix
    // with the data.
    EXPECT_EQ(check.Status, 0) << check.Err;
    RunResult json = RunAppread({"--json", "."}, folder.Path());
    ASSERT_EQ(Lines(json.Out).size(), 1u) << json.Out;
    EXPECT_EQ(json::parse(json.Out)["file"], "ORZACODE.ABC");
    EXPECT_EQ(json.Err, "appread: .ORZACODE.ABC.tmp-7bXdEf: note: left by an interrupted write of ORZACODE.ABC, "
                        "not read\nappread: .orzaansi.x.tmp-000000: note: left by an interrupted write of "
                        "orzaansi.x, not read\n");
    EXPECT_EQ(json.Status, 0);
}

// A temporary file of a write still under way (young) is not taken for
// one left by an interrupted write.
TEST(Folder, AYoungTemporaryFileIsAWriteUnderWay) {
    ScratchFolder folder;
    ZedsApplication().WriteTo(folder.Path() / ".ORZACODE.NEW.tmp-9aZbYc");
    ZedsApplication().WriteTo(folder.Path() / ".ORZACODE.OLD.tmp-1aZbYc");
    auto old = fs::file_time_type::clock::now() - std::chrono::seconds(WriteUnderWaySeconds + 5);
    // Only this file is made old; the other keeps the time at which it was just written. The same
    // kind of name thus gives two different notes by age alone.
    fs::last_write_time(folder.Path() / ".ORZACODE.OLD.tmp-1aZbYc", old);
    RunResult check = RunAppread({"--check"}, folder.Path());
    // The leftover comes first although NEW sorts before OLD, so the two kinds are listed one
    // after the other and not merged by name.
    EXPECT_EQ(check.Out,
              ".ORZACODE.OLD.tmp-1aZbYc: note: left by an interrupted write of ORZACODE.OLD, not read\n"
              ".ORZACODE.NEW.tmp-9aZbYc: note: a write of ORZACODE.NEW under way, not read\n");
    EXPECT_EQ(check.Status, 0) << check.Err;
}

// A folder's entry that is a symbolic link is named, not read: an archive
// unpacked into the folder may hold one to any file on the system. Asked,
// it is read; a file named on the command line is read through its link.
TEST(Folder, ASymbolicLinkIsNamedNotReadUnlessAsked) {
    ScratchFolder folder, elsewhere;
    ZedsApplication().WriteTo(folder.Path() / "ORZACODE.ZED");
    std::ofstream(elsewhere.Path() / "secret") << "root:x:0:0:a line of a file that is no application";
    fs::create_symlink(elsewhere.Path() / "secret", folder.Path() / "ORZAANSI.SHADOW");
    ZedsApplication().WriteTo(elsewhere.Path() / "ORZACODE.FAR");
    fs::create_symlink(elsewhere.Path() / "ORZACODE.FAR", folder.Path() / "ORZACODE.FAR");
    // A link to a folder is not reported and not entered, with or without the option: it is absent
    // from the notes expected below and from the files read.
    fs::create_directory_symlink(elsewhere.Path(), folder.Path() / "ORZA-DIR");
    std::string shadowNote = "ORZAANSI.SHADOW: note: a symbolic link to " + (elsewhere.Path() / "secret").string() +
                             ", not read (--follow-links reads it)\n";
    std::string farNote = "ORZACODE.FAR: note: a symbolic link to " + (elsewhere.Path() / "ORZACODE.FAR").string() +
                          ", not read (--follow-links reads it)\n";

    RunResult check = RunAppread({"--check"}, folder.Path());
    EXPECT_EQ(check.Out, shadowNote + farNote);
    EXPECT_EQ(check.Status, 0) << check.Err;
    RunResult json = RunAppread({"--json"}, folder.Path());
    ASSERT_EQ(Lines(json.Out).size(), 1u) << json.Out;
    EXPECT_EQ(json::parse(json.Out)["file"], "ORZACODE.ZED");
    EXPECT_EQ(json.Err, "appread: " + shadowNote + "appread: " + farNote);
    // Checks that no text of the linked file reached the output. The note gives its path alone.
    EXPECT_EQ(json.Out.find("root:x"), std::string::npos);

    RunResult followed = RunAppread({"--json", "--follow-links"}, folder.Path());
    std::vector<std::string> files;
    for (const std::string& line : Lines(followed.Out)) files.push_back(json::parse(line)["file"]);
    EXPECT_EQ(files, (std::vector<std::string>{"ORZACODE.FAR", "ORZACODE.ZED"}));
    // Followed, the link is read like any file, and its few bytes are no application. It is
    // reported under the link's name and gives no JSON object, which is why only two files are in
    // the list.
    EXPECT_NE(followed.Err.find("ORZAANSI.SHADOW: byte "), std::string::npos) << followed.Err;
    EXPECT_EQ(followed.Status, 1) << "the link to a file that is no application";

    // No --follow-links here: naming the file is asking for it. The result carries the name that
    // was given and not the link's target.
    RunResult named = RunAppread({"--json", "ORZACODE.FAR"}, folder.Path());
    EXPECT_EQ(named.Status, 0) << named.Err;
    EXPECT_EQ(json::parse(named.Out)["file"], "ORZACODE.FAR");
}

TEST(Folder, WithoutApplicationsSaysSo) {
    ScratchFolder folder;
    std::ofstream(folder.Path() / "notes.txt") << "nothing here";
    RunResult r = RunAppread({}, folder.Path());
    // The plain text of the folder is not tried as an application. An empty result is told on
    // standard error but is not a failure, so the status is 0.
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "appread: .: no application files (names starting with ORZA)\n");
    EXPECT_EQ(r.Status, 0);
}

// ---- the command line ----

TEST(CommandLine, HelpAndVersionOnStandardOutput) {
    ScratchFolder folder;
    for (const char* option : {"--help", "-h"}) {
        RunResult r = RunAppread({option}, folder.Path());
        // rfind with position 0 looks at the very start only, so this asks whether the output
        // begins with the text.
        EXPECT_EQ(r.Out.rfind("Usage: appread [OPTION]... [FILE|FOLDER]...\n", 0), 0u) << r.Out;
        for (const char* named : {"--json", "--csv", "--check", "--version"})
            EXPECT_NE(r.Out.find(named), std::string::npos) << named;
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(r.Status, 0);
    }
    for (const char* option : {"--version", "-V"}) {
        RunResult r = RunAppread({option}, folder.Path());
        // The version number behind this is left open; the line count below makes sure that
        // nothing else follows it.
        EXPECT_EQ(r.Out.rfind("appread (Application Generator) ", 0), 0u) << r.Out;
        EXPECT_EQ(Lines(r.Out).size(), 1u);
        EXPECT_EQ(r.Status, 0);
    }
}

// Arguments is the command line without the program's name; Error is the message without "appread:
// " and the hint, which the test adds.
struct UsageCase {
    std::vector<std::string> Arguments;
    const char* Error;
};

TEST(CommandLine, UsageErrorsAreOneLineAndAHintWithStatusTwo) {
    ScratchFolder folder;
    ZedsApplication().WriteTo(folder.Path() / "ORZACODE.ZED");
    // The folder holds a readable application, so empty output means that the command line was
    // refused before any file was read. The last case has a file between the two options, which
    // must still be found to clash, and the message names them in the order in which they were
    // given.
    const UsageCase cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x", "ORZACODE.ZED"}, "unknown option '-x'"},
        {{"--json=yes"}, "option '--json' takes no argument"},
        {{"--json", "--csv"}, "options '--json' and '--csv' cannot be used together"},
        {{"--check", "ORZACODE.ZED", "--json"}, "options '--check' and '--json' cannot be used together"},
    };
    for (const UsageCase& c : cases) {
        RunResult r = RunAppread(c.Arguments, folder.Path());
        EXPECT_EQ(r.Status, 2) << c.Error;
        EXPECT_EQ(r.Out, "") << c.Error;
        EXPECT_EQ(r.Err, std::string("appread: ") + c.Error + "\nTry 'appread --help' for more information.\n");
    }
}

TEST(CommandLine, OptionsMayFollowTheFilesAndDashDashEndsThem) {
    ScratchFolder folder;
    ZedsApplication().WriteTo(folder.Path() / "ORZACODE.ZED");
    // A file whose name looks like an option. Behind "--" it must be opened as a file, and the
    // finding about its name proves that it was. If it were taken as the option, it would clash
    // with --check and end as a usage error.
    ZedsApplication().WriteTo(folder.Path() / "--json");
    RunResult after = RunAppread({"ORZACODE.ZED", "--json"}, folder.Path());
    EXPECT_EQ(json::parse(after.Out)["file"], "ORZACODE.ZED");
    RunResult dashed = RunAppread({"--check", "--", "--json"}, folder.Path());
    EXPECT_EQ(dashed.Out, "--json: byte 972: damage: position code 2 (programmer) wants a name starting ORZACODE.\n");
}

}  // namespace
