// The five position forms through the real program in a pseudo-terminal:
// labels and fields at their places, colours, typing and moving, the
// acronym question, the file written, and a write that cannot be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/harness/terminal_session.h"
#include "tests/support/application_file.h"
#include "tests/support/files.h"
#include "tests/support/keys.h"
#include "tests/support/position_layouts.h"

namespace {

using namespace e2e;
using namespace position_layouts;
namespace fs = std::filesystem;

// These are compared with the Foreground and Background of single cells, so they must stay in the
// numbering that CellAt reports.
constexpr int Blue = 1, LightCyan = 11, Black = 0, Yellow = 14, Red = 4;
constexpr const char* MenuPrompt = "-- Your Choice : ";
// The question starts at column 1 and is 41 characters long with its trailing blank, so the first
// typed letter stands at column 42. The cursor checks further down rely on that.
constexpr const char* AcronymQuestion = "Which is your handles 3 letter acrynym : ";

// Columns and rows count from 1, as in the calls of WaitForText and TextAt.
struct Label {
    int x, y;
    const char* text;
};

// The labels of each form screen, in the order of Forms().
const std::vector<std::vector<Label>>& FormLabels() {
    // Built on the first call and then handed out by reference. PositionFormRun uses one index for
    // this list and for Forms(), so a form added, removed or moved there needs the same change
    // here, and a new total also changes the range of the test suite.
    static const std::vector<std::vector<Label>> labels = {
        {{5, 12, "YEARS DRAWING ANSI:"}, {5, 13, "ANSIS MADE:"}, {5, 14, "CAN YOU DO ANSIMATIONS:"},
         {5, 15, "CAN YOU DO MULTI-PAGE ANSIS:"}, {5, 16, "PROGRAMS USED:"}, {50, 6, "IN THE FOLLOWING SPACES"},
         {50, 7, "PLEASE DESCRIBE YOUR ANSI"}, {50, 8, "STYLE AND TYPES:"}, {50, 15, "PREVIOUS AFFILIATIONS"}},
        {{5, 12, "YEARS CODING:"}, {5, 13, "PROGAMS MADE:"}, {5, 14, "LANGUGES USED:"},
         {50, 6, "PREVIOUS AFFILIATIONS"}},
        {{5, 12, "YEARS COURING:"}, {5, 13, "COURING EXPERINCE:"}, {50, 6, "PREVIOUS AFFILIATIONS"}},
        {{5, 12, "BBS NAME:"}, {5, 13, "BBS PHONE:"}, {5, 14, "AFFILIATIONS:"}, {5, 15, "NETS ONLINE:"},
         {5, 16, "HD SPACE:"}, {50, 6, "IN THE FOLLOWING SPACES"}, {50, 7, "PLEASE DESCRIBE WHY WE"},
         {50, 8, "SHOULD ACCEPT YOUR BOARD:"}},
        {{5, 12, "YEARS DRAWING VGA:"}, {5, 13, "VGAS MADE:"}, {5, 14, "PROGRAMS USED:"},
         {50, 6, "IN THE FOLLOWING SPACES"}, {50, 7, "PLEASE DESCRIBE YOUR VGA"}, {50, 8, "STYLE AND TYPES:"},
         {50, 15, "PREVIOUS AFFILIATIONS"}},
    };
    return labels;
}

// These five stand on every form. A field begins one blank after its label: "HANDLE:" fills
// columns 5 to 11, so its field starts at 13, and "CITY,STATE:" ends at 15, so its field starts at
// 17. The cursor positions expected in the tests come from this.
const Label PersonalLabels[] = {
    {5, 6, "HANDLE:"}, {5, 7, "REAL NAME:"}, {5, 8, "AGE:"}, {5, 9, "PHONE NUMBER:"}, {5, 10, "CITY,STATE:"},
};

// Joins the repeated key into one string, so that the whole run of keys goes out in a single Send.
// A count of zero gives an empty string.
std::string Times(int count, std::string_view key) {
    std::string keys;
    for (int i = 0; i < count; ++i) keys += key;
    return keys;
}

// The program, started in a fresh folder of its own.
class FormRun {
public:
    FormRun() : session_(Options(folder_.Path())) {}

