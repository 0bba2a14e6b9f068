// Pastes and floods of input, end to end: a paste into a form field is text
// through the field's picture and never holds the program; a key typed
// after it is answered at once; at the acronym question a paste is text
// for the line; where only key presses count it is ignored whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/app_run_support.h"

namespace {

using namespace e2e;
using namespace app_run;

constexpr char Programmer = 'p';
constexpr std::size_t HandleWidth = 30;
// The answer to a key after a flood comes well within this, even under the
// sanitizers on a loaded machine.
constexpr Milliseconds AnswerBound{5000};
// Long enough to write a megabyte into a program that reads it key by key.
constexpr Milliseconds FloodSend{180000};

// Letters, digits, blanks and punctuation, no two alike in the first field's
// width, so that what lands in the field shows where it came from.
std::string PasteText(std::size_t length) {
    const std::string pattern = "Slowpoke 1234-5.6e7, ab:cd; ?!QRSTUVWXYZ";
    std::string text;
    while (text.size() < length) text += pattern;
    text.resize(length);
    return text;
}

std::string HandleIn(const std::string& file) { return ApplicationInFile(file).Handle.Str(); }

struct FloodCase {
    const char* Name;
    std::size_t Length;
    bool Bracketed;
};
void PrintTo(const FloodCase& c, std::ostream* out) { *out << c.Name; }

class Flood : public ::testing::TestWithParam<FloodCase> {
protected:
    ScratchFolder folder_;
};

// The field holds what its picture takes, the F10 sent after the flood is
// answered within the bound, and the application is written with it.
TEST_P(Flood, IntoAFieldThenF10IsAnsweredAtOnce) {
    const FloodCase& c = GetParam();
    AppRun run(ProgramIn(folder_.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    std::string text = PasteText(c.Length);
    ASSERT_TRUE(run.S().Send(c.Bracketed ? keys::Paste(text) : text, FloodSend)) << "the flood was not taken";
    ASSERT_TRUE(run.S().Send(keys::F(10)));
    ASSERT_TRUE(run.S().WaitForText(1, 1, app_run::AcronymQuestion, AnswerBound)) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.WaitForAcronymQuestion());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("ABC"));
    EXPECT_EQ(HandleIn(FileBytes(folder_.Path() / "ORZACODE.ABC")), text.substr(0, HandleWidth));
    // Typed raw, what the field refused sounds a few bells a frame, not one
    // each: the terminal is not sent a bell for every character.
    int refused = static_cast<int>(c.Length - HandleWidth);
    EXPECT_LT(run.S().Bells(), c.Bracketed ? 2 : refused / 2);
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    run.ExpectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(Pastes, Flood,
                         ::testing::Values(FloodCase{"Bracketed5000", 5000, true}, FloodCase{"Raw5000", 5000, false},
                                           FloodCase{"BracketedMegabyte", 1 << 20, true},
                                           FloodCase{"RawMegabyte", 1 << 20, false}),
                         [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.Name); });

class Paste : public ::testing::Test {
protected:
    ScratchFolder folder_;
};

// While the terminal is too small to show the form, nothing typed counts:
// a paste made then is dropped whole, and so is a key.
TEST_F(Paste, WhileTheTerminalIsTooSmallIsDropped) {
    AppRun run(ProgramIn(folder_.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().Send("Ab"));
    ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Ab ")) << run.S().Dump();
    run.S().Resize(79, 25);
    ASSERT_TRUE(run.S().WaitForScreenContaining("needs a terminal")) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(keys::Paste("Lost")));
    ASSERT_TRUE(run.S().Send("k"));
    ASSERT_TRUE(run.S().WaitForQuiet());
    run.S().Resize(80, 25);
    ASSERT_TRUE(run.S().WaitForText(FirstLabelColumn, FirstLabelRow, FirstLabel)) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet());
    EXPECT_EQ(run.S().TextAt(FirstFieldColumn, FirstLabelRow, 7), "Ab     ") << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("SMA"));
    EXPECT_EQ(HandleIn(FileBytes(folder_.Path() / "ORZACODE.SMA")), "Ab");
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

// A paste stays in the field it was made in, line ends and tabs and all;
// each escape sequence in it goes whole (F10's, a colour, Ctrl-Right, a
// title), the text around it stays.
TEST_F(Paste, NeverLeavesTheFieldNorActsAsAKey) {
    AppRun run(ProgramIn(folder_.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().Send(keys::Paste("Ab\r\tc\x1b[21~d\ne\x1b[31mf\x1b[1;5Cg\x1b]0;t\ah")));
    ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Abcdefgh ")) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet());
    EXPECT_EQ(run.S().Cursor().Row, FirstLabelRow) << run.S().Dump();
    EXPECT_EQ(run.S().Cursor().Column, FirstFieldColumn + 8) << run.S().Dump();
    EXPECT_EQ(run.S().Bells(), 0);
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
}

TEST_F(Paste, AtTheAcronymQuestionIsTextForTheLine) {
    AppRun run(ProgramIn(folder_.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().Send("Pasted"));
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_TRUE(run.S().Send(keys::Paste("A\rB\r\nC")));
    ASSERT_TRUE(run.S().WaitForCursor(AcronymColumn + 3, 1)) << run.S().Dump();
    EXPECT_EQ(run.S().RowText(1), std::string(app_run::AcronymQuestion) + "ABC");
    EXPECT_EQ(FolderEntries(folder_.Path()), std::vector<std::string>{}) << "a pasted line end ended the line";
    ASSERT_TRUE(run.S().Send(keys::Enter));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    EXPECT_EQ(HandleIn(FileBytes(folder_.Path() / "ORZACODE.ABC")), "Pasted");
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

// The title, the menu and the erase-all question take key presses: a paste
// there, line ends and all, does nothing, and the key after it does its work.
TEST_F(Paste, WhereOnlyKeyPressesCountIsIgnoredWhole) {
    AppRun run(ProgramIn(folder_.Path()));
    ASSERT_NO_FATAL_FAILURE(run.WaitForTitle());
    ASSERT_TRUE(run.S().Send(keys::Paste("x\r")));
    ASSERT_TRUE(run.S().WaitForQuiet());
    EXPECT_TRUE(run.S().ScreenContains(TitleText)) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(" "));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());

    ASSERT_TRUE(run.S().Send(keys::Paste("p\rq\r")));
    ASSERT_TRUE(run.S().WaitForQuiet());
    EXPECT_TRUE(run.S().ScreenContains(MenuFirstChoice)) << run.S().Dump();
    EXPECT_TRUE(run.S().Running());

    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().Send("Keep"));
    ASSERT_TRUE(run.S().Send(keys::Alt('e')));
    ASSERT_TRUE(run.S().WaitForScreenContaining(EraseQuestion)) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(keys::Paste("y")));
    ASSERT_TRUE(run.S().WaitForQuiet());
    EXPECT_TRUE(run.S().ScreenContains(EraseQuestion)) << "the paste answered the question\n" << run.S().Dump();
    ASSERT_TRUE(run.S().Send("n"));
    ASSERT_TRUE(run.S().WaitUntil([&] { return !run.S().ScreenContains(EraseQuestion); })) << run.S().Dump();
    EXPECT_EQ(run.S().TextAt(FirstFieldColumn, FirstLabelRow, 4), "Keep");
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("KEE"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

}  // namespace
