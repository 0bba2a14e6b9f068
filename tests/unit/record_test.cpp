// The application record and its file: the layout to the byte, the acronym
// question, the file's name and contents, and a write that fails.
#include <signal.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstring>

#include "app/positions.h"
#include "application_test_support.h"
#include "forms/loop.h"

namespace {

namespace fs = std::filesystem;

// The programmer's form, filled in with the answers of the golden file.
void TypeProgrammerApplication() {
    // Eight answers each end with Tab; the ninth, typed below, ends with F10, which leaves the
    // form. The phone number goes in as ten bare digits, since the form shows the dashes itself.
    for (const char* answer : {"Zed", "Ann Lee", "27", "5551234567", "Oslo,NO", "05", "12", "C, Pascal"}) {
        Type(answer);
        Press(keys::Tab);
    }
    Type("none");
    Press(keys::F(10));
}

// Keys are queued ahead and read in order, so this belongs after the keys that leave the form and
// before the call that asks for the acronym.
void AnswerAcronym(const std::string& acronym) {
    Type(acronym);
    Press(keys::Enter);
}

// An ANSI artist's application left at once with F10, under acronym.
void CompleteEmptyAnsi(const std::string& acronym) {
    // CompleteApplication disposes of the form at the end, so each application has to define its
    // form anew before it.
    DefinePositionForm(AnsiArtistCode);
    Press(keys::F(10));
    AnswerAcronym(acronym);
    CompleteApplication("ORZAANSI");
}

// A record string as the file holds it: the length byte and every
// character place, the unused ones included.
template <std::size_t N>
std::string StoredBytes(const PString<N>& field) {
    // The copy takes the whole object, 51 bytes for a PString<50>, so bytes lingering behind the
    // text show up. Str() stops at the length and would hide them.
    return std::string(reinterpret_cast<const char*>(&field), sizeof field);
}

// Row 1 up to its last non-blank character.
std::string RowOne() {
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    std::string row = ScreenText(1, 1, 80);
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST(RecordLayout, EveryFieldAtItsOffsetWithItsSize) {
    struct Field {
        const char* name;
        std::size_t offset, size, expectedOffset, expectedSize;
    };
    // Only the operand of sizeof: it lets the macro measure a single array element such as
    // Description[0] in the same way as a plain member.
    const ApplicationRecord r{};
// The member's own text becomes the name printed on a failure, so a moved field is reported by
// name.
#define FIELD(member, at, size) {#member, offsetof(ApplicationRecord, member), sizeof(r.member), at, size}
    const Field fields[] = {
        FIELD(PositionCode, 0, 1),   FIELD(Handle, 1, 51),        FIELD(RealName, 52, 51),
        FIELD(PhoneNumber, 103, 51), FIELD(CityState, 154, 51),   FIELD(Age, 205, 51),
        FIELD(YearsActive, 256, 51), FIELD(WorkCount, 307, 51),   FIELD(CanAnimate, 358, 51),
        FIELD(CanMultiPage, 409, 51), FIELD(Affiliations, 460, 51), FIELD(ToolsUsed, 511, 51),
        FIELD(BbsName, 562, 51),     FIELD(NetsOnline, 613, 51),  FIELD(Reserved, 664, 51),
        FIELD(HdSpace, 715, 51),     FIELD(BbsPhone, 766, 51),    FIELD(Description[0], 817, 31),
        FIELD(Description[1], 848, 31), FIELD(Description[2], 879, 31), FIELD(Description[3], 910, 31),
        FIELD(Description[4], 941, 31),
    };
#undef FIELD
    for (const Field& f : fields) {
        EXPECT_EQ(f.offset, f.expectedOffset) << f.name;
        EXPECT_EQ(f.size, f.expectedSize) << f.name;
    }
    // One position byte, sixteen strings of 51 and five of 31: 1 + 816 + 155 = 972, which leaves
    // no room for padding. The file sizes of 1944 below are two such records.
    EXPECT_EQ(sizeof(ApplicationRecord), 972u);
    // A string is its length byte first, then its characters.
    EXPECT_EQ(offsetof(PString<50>, Length), 0u);
    EXPECT_EQ(offsetof(PString<50>, Chars), 1u);
}

using RecordTest = ApplicationTest;

TEST_F(RecordTest, ClearApplicationEmptiesEveryStringAndThePosition) {
    Application.PositionCode = 6;
    Application.Handle = "someone";
    Application.Reserved = "kept?";
    Application.BbsPhone = "5550000000";
    Application.Description[4] = "last line";
    ClearApplication();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&Application);
    EXPECT_EQ(bytes[0], 0);
    // The steps land on the length bytes: 1, 52 and so on to 766 here, then 817 to 941 for the
    // descriptions. Only lengths are checked; characters behind a zero length may still linger in
    // memory.
    for (std::size_t offset = 1; offset < 817; offset += 51) EXPECT_EQ(bytes[offset], 0) << offset;
    for (std::size_t offset = 817; offset < 972; offset += 31) EXPECT_EQ(bytes[offset], 0) << offset;
}

TEST_F(RecordTest, AcronymQuestionOnRowOneInLightCyanWithTheEcho) {
    // The cursor starts far from row 1, so the question can only appear there if AskAcronym moves
    // to it.
    MoveConsoleCursor(30, 12);
    AnswerAcronym("AbC");
    AskAcronym();
    const std::string question = "Which is your handles 3 letter acrynym : ";
    EXPECT_EQ(RowOne(), question + "AbC");
    // The question is 41 characters and the echo 3, so columns 1 to 44 are checked. The mask keeps
    // the foreground colour, 11 for light cyan, and leaves the background out.
    for (int x = 1; x <= static_cast<int>(question.size()) + 3; ++x) EXPECT_EQ(AttrAt(x, 1) & 0x0F, 11) << x;
    EXPECT_EQ(Acronym, "AbC");
    // Bit 5 of the cursor's start line is the one that switches a text mode cursor off.
    EXPECT_EQ(Cursor().StartLine, 0x20) << "the cursor is hidden again";
}

TEST_F(RecordTest, ProgrammerApplicationMatchesTheGoldenFile) {
    DefinePositionForm(ProgrammerCode);
    TypeProgrammerApplication();
    AnswerAcronym("ABC");
    CompleteApplication("ORZACODE");
    // Two steps up from this source file's folder entry lead to the tests folder, so the golden
    // file is found without regard to the current folder, where the application is written.
    fs::path golden = fs::path(__FILE__).parent_path().parent_path() / "fixtures" / "ORZACODE.ABC";
    std::string expected = FileBytes(golden);
    ASSERT_EQ(expected.size(), 1944u) << golden;
    EXPECT_EQ(FileBytes("ORZACODE.ABC"), expected);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ORZACODE.ABC"});
    EXPECT_EQ(ApplicationFileName, "ORZACODE.ABC");
    EXPECT_EQ(FormEngine().TableCount, 0) << "the form is disposed of";
}

// The field what also becomes the test's name in the suite below, so it must be unique and hold
// only letters and digits. The typed text has one byte for each character, while fileName is
// UTF-8.
struct NameCase {
    const char* what;
    std::string typed;
    std::string fileName;  // as the file system holds it
};
// GoogleTest finds this by overload; without it a failing case would be printed as the raw bytes
// of the struct.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.what; }

class FileNameTest : public ApplicationTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNameTest, AcronymMakesTheNameAndTheFileIsAlwaysTheSame) {
    const NameCase& c = GetParam();
    DefinePositionForm(AnsiArtistCode);
    Press(keys::F(10));
    AnswerAcronym(c.typed);
    // Queued behind the acronym's Enter. A successful write leaves it unread, so KeyPairWaiting is
    // true below; a failure report would have swallowed it, and row 1 is printed to show why.
    Type("k");  // a key that only a failure report would take
    CompleteApplication("ORZAANSI");
    EXPECT_TRUE(KeyPairWaiting()) << RowOne();
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{c.fileName});
    std::string file = FileBytes(c.fileName);
    ASSERT_EQ(file.size(), 1944u);
    EXPECT_EQ(file.substr(0, ApplicationRecordSize), std::string(ApplicationRecordSize, '\0')) << "slot 0 is zeros";
    EXPECT_EQ(ApplicationInFile(file).PositionCode, 1) << "the ANSI artist's position code";
}

