// The form engine run whole in a pseudo-terminal: a small form's fields in
// their colours, editing, moving with keys and mouse, the erase-all question
// over row 24, and a form error's message with its exit code.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/terminal_session.h"
#include "tests/support/keys.h"

namespace {

using namespace e2e;

constexpr int FieldX = 10, NameRow = 3, PhoneRow = 5, CodeRow = 7, NoteRow = 9;
constexpr int NameWidth = 20;
constexpr int White = 15, Blue = 1, LightGrey = 7, Black = 0, Cyan = 3, Yellow = 14, Red = 4;
constexpr const char* KeyLine = " F10 done   Esc leave   Alt-E erase all";
constexpr const char* Question = "Erase all entries!  Are you sure? (Y/N)";

class FormDemo {
public:
    explicit FormDemo(std::vector<std::string> arguments = {})
        : session_(ProgramOptions(std::string(TEST_PROGRAM_DIR) + "/form_demo", std::move(arguments))) {}

    TerminalSession& Session() { return session_; }

    void WaitForForm() {
        ASSERT_TRUE(session_.WaitForText(2, NameRow, "Name  :")) << session_.Dump();
        ASSERT_TRUE(session_.WaitForText(FieldX, NameRow, "Ann")) << session_.Dump();
        ASSERT_TRUE(session_.WaitForCursor(FieldX + 3, NameRow)) << session_.Dump();
    }

    // The foreground of a blank cell cannot be seen, so the terminal need
    // not be told it: blanks are held to their background only.
    bool InColours(int column, int row, int count, int foreground, int background) const {
        for (int i = 0; i < count; ++i) {
            Cell cell = session_.CellAt(column + i, row);
            bool blank = cell.Text == " ";
            if ((!blank && cell.Foreground != foreground) || cell.Background != background || cell.Blink) return false;
        }
        return true;
    }
    bool Active(int row, int count) const { return InColours(FieldX, row, count, White, Blue); }
    bool Inactive(int row, int count) const { return InColours(FieldX, row, count, Blue, LightGrey); }

    // What the caller's strings hold once the run is over.
    void ExpectStrings(const std::string& name, const std::string& phone, const std::string& code,
                       const std::string& note) {
        ASSERT_TRUE(session_.WaitForRowContaining(20, "Form ended")) << session_.Dump();
        EXPECT_EQ(session_.RowText(15), " name=[" + name + "]");
        EXPECT_EQ(session_.RowText(16), " phone=[" + phone + "]");
        EXPECT_EQ(session_.RowText(17), " code=[" + code + "]");
        EXPECT_EQ(session_.RowText(18), " note=[" + note + "]");
    }

    void ExpectEndedIn(int field) {
        EXPECT_EQ(session_.RowText(20), " Form ended in field " + std::to_string(field));
    }