    TerminalSession& S() { return session_; }
    const fs::path& Folder() const { return folder_.Path(); }

    // An ASSERT in a helper returns from the helper alone, not from the test that called it. The
    // tests therefore wrap these calls in ASSERT_NO_FATAL_FAILURE; without it a test would go on
    // typing into the wrong screen. The key is sent once the title is visible, so that it answers
    // the title screen.
    void ToMenu() {
        ASSERT_TRUE(session_.WaitForText(28, 20, "Application Generator  v1.0")) << session_.Dump();
        session_.Send("x");
        WaitForMenu();
    }
    void WaitForMenu() { ASSERT_TRUE(session_.WaitForText(1, 1, MenuPrompt)) << session_.Dump(); }

    // From the menu, past the requirements screen, to the running form.
    void OpenForm(const Form& form) {
        // Two waits guard the two keys: the menu key must have cleared the prompt before "x" is
        // sent, or the menu could take the "x" as a choice.
        session_.Send(std::string(1, form.menuKey));
        // The requirements screen: the prompt is gone from row 1.
        ASSERT_TRUE(session_.WaitUntil([&] { return session_.RowText(1).empty(); })) << session_.Dump();
        session_.Send("x");
        ASSERT_TRUE(session_.WaitForText(5, 6, "HANDLE:")) << session_.Dump();
        // One label on the screen does not mean that the form is complete. The blue of the last
        // field shows that drawing has reached the end of the list, and the quiet wait then lets
        // the remaining output and the cursor settle before a test reads cells.
        const Field& last = form.fields.back();
        ASSERT_TRUE(session_.WaitUntil([&] { return session_.CellAt(last.x, last.y).Background == Blue; }))
            << session_.Dump();
        ASSERT_TRUE(session_.WaitForQuiet()) << session_.Dump();
    }

    // F10, the acronym question answered, back at the menu.
    void FinishWith(const std::string& acronym) {
        // The acronym and Enter are sent without waiting for the echo; the return of the menu
        // prompt is what shows that both were handled. It must be called while the form is open.
        session_.Send(keys::F(10));
        ASSERT_TRUE(session_.WaitForText(1, 1, AcronymQuestion)) << session_.Dump();
        session_.Send(acronym);
        session_.Send(keys::Enter);
        WaitForMenu();
    }

    // Works from the menu. The closing screen waits for one more key before the program ends. The
    // status is empty if no exit was seen, so it is asserted before it is dereferenced.
    void Quit() {
        session_.Send("q");
        ASSERT_TRUE(session_.WaitForScreenContaining("Now, all you must do is simply")) << session_.Dump();
        session_.Send("x");
        auto status = session_.WaitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, ExitedWith(0)) << Describe(*status);
    }

private:
    // Static because it runs while session_ is still being initialised. The working directory
    // decides where the application files land, and the tests list that folder to see exactly what
    // was written.
    static SessionOptions Options(const fs::path& folder) {
        SessionOptions options = ProgramOptions(APPGEN_PATH);
        options.WorkingDirectory = folder.string();
        return options;
    }

    // The order of these two members matters. Members are initialised as declared, so the folder
    // exists before the session is given its path, and they are destroyed in reverse, so the
    // session goes before the folder it runs in.
    ScratchFolder folder_;
    TerminalSession session_;
};

// The parameter is an index, used alike for the form and for its labels.
class PositionFormRun : public ::testing::TestWithParam<std::size_t> {
protected:
    const Form& TheForm() const { return Forms()[GetParam()]; }
    const std::vector<Label>& Labels() const { return FormLabels()[GetParam()]; }
};