// The dot belongs to the stem, so an empty acronym still gives "ORZAANSI." with the dot at its
// end.
const std::string Stem = "ORZAANSI.";

// A slash becomes one underscore, so "../../x" turns into ".._.._x" and names no other folder. The
// stem's 9 characters leave 70 of the 126 typed under the limit of 79. High bytes become UTF-8:
// 0x81 is stored as C3 BC, so the name in the folder can be longer in bytes than the text typed.
INSTANTIATE_TEST_SUITE_P(
    Acronyms, FileNameTest,
    ::testing::Values(
        NameCase{"Three", "ABC", Stem + "ABC"},
        NameCase{"Empty", "", Stem},
        NameCase{"CaseKept", "aBc", Stem + "aBc"},
        NameCase{"LongerWithSpacesAndPunctuation", "Ab cd,e!f", Stem + "Ab cd,e!f"},
        NameCase{"SlashStaysInTheFolder", "a/b", Stem + "a_b"},
        NameCase{"ParentFolderStaysInTheFolder", "../../x", Stem + ".._.._x"},
        NameCase{"CutToSeventyNineCharacters", std::string(126, 'x'), Stem + std::string(70, 'x')},
        NameCase{"AccentedLetterInUtf8", "M\x81", Stem + "M\xC3\xBC"},
        NameCase{"BlockInUtf8", "\xDB\xDB", Stem + "\xE2\x96\x88\xE2\x96\x88"},
        // The ends of the upper half: byte 128, the C cedilla, and 255,
        // the no-break space.
        NameCase{"FirstHighByteInUtf8", "\x80", Stem + "\xC3\x87"},
        NameCase{"LastHighByteInUtf8", "\xFF", Stem + "\xC2\xA0"},
        NameCase{"DeleteCharacterAsTyped", "a\x7F", Stem + "a\x7F"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.what); });

