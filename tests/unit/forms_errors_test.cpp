// The form engine's fatal error reports: each text, where and how it is
// shown, the unread key, the exit code, and every misuse that raises one.
#include <csignal>

#include "forms_test_support.h"

namespace forms_test {
namespace {

using FormErrorTest = FormEngineTest;
using FormErrorDeathTest = FormEngineTest;

// Checks the fatal error reports in two ways: as text built by Form_Error_Text, and as the row a
// dying program leaves on the screen. Reporting an error ends the process, so those tests run
// their misuse in a child process and match its exit code and what it writes to stderr on the way
// out. Whatever has to be seen at the end, such as ReportOnExit, must be set up before the call
// that fails. Tables of cases cover the texts and the misuses, and the heap tests set a limit so
// that a chosen allocation fails.
struct MessageCase {
    std::uint8_t Number;
    std::int64_t Value;
    const char* Text;
};

// Number 2 is left out because its text depends on the free heap; it has its own test. Value
// appears only in the texts that name one, so the other rows pass 0. The last three rows show that
// a number without a text of its own gives "Aborting", whatever the value.
const MessageCase Messages[] = {
    {1, 41, "Error 1: Invalid value of 41 in Create_Fields with a MaxInputFields of 40"},
    {1, 0, "Error 1: Invalid value of 0 in Create_Fields with a MaxInputFields of 40"},
    {3, 0, "Error 3 : Field operation not allowed before before Create_Fields"},
    {4, 7, "Error 4 : Field ID: 7 out of range"},
    {5, 12, "Error 5 : cannot change fields, invalid target field ID: 12"},
    {6, 3, "Error 6 : Invalid X or Y value defined in Add_Field ID: 3"},
    {7, 0, "Error 7 : Cannot Add_message before calling Add_Field"},
    {8, 9, "Error 8 : Cannot Add_Message, invalid Field ID: 9"},
    {9, 250, "Error 9 : Invalid X or Y coordinate defined in Add_Message ID: 250"},
    {10, 0, "Error 10 : Cannot Dispose_fields, no fields exist"},
    {11, 0, "Error 11 : Cannot Create_Fields - fields already created, reset with Dispose_fields"},
    {12, 0, "Error 12 : Use Create_Tables before Activate_Table"},
    {13, 0, "Error 13 : Cannot Activate_Table - Table outside range"},
    {0, 0, "Aborting"},
    {14, 0, "Aborting"},
    {255, 5, "Aborting"},
};

TEST_F(FormErrorTest, EveryMessageHasItsExactText) {
    for (const MessageCase& message : Messages)
        EXPECT_EQ(Form_Error_Text(message.Number, message.Value).Str(), message.Text) << int(message.Number);
}

// Changing the limit between two calls shows that the free size is read anew for each text and not
// remembered. The second argument is shown as the required size, with no allocation made.
TEST_F(FormErrorTest, HeapMessageShowsTheFreeBlockAsItIsWhenBuilt) {
    SetHeapLimit(100);
    EXPECT_EQ(Form_Error_Text(2, 4321).Str(), "Error 2 : Insufficient Memory on Heap. Available 100. Required 4321");
    SetHeapLimit(123456);
    EXPECT_EQ(Form_Error_Text(2, 8).Str(), "Error 2 : Insufficient Memory on Heap. Available 123456. Required 8");
}

TEST_F(FormErrorDeathTest, ShowsTheMessageOnRow12AndEndsWithExitCode0) {
    // Form_Error does not return, so it runs in a child process. ReportOnExit comes first, as
    // nothing after the error would be reached.
    EXPECT_EXIT(
        {
            ReportOnExit();
            Form_Error(4, 7);
        },
        ::testing::ExitedWithCode(0), Row12Pattern("Error 4 : Field ID: 7 out of range"));
}

TEST_F(FormErrorDeathTest, LeavesTheRestOfRow12AsItWas) {
    // Number 14 has no text of its own, which gives the short "Aborting". Its 8 characters and 72
    // of the painted ones make up the 80 columns, so a report that cleared the row would fail.
    EXPECT_EXIT(
        {
            PaintRow(12, '=', 0x1E);
            ReportOnExit();
            Form_Error(14, 0);
        },
        ::testing::ExitedWithCode(0),
        Literal("row12=[Aborting" + std::string(72, '=') + "] attr=70 key-left=1"));
}

TEST_F(FormErrorDeathTest, AMessageLongerThanTheRowIsCutTo80) {
    const std::string message = "Error 11 : Cannot Create_Fields - fields already created, reset with Dispose_fields";
    // Makes sure the text is still too long for the row. If it were shortened to 80 or less, the
    // test would pass without cutting anything.
    ASSERT_EQ(message.size(), 83u);
    // Row 13 is painted so that the three surplus characters would show if they wrapped. Its
    // report is registered before ReportOnExit, since exit handlers run in reverse order and the
    // pattern expects row 12 first.
    EXPECT_EXIT(
        {
            PaintRow(13, '#', 0x07);
            std::atexit([] { std::fprintf(stderr, "\nrow13=[%s]\n", ScreenText(1, 13, 80).c_str()); });
            ReportOnExit();
            Form_Error(11, 0);
        },
        ::testing::ExitedWithCode(0), Row12Pattern(message) + ".*" + Literal("row13=[" + std::string(80, '#') + "]"));
}

// Only a key ends the wait: with nothing but mouse clicks the program waits
// on, until the headless PC gives up on the test.
TEST_F(FormErrorDeathTest, MouseButtonsDoNotEndTheWait) {
    // EXPECT_DEATH and not EXPECT_EXIT with code 0: had a click ended the wait, the program would
    // have finished normally and this would fail.
    EXPECT_DEATH(
        {
            MouseButton(0, true);
            MouseButton(0, false);
            MouseButton(1, true);
            Form_Error(3, 0);
        },
        "waits for input that the test never gave");
}

// Every misuse that the engine's operations report, with the state that
// leads to it.
struct RaisedCase {
    const char* Name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. Strings they
    // bind are declared inside them.
    void (*Misuse)();
    const char* Text;
};
void PrintTo(const RaisedCase& c, std::ostream* out) { *out << c.Name; }

// Gives a form in which ids 1 to 9 are valid, so that only the tested argument is wrong.
void NineFields() { Create_Fields(9); }

// Some rows fix an order of tests or a state left behind. Id 12 with column 81 is wrong twice, and
// the id is reported. Create_Tables(11) raises nothing itself, but the next Activate_Table gives
// error 13 and not 12; the same holds after Dispose_Tables. Create_Fields after a dispose is
// silent too and leaves no fields, so it is Add_Field that reports error 3.
const RaisedCase Raised[] = {
    {"TooManyFields", [] { Create_Fields(41); },
     "Error 1: Invalid value of 41 in Create_Fields with a MaxInputFields of 40"},
    {"NoFields", [] { Create_Fields(0); }, "Error 1: Invalid value of 0 in Create_Fields with a MaxInputFields of 40"},
    {"AddBeforeCreateFields", [] { Create_Tables(1); Add_Field(3, 0, 0, 0, 0, 1, 1); },
     "Error 3 : Field operation not allowed before before Create_Fields"},
    {"BindBeforeCreateFields",
     [] {
         static PString<10> s;
         Create_Tables(1);
         Bind_String_Field(1, s, "##");
     },
     "Error 3 : Field operation not allowed before before Create_Fields"},
    {"AddAboveFieldCount", [] { NineFields(); Add_Field(10, 0, 0, 0, 0, 1, 1); }, "Error 4 : Field ID: 10 out of range"},
    {"AddFieldZero", [] { NineFields(); Add_Field(0, 0, 0, 0, 0, 1, 1); }, "Error 4 : Field ID: 0 out of range"},
    {"BindAboveFieldCount",
     [] {
         // The string itself is valid, so the id above the five fields is the only reason for the
         // error.
         static PString<10> s;
         Create_Fields(5);
         Bind_String_Field(7, s, "##");
     },
     "Error 4 : Field ID: 7 out of range"},
    {"IdTestedBeforePlace", [] { NineFields(); Add_Field(12, 0, 0, 0, 0, 81, 1); }, "Error 4 : Field ID: 12 out of range"},
    {"ColumnPast80", [] { NineFields(); Add_Field(3, 0, 0, 0, 0, 81, 1); },
     "Error 6 : Invalid X or Y value defined in Add_Field ID: 3"},
    {"ColumnZero", [] { NineFields(); Add_Field(4, 0, 0, 0, 0, 0, 1); },
     "Error 6 : Invalid X or Y value defined in Add_Field ID: 4"},
    {"RowZero", [] { NineFields(); Add_Field(5, 0, 0, 0, 0, 1, 0); },
     "Error 6 : Invalid X or Y value defined in Add_Field ID: 5"},
    {"RowPastScreen", [] { NineFields(); Add_Field(6, 0, 0, 0, 0, 1, 26); },
     "Error 6 : Invalid X or Y value defined in Add_Field ID: 6"},
    {"ActivateBeforeCreateTables", [] { Activate_Table(1); }, "Error 12 : Use Create_Tables before Activate_Table"},
    {"ActivateAboveTableCount", [] { Create_Tables(1); Activate_Table(2); },
     "Error 13 : Cannot Activate_Table - Table outside range"},
    {"ActivateTableZero", [] { Create_Tables(3); Activate_Table(0); },
     "Error 13 : Cannot Activate_Table - Table outside range"},
    {"ActivateAfterTooManyTables", [] { Create_Tables(11); Activate_Table(1); },
     "Error 13 : Cannot Activate_Table - Table outside range"},
    {"ActivateAfterDispose", [] { Create_Tables(1); Dispose_Tables(); Activate_Table(1); },
     "Error 13 : Cannot Activate_Table - Table outside range"},
    {"FieldsAfterDispose", [] { NineFields(); Dispose_Tables(); Create_Fields(2); Add_Field(1, 0, 0, 0, 0, 1, 1); },
     "Error 3 : Field operation not allowed before before Create_Fields"},
};

// GoogleTest runs suites whose names end in DeathTest before the others, so the ending should stay
// if the class is renamed.
class RaisedErrorDeathTest : public FormEngineTest, public ::testing::WithParamInterface<RaisedCase> {};

TEST_P(RaisedErrorDeathTest, ShowsItsMessageAndEndsWithExitCode0) {
    const RaisedCase& raised = GetParam();
    // The calls that prepare the state run in the child as well, so no case leaves tables or
    // fields behind for the next.
    EXPECT_EXIT(
        {
            ReportOnExit();
            raised.Misuse();
        },
        ::testing::ExitedWithCode(0), Row12Pattern(raised.Text));
}

INSTANTIATE_TEST_SUITE_P(Misuse, RaisedErrorDeathTest, ::testing::ValuesIn(Raised),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FormErrorDeathTest, ATableThatDoesNotFitShowsBothNumbers) {
    // The size is asked for and not written out, as it changes with the layout of the record.
    const std::string message = "Error 2 : Insufficient Memory on Heap. Available 100. Required " +
                                std::to_string(FieldTableSize());
    EXPECT_EXIT(
        {
            SetHeapLimit(100);
            ReportOnExit();
            Create_Tables(1);
        },
        ::testing::ExitedWithCode(0), Row12Pattern(message));
}

TEST_F(FormErrorDeathTest, AFieldThatDoesNotFitShowsBothNumbers) {
    const std::string message = "Error 2 : Insufficient Memory on Heap. Available 5. Required " +
                                std::to_string(InputFieldSize());
    // Leaves room for the table, the first field and 5 bytes. Create_Fields thus fails on the
    // second field, and the message shows what is left at that moment and not the whole limit.
    EXPECT_EXIT(
        {
            SetHeapLimit(FieldTableSize() + InputFieldSize() + 5);
            ReportOnExit();
            Create_Fields(2);
        },
        ::testing::ExitedWithCode(0), Row12Pattern(message));
}

TEST_F(FormErrorDeathTest, TheSecondOfSeveralTablesThatDoesNotFit) {
    const std::string message = "Error 2 : Insufficient Memory on Heap. Available " +
                                std::to_string(FieldTableSize() - 1) + ". Required " +
                                std::to_string(FieldTableSize());
    // One byte short of two tables: the first fits, and the second finds one byte less than it
    // needs.
    EXPECT_EXIT(
        {
            SetHeapLimit(2 * FieldTableSize() - 1);
            ReportOnExit();
            Create_Tables(2);
        },
        ::testing::ExitedWithCode(0), Row12Pattern(message));
}

TEST_F(FormErrorTest, TheRecordsFitExactlyInAHeapOfTheirSize) {
    // The counterpart to the failures above: a block that takes the last free byte must still
    // succeed. No table is created first, so the sum includes the one that Create_Fields makes
    // itself.
    SetHeapLimit(FieldTableSize() + 3 * InputFieldSize());
    Create_Fields(3);
    EXPECT_EQ(FormEngine().TableCount, 1);
    EXPECT_EQ(Table().FieldCount, 3);
    // Zero shows that the records take exactly their own sizes from the heap, with nothing added
    // for each block.
    EXPECT_EQ(HeapFree(), 0u);
}

}  // namespace
}  // namespace forms_test