TEST_P(PositionFormRun, LabelsAndFieldsStandAtTheirPlacesInTheirColours) {
    const Form& form = TheForm();
    FormRun run;
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(form));
    TerminalSession& s = run.S();
    // A copy of the shared labels, extended by those of this form, so one loop can check both.
    std::vector<Label> labels(std::begin(PersonalLabels), std::end(PersonalLabels));
    labels.insert(labels.end(), Labels().begin(), Labels().end());
    for (const Label& label : labels)
        EXPECT_EQ(s.TextAt(label.x, label.y, static_cast<int>(std::string(label.text).size())), label.text)
            << s.Dump();
    for (const Field& f : form.fields) {
        SCOPED_TRACE("field " + std::to_string(f.id));
        // The picture has one character for each column. The phone field at column 19 is 12 wide,
        // so columns 19 to 30 must be blue while 18 and 31 must not be. Checking both neighbours
        // catches a field that is shifted or too wide.
        int width = static_cast<int>(f.picture.size());
        for (int x = f.x; x < f.x + width; ++x) EXPECT_EQ(s.CellAt(x, f.y).Background, Blue) << "column " << x;
        EXPECT_NE(s.CellAt(f.x - 1, f.y).Background, Blue) << "the field starts at its column";
        EXPECT_NE(s.CellAt(f.x + width, f.y).Background, Blue) << "and is as wide as its picture";
        if (f.picture == Phone) {
            EXPECT_EQ(s.TextAt(f.x, f.y, width), "   -   -    ");
            EXPECT_EQ(s.CellAt(f.x + 3, f.y).Foreground, Black);
        }
    }
    // The form opens with the cursor in the empty HANDLE: field, at its first column.
    CursorState cursor = s.Cursor();
    EXPECT_EQ(cursor.Column, 13);
    EXPECT_EQ(cursor.Row, 6);
    EXPECT_TRUE(cursor.Visible);
    EXPECT_EQ(cursor.Shape, CursorShape::Underline);
    // Esc leads to the same question as F10. Enter alone gives an empty acronym, and the file is
    // still written, its name being the stem and a bare dot.
    s.Send(keys::Esc);
    ASSERT_TRUE(s.WaitForText(1, 1, AcronymQuestion)) << s.Dump();
    s.Send(keys::Enter);
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    EXPECT_EQ(FolderEntries(run.Folder()), std::vector<std::string>{std::string(form.stem) + "."});
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