TEST_F(RecordTest, ApplicationFileNameKeepsTheWholeAcronymAsTyped) {
    // 132 characters are typed and 126 kept: "a/" and 124 letters. The application's name holds
    // all of them behind the stem; only the file system's name swaps the slash and is cut, to 9 +
    // 2 + 68 = 79.
    CompleteEmptyAnsi("a/" + std::string(130, 'b'));
    EXPECT_EQ(Acronym.Str(), "a/" + std::string(124, 'b')) << "a line holds 126 characters";
    EXPECT_EQ(ApplicationFileName.Str(), Stem + "a/" + std::string(124, 'b'));
    EXPECT_EQ(FileSystemName(ApplicationFileName), Stem + "a_" + std::string(68, 'b'));
}

TEST_F(RecordTest, BytesAfterEachTextAreZerosWhateverTheMemoryHolds) {
    Application.Handle = "a long stale handle";
    Application.Reserved = "stale";
    Application.Description[2] = "a stale description line";
    ClearApplication();
    Application.Affiliations = "abcdefgh";
    // Lowering the length alone leaves the old characters in memory, which an ordinary assignment
    // of "abc" might not do.
    Application.Affiliations.Length = 3;  // the text is "abc"; "defgh" lingers
    CompleteEmptyAnsi("Z");
    std::string file = FileBytes(Stem + "Z");
    ASSERT_EQ(file.size(), 1944u);
    ApplicationRecord written = ApplicationInFile(file);
    EXPECT_EQ(StoredBytes(written.Handle), std::string(51, '\0'));
    EXPECT_EQ(StoredBytes(written.Reserved), std::string(51, '\0'));
    EXPECT_EQ(StoredBytes(written.Description[2]), std::string(31, '\0'));
    // The literal is split because a hex escape takes every hex digit that follows, and a, b and c
    // are hex digits. Length, text and padding make 1 + 3 + 47 = 51 bytes.
    EXPECT_EQ(StoredBytes(written.Affiliations), std::string("\x03" "abc") + std::string(47, '\0'));
}