    // Any key ends the program, with exit code 0 and the terminal given back.
    void End() {
        ASSERT_TRUE(session_.Send("x"));
        auto status = session_.WaitForExit();
        ASSERT_TRUE(status.has_value()) << session_.Dump();
        EXPECT_EQ(*status, ExitedWith(0)) << Describe(*status);
        EXPECT_EQ(session_.TerminalGivenBack(), "");
    }

private:
    TerminalSession session_;
};

TEST(FormEngine, FieldsAreDrawnInTheirColoursWithTheCursorBehindTheContent) {
    FormDemo demo;
    demo.WaitForForm();
    TerminalSession& s = demo.Session();
    EXPECT_TRUE(demo.Active(NameRow, NameWidth)) << s.Dump();
    EXPECT_EQ(s.TextAt(FieldX, NameRow, NameWidth), "Ann" + std::string(17, ' '));
    EXPECT_EQ(s.TextAt(FieldX, PhoneRow, 14), "(   )    -    ");
    EXPECT_TRUE(demo.Inactive(PhoneRow, 14));
    EXPECT_TRUE(demo.Inactive(CodeRow, 4));
    EXPECT_TRUE(demo.Inactive(NoteRow, 10));
    EXPECT_EQ(s.TextAt(FieldX + 14, PhoneRow, 1), " ");  // nothing drawn past the picture
    EXPECT_TRUE(demo.InColours(FieldX + 14, PhoneRow, 1, LightGrey, Black));
    EXPECT_TRUE(s.Cursor().Visible);
    EXPECT_EQ(s.Cursor().Shape, CursorShape::Underline);
    ASSERT_TRUE(s.Send(keys::F(10)));
    demo.ExpectStrings("Ann", "", "", "");
    demo.End();
}

TEST(FormEngine, EditingAndMovingWithKeysAndMouse) {
    FormDemo demo;
    demo.WaitForForm();
    TerminalSession& s = demo.Session();

    ASSERT_TRUE(s.Send("Bob"));
    ASSERT_TRUE(s.WaitForText(FieldX, NameRow, "AnnBob ")) << s.Dump();
    ASSERT_TRUE(s.Send(std::string(keys::Home) + "X" + std::string(keys::Delete)));
    ASSERT_TRUE(s.WaitForText(FieldX, NameRow, "XnnBob ")) << s.Dump();
    ASSERT_TRUE(s.WaitForCursor(FieldX + 1, NameRow)) << s.Dump();

    // Ins: overwrite, with a block cursor; Ins again: insert, the underline.
    ASSERT_TRUE(s.Send(keys::Insert));
    ASSERT_TRUE(s.WaitUntil([&] { return s.Cursor().Shape == CursorShape::Block; })) << s.Dump();
    ASSERT_TRUE(s.Send("Y"));
    ASSERT_TRUE(s.WaitForText(FieldX, NameRow, "XYnBob ")) << s.Dump();
    ASSERT_TRUE(s.Send(keys::Insert));
    ASSERT_TRUE(s.WaitUntil([&] { return s.Cursor().Shape == CursorShape::Underline; })) << s.Dump();

    // A digit has no place in a name: the tone, nothing else.
    int bells = s.Bells();
    ASSERT_TRUE(s.Send("7"));
    ASSERT_TRUE(s.WaitUntil([&] { return s.Bells() == bells + 1; })) << s.Dump();
    EXPECT_EQ(s.TextAt(FieldX, NameRow, 7), "XYnBob ");

    // Tab: the name is left inactive, the phone number is entered.
    ASSERT_TRUE(s.Send(keys::Tab));
    ASSERT_TRUE(s.WaitForCursor(FieldX + 1, PhoneRow)) << s.Dump();
    ASSERT_TRUE(s.WaitUntil([&] { return demo.Active(PhoneRow, 14); })) << s.Dump();
    EXPECT_TRUE(demo.Inactive(NameRow, NameWidth));
    ASSERT_TRUE(s.Send("5551234567"));
    ASSERT_TRUE(s.WaitForText(FieldX, PhoneRow, "(555) 123-4567")) << s.Dump();

    // The left button moves like Tab; moving the mouse down follows Down.
    ASSERT_TRUE(s.Send(keys::MousePress(0, 40, 13) + keys::MouseRelease(0, 40, 13)));
    ASSERT_TRUE(s.WaitForCursor(FieldX, CodeRow)) << s.Dump();
    ASSERT_TRUE(s.Send("ab"));
    ASSERT_TRUE(s.WaitForText(FieldX, CodeRow, "AB  ")) << s.Dump();
    ASSERT_TRUE(s.Send(keys::MouseMove(40, 17)));
    ASSERT_TRUE(s.WaitForCursor(FieldX, NoteRow)) << s.Dump();
    EXPECT_TRUE(demo.Inactive(CodeRow, 4));
    ASSERT_TRUE(s.Send("hi there"));
    ASSERT_TRUE(s.WaitForText(FieldX, NoteRow, "hi there  ")) << s.Dump();

    // Down from the note is a link of 0: the note is stored and the run ends.
    ASSERT_TRUE(s.Send(keys::Down));
    demo.ExpectStrings("XYnBob", "5551234567", "AB", "hi there");
    demo.ExpectEndedIn(4);
    EXPECT_TRUE(demo.Active(NoteRow, 10));
    demo.End();
}

TEST(FormEngine, TheEraseAllQuestionCoversRow24AndPutsItBack) {
    FormDemo demo;
    demo.WaitForForm();
    TerminalSession& s = demo.Session();
    ASSERT_TRUE(s.WaitForText(1, 24, KeyLine)) << s.Dump();

    int bells = s.Bells();
    ASSERT_TRUE(s.Send(keys::Alt('e')));
    ASSERT_TRUE(s.WaitForText(21, 24, Question)) << s.Dump();
    EXPECT_EQ(s.TextAt(1, 24, 20), std::string(20, ' '));
    EXPECT_TRUE(demo.InColours(1, 24, 80, Yellow, Red)) << s.Dump();
    EXPECT_EQ(s.Bells(), bells + 1);

    ASSERT_TRUE(s.Send("n"));
    ASSERT_TRUE(s.WaitForText(1, 24, KeyLine)) << s.Dump();
    EXPECT_TRUE(demo.InColours(1, 24, 80, Black, Cyan));
    EXPECT_EQ(s.TextAt(FieldX, NameRow, 4), "Ann ");

    // The phone number is stored when Tab leaves it for the code.
    ASSERT_TRUE(s.Send(std::string(keys::Tab) + "123"));
    ASSERT_TRUE(s.WaitForText(FieldX, PhoneRow, "(123)")) << s.Dump();
    ASSERT_TRUE(s.Send(keys::Tab));
    ASSERT_TRUE(s.WaitForCursor(FieldX, CodeRow)) << s.Dump();
    ASSERT_TRUE(s.Send(keys::Alt('e')));
    ASSERT_TRUE(s.WaitForText(21, 24, Question)) << s.Dump();
    ASSERT_TRUE(s.Send("y"));
    ASSERT_TRUE(s.WaitForText(1, 24, KeyLine)) << s.Dump();
    ASSERT_TRUE(s.WaitForText(FieldX, NameRow, std::string(NameWidth, ' '))) << s.Dump();
    EXPECT_EQ(s.TextAt(FieldX, PhoneRow, 14), "(   )    -    ");
    ASSERT_TRUE(s.WaitForCursor(FieldX, NameRow)) << s.Dump();
    EXPECT_TRUE(demo.Active(NameRow, NameWidth));
    EXPECT_TRUE(demo.Inactive(PhoneRow, 14));

    // F10 stores only the name, now empty; the phone keeps what Tab stored.
    ASSERT_TRUE(s.Send(keys::F(10)));
    demo.ExpectStrings("", "123", "", "");
    demo.ExpectEndedIn(1);
    demo.End();
}

TEST(FormEngine, EscLeavesWithoutStoringTheCurrentField) {
    FormDemo demo;
    demo.WaitForForm();
    TerminalSession& s = demo.Session();
    ASSERT_TRUE(s.Send("Zed" + std::string(keys::Tab) + "12"));
    ASSERT_TRUE(s.WaitForText(FieldX, PhoneRow, "(12 )")) << s.Dump();
    ASSERT_TRUE(s.Send(keys::Esc));
    demo.ExpectStrings("AnnZed", "", "", "");
    demo.ExpectEndedIn(2);
    demo.End();
}

TEST(FormEngine, AltDClearsTheCurrentField) {
    FormDemo demo;
    demo.WaitForForm();
    TerminalSession& s = demo.Session();
    ASSERT_TRUE(s.Send(keys::Alt('d')));
    ASSERT_TRUE(s.WaitForText(FieldX, NameRow, std::string(NameWidth, ' '))) << s.Dump();
    ASSERT_TRUE(s.WaitForCursor(FieldX, NameRow)) << s.Dump();
    ASSERT_TRUE(s.Send(keys::F(10)));
    demo.ExpectStrings("", "", "", "");
    demo.End();
}

TEST(FormEngine, AFormErrorShowsItsMessageOnRow12AndEndsWithExitCode0) {
    FormDemo demo({"misuse"});
    TerminalSession& s = demo.Session();
    const std::string message = "Error 6 : Invalid X or Y value defined in Add_Field ID: 2";
    ASSERT_TRUE(s.WaitForText(1, 12, message)) << s.Dump();
    EXPECT_TRUE(demo.InColours(1, 12, static_cast<int>(message.size()), Black, LightGrey)) << s.Dump();
    EXPECT_EQ(s.TextAt(66, 12, 13), "row 12 stays.");
    EXPECT_TRUE(demo.InColours(66, 12, 13, LightGrey, Black));
    EXPECT_EQ(s.RowText(11), "");

    // Mouse clicks do not end the wait; a key does.
    ASSERT_TRUE(s.Send(keys::MousePress(0, 40, 13) + keys::MouseRelease(0, 40, 13)));
    ASSERT_TRUE(s.WaitForQuiet(Milliseconds{400}));
    EXPECT_TRUE(s.Running());
    demo.End();
}

}  // namespace
