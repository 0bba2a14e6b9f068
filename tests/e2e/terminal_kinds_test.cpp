// One short whole road through the program under each kind of terminal it
// is meant for: the title, the menu, a form typed into and moved through
// with the terminal's own Home and End, the insert key's cursor, the
// erase-all question, F10, the acronym, the file, Q, the closing screen and
// the end, with the screen and the given-back terminal checked on the way.
// The Linux console shapes its cursor with its own sequence (CSI ? n c),
// the others with DECSCUSR (CSI n SP q): each is checked in its own way.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/app_run_support.h"

namespace {

using namespace e2e;
using namespace app_run;

constexpr int Black = 0, Blue = 1, Red = 4, LightRed = 12, LightBlue = 9, LightCyan = 11, Yellow = 14;
// The cursor shape requests the program makes: DECSCUSR's blinking
// underline and block, the Linux console's underline and block.
constexpr int ShapeUnderline = 3, ShapeBlock = 1;
constexpr int ConsoleUnderline = 2, ConsoleBlock = 6;
constexpr int ShapeGivenBack = 0;  // the Linux console's own default
// The style the test terminal tells it has when asked (a blinking block),
// given back as told.
constexpr int StyleTold = 1;

struct TerminalKind {
    const char* Term;
    bool LinuxConsole;
    const char* Home;  // what the terminal sends for Home and End
    const char* End;
    const char* CtrlLeft = nullptr;  // and for Ctrl-Left and Ctrl-Right, where it tells them from Left and Right
    const char* CtrlRight = nullptr;
};

void PrintTo(const TerminalKind& kind, std::ostream* out) { *out << "TERM=" << kind.Term; }

class TerminalKinds : public ::testing::TestWithParam<TerminalKind> {
protected:
    // The cursor is an underline or a block, as this terminal is told.
    void ExpectCursorShape(bool block) {
        CursorState cursor = run_.S().Cursor();
        EXPECT_TRUE(cursor.Visible) << run_.S().Dump();
        if (GetParam().LinuxConsole) {
            EXPECT_EQ(cursor.LinuxCursor, block ? ConsoleBlock : ConsoleUnderline);
            EXPECT_EQ(cursor.LastShapeRequest, -1) << "DECSCUSR sent to the Linux console";
        } else {
            EXPECT_EQ(cursor.LastShapeRequest, block ? ShapeBlock : ShapeUnderline);
            EXPECT_EQ(cursor.Shape, block ? CursorShape::Block : CursorShape::Underline);
            EXPECT_EQ(cursor.LinuxCursor, -1) << "the Linux console's sequence sent to " << GetParam().Term;
        }
    }
    bool WaitForCursorShape(bool block) {
        return run_.S().WaitUntil([&] {
            CursorState cursor = run_.S().Cursor();
            return GetParam().LinuxConsole ? cursor.LinuxCursor == (block ? ConsoleBlock : ConsoleUnderline)
                                           : cursor.LastShapeRequest == (block ? ShapeBlock : ShapeUnderline);
        });
    }