TEST_F(RecordTest, EscLeavesTheCurrentFieldUnstoredAndStillWrites) {
    DefinePositionForm(CourierCode);
    Type("Kit");
    Press(keys::Tab);
    Type("Not stored");
    // Tab stored the handle, but Esc leaves the real name without storing it. The acronym is still
    // asked and the file still written.
    Press(keys::Esc);
    AnswerAcronym("KIT");
    CompleteApplication("ORZACOUR");
    std::string file = FileBytes("ORZACOUR.KIT");
    ASSERT_EQ(file.size(), 1944u);
    EXPECT_EQ(ApplicationInFile(file).PositionCode, 3);
    EXPECT_EQ(ApplicationInFile(file).Handle.Str(), "Kit");
    EXPECT_EQ(ApplicationInFile(file).RealName.Str(), "");
}

TEST_F(RecordTest, LaterApplicationsStartFromTheEarlierAnswers) {
    DefinePositionForm(AnsiArtistCode);
    // Two answers show how the fields store text: "0042" keeps its leading zeros, and "y" and "n"
    // are stored as capitals.
    for (const char* answer : {"Kay", "Kay Dee", "19", "5550001111", "Rome", "03", "0042", "y", "n", "Draw"}) {
        Type(answer);
        Press(keys::Tab);
    }
    Type("Bold lines");
    Press(keys::F(10));
    AnswerAcronym("KD");
    CompleteApplication("ORZAANSI");

    DefinePositionForm(DistSiteCode);
    Type("!");  // the cursor stands behind the handle kept from before
    for (int field = 0; field < 7; ++field) Press(keys::Tab);
    const std::string wide(30, 'w');
    Type(wide);  // "AFFILIATIONS:" is thirty wide here
    Press(keys::F(10));
    AnswerAcronym("KD");
    CompleteApplication("ORZADIST");

    DefinePositionForm(CourierCode);  // twenty wide there: shown cut, stored back whole
    Press(keys::F(10));
    AnswerAcronym("KD");
    CompleteApplication("ORZACOUR");

    // The names are expected in alphabetical order, not in the order the files were written.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"ORZAANSI.KD", "ORZACOUR.KD", "ORZADIST.KD"}));
    std::string dist = FileBytes("ORZADIST.KD");
    ASSERT_EQ(dist.size(), 1944u);
    EXPECT_EQ(ApplicationInFile(dist).PositionCode, 4);
    EXPECT_EQ(ApplicationInFile(dist).Handle.Str(), "Kay!");
    EXPECT_EQ(ApplicationInFile(dist).YearsActive.Str(), "03");
    EXPECT_EQ(ApplicationInFile(dist).WorkCount.Str(), "0042");
    EXPECT_EQ(ApplicationInFile(dist).CanAnimate.Str(), "Y");
    EXPECT_EQ(ApplicationInFile(dist).CanMultiPage.Str(), "N");
    EXPECT_EQ(ApplicationInFile(dist).ToolsUsed.Str(), "Draw");
    EXPECT_EQ(ApplicationInFile(dist).Description[0].Str(), "Bold lines");
    EXPECT_EQ(ApplicationInFile(dist).Affiliations.Str(), wide);
    std::string courier = FileBytes("ORZACOUR.KD");
    ASSERT_EQ(courier.size(), 1944u);
    EXPECT_EQ(ApplicationInFile(courier).PositionCode, 3);
    EXPECT_EQ(ApplicationInFile(courier).Affiliations.Str(), wide);
    EXPECT_EQ(ApplicationInFile(courier).Handle.Str(), "Kay!");
}