TEST_P(PositionFormRun, TypingMovingAndTheFileWritten) {
    const Form& form = TheForm();
    FormRun run;
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(form));
    TerminalSession& s = run.S();

    // Three letters from column 13 leave the cursor at 16. The field being edited is light cyan on
    // blue.
    s.Send("Zed");
    ASSERT_TRUE(s.WaitForText(13, 6, "Zed")) << s.Dump();
    EXPECT_EQ(s.CellAt(13, 6).Foreground, LightCyan);
    EXPECT_EQ(s.CellAt(13, 6).Background, Blue);
    ASSERT_TRUE(s.WaitForCursor(16, 6));

    s.Send(keys::Tab);  // REAL NAME:
    ASSERT_TRUE(s.WaitForCursor(16, 7)) << s.Dump();
    EXPECT_TRUE(s.WaitUntil([&] { return s.CellAt(13, 6).Foreground == Black; })) << "left: black on blue";
    s.Send(Times(3, keys::Tab));  // to CITY,STATE:
    ASSERT_TRUE(s.WaitForCursor(17, 10)) << s.Dump();
    // Shift-Tab and Up differ here: from CITY,STATE: the first skips the phone number and lands on
    // AGE:, while Up, tried further down, stops at PHONE NUMBER:.
    s.Send(keys::ShiftTab);
    ASSERT_TRUE(s.WaitForCursor(10, 8)) << "Shift-Tab from CITY,STATE: lands on AGE:\n" << s.Dump();
    s.Send("42");
    s.Send(keys::Down);
    ASSERT_TRUE(s.WaitForCursor(19, 9)) << s.Dump();
    // Ten digits are typed and the cursor passes over the dashes by itself. The dashes belong to
    // the screen; the file checked at the end holds the bare digits.
    s.Send("5551234567");
    ASSERT_TRUE(s.WaitForText(19, 9, "555-123-4567")) << s.Dump();
    s.Send(keys::Down);
    ASSERT_TRUE(s.WaitForCursor(17, 10)) << s.Dump();
    // Going up puts the cursor behind the text already in the field, but not past its last column.
    // The full phone number therefore gives column 30, and HANDLE: with "Zed" gives 16 again.
    s.Send(keys::Up);
    ASSERT_TRUE(s.WaitForCursor(30, 9)) << "Up from CITY,STATE: goes back to PHONE NUMBER:\n" << s.Dump();
    s.Send(Times(3, keys::Up));  // AGE:, REAL NAME:, HANDLE:
    ASSERT_TRUE(s.WaitForCursor(16, 6)) << s.Dump();
    // Up from the first field wraps round to the last one. That field is still empty, so the
    // cursor stands at its first column.
    s.Send(keys::Up);
    const Field& last = form.fields.back();
    ASSERT_TRUE(s.WaitForCursor(last.x, last.y)) << "Up from HANDLE: reaches the last field\n" << s.Dump();
    s.Send("Last");
    ASSERT_TRUE(s.WaitForText(last.x, last.y, "Last")) << s.Dump();

    s.Send(keys::F(10));
    ASSERT_TRUE(s.WaitForText(1, 1, AcronymQuestion)) << s.Dump();
    EXPECT_EQ(s.CellAt(1, 1).Foreground, LightCyan);
    ASSERT_TRUE(s.WaitForCursor(42, 1)) << s.Dump();
    EXPECT_TRUE(s.Cursor().Visible);
    // Mixed case on purpose: the file name checked below must keep the letters as typed.
    s.Send("ZdX");
    ASSERT_TRUE(s.WaitForText(42, 1, "ZdX")) << s.Dump();
    EXPECT_EQ(s.CellAt(42, 1).Foreground, LightCyan);
    s.Send(keys::Enter);
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());

    const std::string name = std::string(form.stem) + ".ZdX";
    EXPECT_EQ(FolderEntries(run.Folder()), std::vector<std::string>{name});
    std::string file = FileBytes(run.Folder() / name);
    // The size is the same for all five forms. It is a fatal check because the lines after it read
    // the record out of these bytes.
    ASSERT_EQ(file.size(), 1944u);
    EXPECT_EQ(ApplicationInFile(file).PositionCode, form.positionCode);
    EXPECT_EQ(FieldText(ApplicationInFile(file), Handle), "Zed");
    EXPECT_EQ(FieldText(ApplicationInFile(file), Age), "42");
    EXPECT_EQ(FieldText(ApplicationInFile(file), PhoneNumber), "5551234567");
    // The last field differs from form to form, so its target tells which part of the record must
    // hold the text.
    EXPECT_EQ(FieldText(ApplicationInFile(file), last.target), "Last");
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

// The range excludes its end, so the indexes are 0 to 4. The names become part of the test names,
// so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Positions, PositionFormRun, ::testing::Range<std::size_t>(0, 5),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(Forms()[info.param].name);
                         });