    ScratchFolder folder_;
    AppRun run_{ProgramIn(folder_.Path(), GetParam().Term)};
};

TEST_P(TerminalKinds, AWholeApplicationFromTitleToEnd) {
    TerminalSession& s = run_.S();
    const int firstRow = FirstLabelRow, secondRow = FirstLabelRow + 1;
    const int secondField = 16;  // REAL NAME:

    // The title, in light red, the cursor hidden.
    ASSERT_NO_FATAL_FAILURE(run_.WaitForTitle());
    EXPECT_EQ(s.CellAt(TitleColumn, TitleRow).Foreground, LightRed);
    EXPECT_TRUE(s.WaitUntil([&] { return !s.Cursor().Visible; })) << s.Dump();
    EXPECT_FALSE(s.AlternateScreen());

    // The menu and its prompt in three colours.
    ASSERT_TRUE(s.Send(" "));
    ASSERT_NO_FATAL_FAILURE(run_.WaitForMenu());
    EXPECT_EQ(s.CellAt(1, 1).Foreground, Blue);
    EXPECT_EQ(s.CellAt(2, 1).Foreground, LightBlue);
    EXPECT_EQ(s.CellAt(4, 1).Foreground, LightCyan);

    // The programmer's form: typing in the active colours, Tab to the next.
    ASSERT_NO_FATAL_FAILURE(run_.OpenForm('p'));
    ASSERT_TRUE(s.WaitForCursor(FirstFieldColumn, firstRow)) << s.Dump();
    ExpectCursorShape(false);
    ASSERT_TRUE(s.Send("Kind"));
    ASSERT_TRUE(s.WaitForText(FirstFieldColumn, firstRow, "Kind")) << s.Dump();
    EXPECT_EQ(s.CellAt(FirstFieldColumn, firstRow).Foreground, LightCyan);
    EXPECT_EQ(s.CellAt(FirstFieldColumn, firstRow).Background, Blue);
    ASSERT_TRUE(s.Send(keys::Tab));
    ASSERT_TRUE(s.WaitForCursor(secondField, secondRow)) << s.Dump();
    EXPECT_TRUE(s.WaitUntil([&] { return s.CellAt(FirstFieldColumn, firstRow).Foreground == Black; }))
        << "the field left is drawn black on blue\n"
        << s.Dump();

    // The terminal's own Home and End.
    ASSERT_TRUE(s.Send("Ab"));
    ASSERT_TRUE(s.WaitForCursor(secondField + 2, secondRow)) << s.Dump();
    ASSERT_TRUE(s.Send(GetParam().Home));
    ASSERT_TRUE(s.WaitForCursor(secondField, secondRow)) << "Home\n" << s.Dump();
    ASSERT_TRUE(s.Send(GetParam().End));
    ASSERT_TRUE(s.WaitForCursor(secondField + 2, secondRow)) << "End\n" << s.Dump();

    // Ctrl-Left and Ctrl-Right: to the field before and back.
    if (GetParam().CtrlLeft) {
        ASSERT_TRUE(s.Send(GetParam().CtrlLeft));
        ASSERT_TRUE(s.WaitForCursor(FirstFieldColumn + 4, firstRow)) << "Ctrl-Left\n" << s.Dump();
        ASSERT_TRUE(s.Send(GetParam().CtrlRight));
        ASSERT_TRUE(s.WaitForCursor(secondField + 2, secondRow)) << "Ctrl-Right\n" << s.Dump();
    }

    // Ins: typing overwrites, with a block cursor; Ins again: the underline.
    ASSERT_TRUE(s.Send(keys::Insert));
    ASSERT_TRUE(WaitForCursorShape(true)) << s.Dump();
    ExpectCursorShape(true);
    ASSERT_TRUE(s.Send(keys::Insert));
    ASSERT_TRUE(WaitForCursorShape(false)) << s.Dump();

    // The erase-all question on row 24, answered no: the row comes back.
    std::string rowBefore = s.RowText(EraseRow);
    ASSERT_TRUE(s.Send(keys::Alt('e')));
    ASSERT_TRUE(s.WaitForText(EraseColumn, EraseRow, EraseQuestion)) << s.Dump();
    EXPECT_EQ(s.CellAt(EraseColumn, EraseRow).Foreground, Yellow);
    EXPECT_EQ(s.CellAt(EraseColumn, EraseRow).Background, Red);
    ASSERT_TRUE(s.Send("n"));
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(EraseRow) == rowBefore; })) << s.Dump();
    EXPECT_EQ(s.TextAt(FirstFieldColumn, firstRow, 4), "Kind");

    // F10, the acronym in light cyan, the file.
    ASSERT_NO_FATAL_FAILURE(run_.FinishForm());
    EXPECT_EQ(s.CellAt(1, 1).Foreground, LightCyan);
    ExpectCursorShape(false);
    ASSERT_NO_FATAL_FAILURE(run_.AnswerAcronym("TK"));
    EXPECT_EQ(FolderEntries(folder_.Path()), std::vector<std::string>{"ORZACODE.TK"});
    std::string file = FileBytes(folder_.Path() / "ORZACODE.TK");
    EXPECT_EQ(ApplicationFileProblems("ORZACODE.TK", file), "");
    EXPECT_EQ(ApplicationInFile(file).Handle.Str(), "Kind");
    EXPECT_EQ(ApplicationInFile(file).RealName.Str(), "Ab");

    // Q, the closing screen, a key: the end, the screen left on display.
    ASSERT_NO_FATAL_FAILURE(run_.Quit());
    EXPECT_EQ(s.TextAt(ClosingColumn, ClosingRow, 30), ClosingText);
    CursorState cursor = s.Cursor();
    EXPECT_EQ(cursor.Column, 1);
    EXPECT_EQ(cursor.Row, 5);
    EXPECT_TRUE(cursor.Visible);
    EXPECT_EQ(cursor.LinuxCursor, GetParam().LinuxConsole ? ShapeGivenBack : -1);
    EXPECT_EQ(cursor.LastShapeRequest, GetParam().LinuxConsole ? -1 : StyleTold);
    EXPECT_EQ(s.ScrolledLines(), 0);
    run_.ExpectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalKinds,
                         ::testing::Values(TerminalKind{"xterm", false, "\x1b[H", "\x1b[F", "\x1b[1;5D", "\x1b[1;5C"},
                                           TerminalKind{"xterm-256color", false, "\x1bOH", "\x1bOF", "\x1b[1;5D",
                                                        "\x1b[1;5C"},
                                           TerminalKind{"screen-256color", false, "\x1b[1~", "\x1b[4~"},
                                           TerminalKind{"tmux-256color", false, "\x1b[1~", "\x1b[4~", "\x1b[1;5D",
                                                        "\x1b[1;5C"},
                                           TerminalKind{"rxvt-unicode-256color", false, "\x1b[7~", "\x1b[8~",
                                                        "\x1bOd", "\x1bOc"},
                                           TerminalKind{"linux", true, "\x1b[1~", "\x1b[4~"}),
                         [](const ::testing::TestParamInfo<TerminalKind>& info) {
                             std::string name = info.param.Term;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