// Answers kept from before a reload fill the next form's empty fields as
// each field could hold them (a phone number's dashes typed into its places
// too), and nothing its places refuse or that is too long; a field already
// answered keeps its answer; the form after gets none of them.
TEST_F(RecordTest, KeptAnswersFillTheNextFormsEmptyFieldsAsTheFieldsCouldHoldThem) {
    // An empty Filled means that the kept answer is refused whole, not cut down to what would fit.
    struct Case {
        RecordField Field;
        const char* Kept;
        const char* Filled;
    };
    const Case cases[] = {
        {RecordField::RealName, "Ann Lee", "Ann Lee"},
        {RecordField::PhoneNumber, "-----", "-----"},        // '#' takes '-' in every place
        {RecordField::PhoneNumber, "555-123-4567", ""},      // twelve: the places are ten
        {RecordField::Age, "x1", ""},                        // a letter where digits go
        {RecordField::Age, "123", ""},                       // three in two places
        {RecordField::CityState, "ccccccccccccccccccccccccccccccc", ""},  // 31 in 30 places
        {RecordField::YearsActive, "07", "07"},
        {RecordField::ToolsUsed, "\x01", ""},                 // a control byte, which no key types
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(LayoutOf(c.Field).Name) + " kept as \"" + c.Kept + "\"");
        ClearApplication();
        ApplicationRecord kept{};
        FieldRef(kept, LayoutOf(c.Field)).Assign(c.Kept);
        FieldRef(kept, LayoutOf(RecordField::Handle)).Assign("Kept handle");
        // The handle has both a kept and a typed answer in every case, so each pass also shows
        // that the typed one wins.
        Application.Handle = "Typed";
        PresetAnswers(kept);
        FillCallerNames(ProgrammerCode);
        EXPECT_EQ(std::string(FieldRef(Application, LayoutOf(c.Field)).Text()), c.Filled);
        EXPECT_EQ(Application.Handle.Str(), "Typed");
        // The second fill runs without a new PresetAnswers, so it shows that the first one used
        // the kept answers up.
        ClearApplication();
        FillCallerNames(ProgrammerCode);
        EXPECT_EQ(std::string(FieldRef(Application, LayoutOf(c.Field)).Text()), "") << "the form after got it too";
    }
}

TEST_F(RecordTest, SameAcronymTwiceReplacesTheFirstFile) {
    DefinePositionForm(VgaArtistCode);
    Type("First");
    Press(keys::F(10));
    AnswerAcronym("VV");
    CompleteApplication("ORZA-VGA");
    DefinePositionForm(VgaArtistCode);
    Press(keys::Tab);  // the handle keeps "First"
    Type("Second name");
    Press(keys::F(10));
    AnswerAcronym("VV");
    CompleteApplication("ORZA-VGA");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ORZA-VGA.VV"});
    std::string file = FileBytes("ORZA-VGA.VV");
    ASSERT_EQ(file.size(), 1944u);
    EXPECT_EQ(ApplicationInFile(file).PositionCode, 6);
    EXPECT_EQ(ApplicationInFile(file).Handle.Str(), "First");
    // The first run typed no real name, so this text can only come from the second write.
    EXPECT_EQ(ApplicationInFile(file).RealName.Str(), "Second name");
}

// A write that fails names the file and the reason on row 1, waits for one
// whole key press, and the run goes on with the answers still in the record.
TEST_F(RecordTest, DirectoryInTheWayIsReportedAndTheAnswersKept) {
    // A folder under the file's own name makes the write fail whatever the user's permissions are,
    // root's included.
    fs::create_directory("ORZACODE.ABC");
    DefinePositionForm(ProgrammerCode);
    TypeProgrammerApplication();
    AnswerAcronym("ABC");
    // An extended key is two bytes, a zero and a code. Reading only the first would leave the
    // second behind for the next question, which the KeyPairWaiting check below would notice.
    Press(keys::F(10));  // an extended key, read whole
    CompleteApplication("ORZACODE");
    EXPECT_EQ(RowOne(), "Could not write ORZACODE.ABC: Is a directory - press a key");
    std::uint8_t attr = AttrAt(1, 1);
    // The foreground's four bits are compared with the background's three; the top bit is left
    // out, as it is no part of the background colour here.
    EXPECT_NE(attr & 0x0F, (attr >> 4) & 0x07) << "readable";
    EXPECT_FALSE(KeyPairWaiting()) << "the whole key press is read";
    EXPECT_EQ(FormEngine().TableCount, 0) << "the form is disposed of all the same";
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ORZACODE.ABC"}) << "no temporary file left";
    EXPECT_TRUE(fs::is_directory("ORZACODE.ABC"));
    EXPECT_TRUE(fs::is_empty("ORZACODE.ABC"));
    EXPECT_EQ(Application.Handle, "Zed");

    // Another try shows the answers and writes them under another acronym.
    DefinePositionForm(ProgrammerCode);
    Press(keys::F(10));
    // Running the form directly asks no acronym and writes nothing, so its tables have to be
    // disposed of here by hand.
    Run_Form(1);
    EXPECT_EQ(ScreenText(13, 6, 3), "Zed");
    EXPECT_EQ(ScreenText(19, 9, 12), "555-123-4567");
    Dispose_Tables();
    DefinePositionForm(ProgrammerCode);
    Press(keys::F(10));
    AnswerAcronym("ABD");
    CompleteApplication("ORZACODE");
    std::string file = FileBytes("ORZACODE.ABD");
    ASSERT_EQ(file.size(), 1944u);
    EXPECT_EQ(ApplicationInFile(file).Handle.Str(), "Zed");
    EXPECT_EQ(ApplicationInFile(file).ToolsUsed.Str(), "C, Pascal");
}