TEST(FormRunMessages, EraseAllQuestionInYellowOnRed) {
    const Form& ansi = Forms()[0];
    FormRun run;
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(ansi));
    TerminalSession& s = run.S();
    // Kept so that the answer "n" can be shown to bring back exactly what the question covered.
    std::string rowBefore = s.RowText(24);
    s.Send(keys::Alt('e'));
    ASSERT_TRUE(s.WaitForText(21, 24, "Erase all entries!  Are you sure? (Y/N)")) << s.Dump();
    EXPECT_EQ(s.CellAt(21, 24).Foreground, Yellow);
    EXPECT_EQ(s.CellAt(21, 24).Background, Red);
    // The text fills columns 21 to 59, so red at column 1 shows that the bar reaches beyond it.
    EXPECT_EQ(s.CellAt(1, 24).Background, Red) << "the whole row";
    s.Send("n");
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(24) == rowBefore; })) << s.Dump();
    ASSERT_NO_FATAL_FAILURE(run.FinishWith("E"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

// A name as it is written: the code page's characters, typed as UTF-8, are
// text in "*" fields, though their values are those of the mouse's codes
// and the extended keys; the record keeps their code page bytes. A "#"
// field refuses them, and a character the code page lacks is refused, each
// with the tone.
TEST(FormRunTypedText, CodePageCharactersAreTypedAsWritten) {
    const Form& programmer = Forms()[1];
    FormRun run;
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(programmer));
    TerminalSession& s = run.S();
    const std::string rowBelow = s.RowText(24);
    // é and ü: the codes of mouse left and mouse down; ä, á, Æ and a line:
    // those of the right mouse button (Esc), Alt-D, Alt-E and F10.
    ASSERT_TRUE(s.Send("Jos\u00e9 M\u00fcller \u00e4\u00e1\u00c6\u2500"));
    ASSERT_TRUE(s.WaitForText(13, 6, "Jos\u00e9 M\u00fcller \u00e4\u00e1\u00c6\u2500 ")) << s.Dump();
    // Sixteen characters from column 13 put the cursor at 29. A count in UTF-8 bytes would be
    // larger, so this also shows that each character took one cell.
    ASSERT_TRUE(s.WaitForCursor(29, 6)) << s.Dump();
    // Had one of these characters been taken for Esc or F10, the acronym question would stand on
    // row 1; had one been taken for an Alt key, row 24 could have changed.
    EXPECT_EQ(s.RowText(1), "") << "the form ended";
    EXPECT_EQ(s.RowText(24), rowBelow) << "a question came";
    EXPECT_EQ(s.Bells(), 0);
    struct Refused {
        const char* Name;
        const char* Keys;  // to the field, then the character
        int Column, Row;   // where the cursor stays
    };
    // The cases run in order on the same form. The second starts where the first left the cursor,
    // in HANDLE:, and its two tabs pass REAL NAME: to reach AGE: at column 10.
    const Refused refused[] = {{"the euro sign, not in the code page", "\u20ac", 29, 6},
                               {"e acute in the age", "\t\t\u00e9", 10, 8}};
    for (const Refused& c : refused) {
        // Counted afresh for each case, so exactly one tone must be added by its keys.
        int bells = s.Bells();
        ASSERT_TRUE(s.Send(c.Keys));
        ASSERT_TRUE(s.WaitUntil([&] { return s.Bells() == bells + 1; })) << c.Name << "\n" << s.Dump();
        ASSERT_TRUE(s.WaitForCursor(c.Column, c.Row)) << c.Name << "\n" << s.Dump();
    }
    EXPECT_EQ(s.TextAt(10, 8, 2), "  ");
    ASSERT_NO_FATAL_FAILURE(run.FinishWith("JM"));
    // One byte for each character here, unlike the UTF-8 that was typed. A hex escape swallows all
    // hex digits after it, so a changed name with a letter from a to f right behind an escape
    // needs the literal split there.
    EXPECT_EQ(FieldText(ApplicationInFile(FileBytes(run.Folder() / "ORZACODE.JM")), Handle),
              "Jos\x82 M\x81ller \x84\xa0\x92\xc4");
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

TEST(FormRunEditing, BackspaceAtTheEndOfAFullPhoneNumberTakesItsLastDigit) {
    const Form& programmer = Forms()[1];
    FormRun run;
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(programmer));
    TerminalSession& s = run.S();
    // The phone field is still empty when Up reaches it, so the cursor is at its first column, 19.
    s.Send(Times(4, keys::Tab) + std::string(keys::Up));  // CITY,STATE:, then up to PHONE NUMBER:
    ASSERT_TRUE(s.WaitForCursor(19, 9)) << s.Dump();
    s.Send("1234567890");
    ASSERT_TRUE(s.WaitForText(19, 9, "123-456-7890")) << s.Dump();
    ASSERT_TRUE(s.WaitForCursor(30, 9)) << s.Dump();
    // In a full field the cursor rests on the last digit, at column 30, as there is no column
    // behind it. The first Backspace removes the digit under the cursor and leaves the cursor
    // there; the second removes the 9 at column 29 and moves onto that column.
    s.Send(keys::Backspace);
    ASSERT_TRUE(s.WaitForText(19, 9, "123-456-789 ")) << s.Dump();
    EXPECT_TRUE(s.WaitForCursor(30, 9)) << "the cursor stays\n" << s.Dump();
    s.Send(keys::Backspace);
    ASSERT_TRUE(s.WaitForText(19, 9, "123-456-78  ")) << s.Dump();
    EXPECT_TRUE(s.WaitForCursor(29, 9)) << s.Dump();
    ASSERT_NO_FATAL_FAILURE(run.FinishWith("PB"));
    EXPECT_EQ(ApplicationInFile(FileBytes(run.Folder() / "ORZACODE.PB")).PhoneNumber.Str(), "12345678");
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

// The acronym's echo behind the 41 characters of the question wraps twice
// (the line holds up to 126): what the screen shows must be the acronym
// that names the file, whatever Backspace and Esc took on the rows above.
struct AcronymStep {
    // Sent in one go, so the states between its keys are not checked.
    std::string Sent;
    std::string Shown;  // the echo once it is handled
};

struct WrappedAcronym {
    const char* Name;
    std::vector<AcronymStep> Steps;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Failures then show the name of the case instead of its raw contents.
void PrintTo(const WrappedAcronym& c, std::ostream* out) { *out << c.Name; }

class FormRunWrappedAcronym : public ::testing::TestWithParam<WrappedAcronym> {};

TEST_P(FormRunWrappedAcronym, TheScreenShowsTheAcronymThatNamesTheFile) {
    constexpr int FirstTyped = 42;
    constexpr std::size_t LongestName = 79;  // the characters of a name that the program gives the file system
    FormRun run;
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Forms()[1]));
    TerminalSession& s = run.S();
    s.Send(keys::F(10));
    ASSERT_TRUE(s.WaitForText(1, 1, AcronymQuestion)) << s.Dump();
    // Joins the 39 columns left on row 1 with the whole of rows 2 and 3, then cuts the trailing
    // blanks. An acronym of 126 characters fills 39, 80 and 7 columns. If all is blank, the search
    // gives npos, adding 1 makes it 0, and the result is empty, which is what the Esc steps
    // expect.
    auto shown = [&] {
        std::string echo = s.TextAt(FirstTyped, 1, 80 - FirstTyped + 1) + s.TextAt(1, 2, 80) + s.TextAt(1, 3, 80);
        return echo.erase(echo.find_last_not_of(' ') + 1);
    };
    for (const AcronymStep& step : GetParam().Steps) {
        s.Send(step.Sent);
        ASSERT_TRUE(s.WaitUntil([&] { return shown() == step.Shown; }))
            << "shown: " << shown() << "\nwanted: " << step.Shown << "\n" << s.Dump();
    }
    s.Send(keys::Enter);
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    // The last echo is taken as the acronym. "ORZACODE." uses 9 of the 79 characters, so at most
    // 70 characters of a long acronym reach the name.
    std::string name = ("ORZACODE." + GetParam().Steps.back().Shown).substr(0, LongestName);
    EXPECT_EQ(FolderEntries(run.Folder()), std::vector<std::string>{name});
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

// The lengths are chosen around the wraps at 39 and 119 characters. 38 letters and "Z" fill row 1
// exactly; 120 put one character on row 3, so two Backspaces cross back to row 2; 126 less 90
// leaves 36, which takes the echo from row 3 back to row 1.
INSTANTIATE_TEST_SUITE_P(
    Wraps, FormRunWrappedAcronym,
    ::testing::Values(
        WrappedAcronym{"BackspaceOverTheFirstWrap",
                       {{std::string(38, 'a') + "Z", std::string(38, 'a') + "Z"},
                        {Times(2, keys::Backspace) + "Q", std::string(37, 'a') + "Q"}}},
        WrappedAcronym{"EscAfterTheFirstWrap",
                       {{std::string(45, 'b'), std::string(45, 'b')}, {std::string(keys::Esc), ""}, {"OK", "OK"}}},
        WrappedAcronym{"BackspaceOverTheSecondWrap",
                       {{std::string(120, 'c'), std::string(120, 'c')},
                        {Times(2, keys::Backspace) + "DE", std::string(118, 'c') + "DE"}}},
        WrappedAcronym{"BackspaceFromTheThirdRowToTheFirst",
                       {{std::string(126, 'd'), std::string(126, 'd')},
                        {Times(90, keys::Backspace) + "F", std::string(36, 'd') + "F"}}},
        WrappedAcronym{"EscAfterTheSecondWrap",
                       {{std::string(126, 'e'), std::string(126, 'e')}, {std::string(keys::Esc), ""}, {"XY", "XY"}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FormRunFileName, SlashInTheAcronymKeepsTheFileInTheFolder) {
    const Form& programmer = Forms()[1];
    FormRun run;
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(programmer));
    run.S().Send("Slash");
    ASSERT_NO_FATAL_FAILURE(run.FinishWith("../a/b"));
    // Both slashes become underscores and the dots stay: the stem's own dot followed by ".._a_b".
    EXPECT_EQ(FolderEntries(run.Folder()), std::vector<std::string>{"ORZACODE..._a_b"});
    EXPECT_FALSE(fs::exists(run.Folder().parent_path() / "a"));
    EXPECT_EQ(FieldText(ApplicationInFile(FileBytes(run.Folder() / "ORZACODE..._a_b")), Handle), "Slash");
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

TEST(FormRunFileName, FileThatCannotBeWrittenIsReportedAndTheAnswersKept) {
    const Form& courier = Forms()[2];
    FormRun run;
    // A directory with the name of the file to be written makes the write fail. It is created
    // before the form is finished with the acronym "X".
    fs::create_directory(run.Folder() / "ORZACOUR.X");
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(courier));
    TerminalSession& s = run.S();
    s.Send("Kept");
    s.Send(keys::F(10));
    ASSERT_TRUE(s.WaitForText(1, 1, AcronymQuestion)) << s.Dump();
    s.Send("X");
    s.Send(keys::Enter);
    ASSERT_TRUE(s.WaitForText(1, 1, "Could not write ORZACOUR.X: Is a directory - press a key")) << s.Dump();
    Cell c = s.CellAt(1, 1);
    EXPECT_NE(c.Foreground, c.Background) << "readable";
    // An arrow key arrives as several bytes. If the message took just the first, the rest would be
    // left for the menu to read as choices.
    s.Send(keys::Up);  // an arrow, read whole
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    // The one entry is the directory made above.
    EXPECT_EQ(FolderEntries(run.Folder()), std::vector<std::string>{"ORZACOUR.X"}) << "no temporary file left";

    ASSERT_NO_FATAL_FAILURE(run.OpenForm(courier));
    ASSERT_TRUE(s.WaitForText(13, 6, "Kept")) << "the answers come back for another try\n" << s.Dump();
    // Another acronym gives a name that is free, so this write can succeed and the kept answer can
    // be read from the file.
    ASSERT_NO_FATAL_FAILURE(run.FinishWith("Y"));
    EXPECT_EQ(FieldText(ApplicationInFile(FileBytes(run.Folder() / "ORZACOUR.Y")), Handle), "Kept");
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

}  // namespace