TEST_F(RecordTest, LongNameInAFailureStaysOnRowOne) {
    // The longest name there is, 79 characters. With 16 before it and 30 behind, the report would
    // need 125 columns, so the name must shrink to 34, its three dots included.
    const std::string name = Stem + std::string(70, 'q');
    fs::create_directory(name);
    DefinePositionForm(AnsiArtistCode);
    Press(keys::F(10));
    AnswerAcronym(std::string(126, 'q'));
    Type("x");
    CompleteApplication("ORZAANSI");
    std::string row = RowOne();
    EXPECT_EQ(row.size(), 80u) << row;
    // Searching backwards from position 0 can match only there, so this tests how the row begins.
    EXPECT_EQ(row.rfind("Could not write ORZAANSI.qqq", 0), 0u) << row;
    EXPECT_NE(row.find("...: Is a directory - press a key"), std::string::npos) << row;
    EXPECT_EQ(ScreenText(1, 2, 80), std::string(80, ' ')) << "nothing runs on to row 2";
    EXPECT_FALSE(KeyPairWaiting());
}

// A file size limit makes the write itself fail, after the file was made.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, because SIGXFSZ ends the process by default;
    // ignored, the write returns EFBIG instead. Only the soft limit changes, so it can be raised
    // again without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse: the limit goes back up before the signal regains its old effect. Both
    // hold for the whole process, so an object of this class should live only around the write
    // under test.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(RecordTest, FailedWriteKeepsTheEarlierFileUntouched) {
    DefinePositionForm(DistSiteCode);
    Type("Before");
    Press(keys::F(10));
    AnswerAcronym("DS");
    CompleteApplication("ORZADIST");
    std::string earlier = FileBytes("ORZADIST.DS");
    ASSERT_EQ(earlier.size(), 1944u);

    DefinePositionForm(DistSiteCode);
    // The form opens with "Before" still in the handle and the cursor behind it, so this text is
    // appended.
    Type(" and after");
    Press(keys::F(10));
    AnswerAcronym("DS");
    Press(" ");
    {
        // 1000 lies between one record and two: the zeros of slot 0 fit in 972 bytes, but the
        // record behind them cannot. The inner block lifts the limit before the files are checked.
        FileSizeLimit limit(1000);
        CompleteApplication("ORZADIST");
    }
    EXPECT_EQ(RowOne(), "Could not write ORZADIST.DS: File too large - press a key");
    EXPECT_EQ(FileBytes("ORZADIST.DS"), earlier);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ORZADIST.DS"}) << "no temporary file left";
    EXPECT_EQ(Application.Handle, "Before and after");
    EXPECT_EQ(FormEngine().TableCount, 0);

    // The run goes on: the next try writes.
    DefinePositionForm(DistSiteCode);
    // Nothing is typed again: the answers that the failed write left in the record are enough for
    // this file.
    Press(keys::F(10));
    AnswerAcronym("DS");
    CompleteApplication("ORZADIST");
    EXPECT_EQ(ApplicationInFile(FileBytes("ORZADIST.DS")).Handle.Str(), "Before and after");
}

}  // namespace
