// The program's start-up, title screen, menu and closing screen, run whole
// in a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/harness/terminal_session.h"
#include "tests/support/files.h"
#include "tests/support/keys.h"

namespace {

using namespace e2e;

constexpr const char* Title = "Application Generator  v1.0";
constexpr const char* ClosingFirstLine = "Now, all you must do is simply";

class Program {
public:
    Program() : session_(Options(folder_.Path())) {}

    TerminalSession& Session() { return session_; }
    const std::filesystem::path& Folder() const { return folder_.Path(); }

    void WaitForTitle() { ASSERT_TRUE(session_.WaitForText(28, 20, Title)) << session_.Dump(); }
    void WaitForMenu() {
        ASSERT_TRUE(session_.WaitForText(1, 1, "-- Your Choice : ")) << session_.Dump();
        ASSERT_TRUE(session_.WaitForText(26, 16, "A)nsi Artist")) << session_.Dump();
    }
    void ToMenu() {
        WaitForTitle();
        session_.Send("x");
        WaitForMenu();
    }
    void Quit() {
        session_.Send("q");
        ASSERT_TRUE(session_.WaitForText(24, 7, ClosingFirstLine)) << session_.Dump();
        session_.Send("x");
        auto status = session_.WaitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, ExitedWith(0)) << Describe(*status);
    }

private:
    static SessionOptions Options(const std::filesystem::path& folder) {
        SessionOptions options = ProgramOptions(APPGEN_PATH);
        options.WorkingDirectory = folder.string();
        return options;
    }

    ScratchFolder folder_;
    TerminalSession session_;
};

TEST(Menu, TitleScreenComesFirstWithTheCursorHidden) {
    Program program;
    program.WaitForTitle();
    TerminalSession& s = program.Session();
    Cell letter = s.CellAt(28, 20);
    EXPECT_EQ(letter.Foreground, 12);
    EXPECT_EQ(letter.Background, 0);
    EXPECT_FALSE(s.Cursor().Visible);
    EXPECT_EQ(s.RowText(1), "") << "row 1 belongs to the prompts";
}

TEST(Menu, PromptIsWrittenInItsThreeColoursAboveTheMenu) {
    Program program;
    program.ToMenu();
    TerminalSession& s = program.Session();
    EXPECT_EQ(s.CellAt(1, 1).Foreground, 1);   // "-" in blue
    EXPECT_EQ(s.CellAt(2, 1).Foreground, 9);   // "- " in light blue
    EXPECT_EQ(s.CellAt(4, 1).Foreground, 11);  // "Your Choice : " in light cyan
    EXPECT_EQ(s.CellAt(16, 1).Foreground, 11);
    EXPECT_EQ(s.TextAt(1, 1, 17), "-- Your Choice : ");
    EXPECT_FALSE(s.Cursor().Visible);
    program.Quit();
}

struct Choice {
    const char* Key;
    const char* TitleWord;
    int TitleColumn;
};
void PrintTo(const Choice& c, std::ostream* out) { *out << "key " << c.Key; }

class MenuChoice : public ::testing::TestWithParam<Choice> {};

// Each choice shows its requirements screen, then its form screen with the
// form running in its first field.
TEST_P(MenuChoice, ShowsTheRequirementsThenTheForm) {
    const Choice& choice = GetParam();
    Program program;
    program.ToMenu();
    TerminalSession& s = program.Session();
    s.Send(choice.Key);
    ASSERT_TRUE(s.WaitForText(choice.TitleColumn, 6, choice.TitleWord)) << s.Dump();
    EXPECT_EQ(s.RowText(1), "") << "the requirements screen is drawn on a cleared screen";
    s.Send("x");
    ASSERT_TRUE(s.WaitForText(5, 6, "HANDLE:")) << s.Dump();
    ASSERT_TRUE(s.WaitForCursor(13, 6)) << s.Dump();
    EXPECT_TRUE(s.Cursor().Visible);
}

INSTANTIATE_TEST_SUITE_P(
    LowerAndUpperCase, MenuChoice,
    ::testing::Values(Choice{"a", "ANSI", 38}, Choice{"p", "Programmer", 35}, Choice{"c", "Courier", 36},
                      Choice{"d", "Dist Site", 35}, Choice{"v", "VGA", 38}, Choice{"A", "ANSI", 38},
                      Choice{"P", "Programmer", 35}, Choice{"C", "Courier", 36}, Choice{"D", "Dist Site", 35},
                      Choice{"V", "VGA", 38}),
    [](const ::testing::TestParamInfo<Choice>& info) {
        std::string key = info.param.Key;
        return (key[0] >= 'a' ? "lower_" : "upper_") + key;
    });

// Keys outside the table only redraw the menu. The arrows' and F1's scan
// codes are the letters P, K and ';' and the Down arrow's would choose the
// programmer if it leaked out as a character.
TEST(Menu, OtherKeysAndExtendedKeysOnlyRedrawTheMenu) {
    Program program;
    program.ToMenu();
    TerminalSession& s = program.Session();
    for (std::string key : {std::string("m"), std::string("M"), std::string("5"), std::string(keys::Enter),
                            std::string(keys::Down), std::string(keys::Left), keys::F(1), std::string(keys::Tab),
                            std::string(keys::CtrlC), keys::Alt('p')}) {
        s.Send(key);
        ASSERT_TRUE(s.WaitForQuiet()) << s.Dump();
        EXPECT_EQ(s.TextAt(1, 1, 17), "-- Your Choice : ") << "after key " << key << "\n" << s.Dump();
        EXPECT_EQ(s.TextAt(26, 16, 12), "A)nsi Artist") << "after key " << key;
        EXPECT_TRUE(s.Running());
    }
    s.Send(keys::Esc);
    ASSERT_TRUE(s.WaitForQuiet(std::chrono::milliseconds(300)));
    EXPECT_EQ(s.TextAt(26, 16, 12), "A)nsi Artist");
    program.Quit();
}

// Outside a form no key makes a tone: the menu's echo writes nothing for a
// control character (Ctrl-G among them, the bell), and the menu is redrawn.
TEST(Menu, NoControlByteRingsTheBell) {
    Program program;
    program.ToMenu();
    TerminalSession& s = program.Session();
    // Esc alone first: any byte behind it would make it an Alt key.
    s.Send(keys::Esc);
    std::string controls;
    for (int byte = 0; byte < 32; ++byte)
        if (byte != 27) controls += static_cast<char>(byte);
    controls += '\x7f';
    s.Send(controls);
    ASSERT_TRUE(s.WaitForQuiet()) << s.Dump();
    EXPECT_EQ(s.TextAt(1, 1, 17), "-- Your Choice : ") << s.Dump();
    EXPECT_EQ(s.TextAt(26, 16, 12), "A)nsi Artist");
    // The closing screen comes after every key before it has been handled.
    program.Quit();
    EXPECT_EQ(s.Bells(), 0);
}

TEST(Menu, AnExtendedKeyOnTheTitleScreenContinuesAndReachesNothingElse) {
    Program program;
    program.WaitForTitle();
    TerminalSession& s = program.Session();
    s.Send(keys::Down);  // scan code 80 is "P"
    program.WaitForMenu();
    ASSERT_TRUE(s.WaitForQuiet());
    EXPECT_EQ(s.TextAt(26, 16, 12), "A)nsi Artist") << s.Dump();
    program.Quit();
}

TEST(Menu, AnExtendedKeyOnARequirementsScreenStartsTheFormWithNoKeyPending) {
    Program program;
    program.ToMenu();
    TerminalSession& s = program.Session();
    s.Send("p");
    ASSERT_TRUE(s.WaitForText(35, 6, "Programmer")) << s.Dump();
    s.Send(keys::Down);  // scan code 80 would be typed as "P" into the first field
    ASSERT_TRUE(s.WaitForText(5, 6, "HANDLE:")) << s.Dump();
    ASSERT_TRUE(s.WaitForCursor(13, 6)) << s.Dump();
    ASSERT_TRUE(s.WaitForQuiet());
    EXPECT_EQ(s.TextAt(13, 6, 30), std::string(30, ' ')) << s.Dump();
    EXPECT_EQ(s.Cursor().Column, 13);
}

// The driver's screens see no mouse: a click on one of them does nothing
// there and nothing later, and the applicant's typing lands in the form's
// first field with the form still running.
struct ClickBeforeTheForm {
    const char* Screen;  // where the click is made: title, menu, requirements
    int Button;          // 0 left, 2 right
};

void PrintTo(const ClickBeforeTheForm& click, std::ostream* out) {
    *out << click.Screen << (click.Button == 0 ? " left" : " right");
}

class ClickBeforeForm : public ::testing::TestWithParam<ClickBeforeTheForm> {};

TEST_P(ClickBeforeForm, IsNotSeenByTheForm) {
    const std::string screen = GetParam().Screen;
    const std::string click = keys::MousePress(GetParam().Button, 40, 13) + keys::MouseRelease(GetParam().Button, 40, 13);
    Program program;
    TerminalSession& s = program.Session();
    program.WaitForTitle();
    auto clickHere = [&](const std::string& here) {
        if (here != screen) return;
        ASSERT_TRUE(s.Send(click));
        ASSERT_TRUE(s.WaitForQuiet());
    };
    ASSERT_NO_FATAL_FAILURE(clickHere("title"));
    s.Send("x");
    program.WaitForMenu();
    ASSERT_NO_FATAL_FAILURE(clickHere("menu"));
    s.Send("p");
    ASSERT_TRUE(s.WaitForText(35, 6, "Programmer")) << s.Dump();
    ASSERT_NO_FATAL_FAILURE(clickHere("requirements"));
    s.Send("x");
    ASSERT_TRUE(s.WaitForText(5, 6, "HANDLE:")) << s.Dump();
    ASSERT_TRUE(s.WaitForCursor(13, 6)) << s.Dump();
    s.Send("Markt");
    ASSERT_TRUE(s.WaitForText(13, 6, "Markt ")) << s.Dump();
    ASSERT_TRUE(s.WaitForCursor(18, 6)) << s.Dump();
    EXPECT_TRUE(s.Cursor().Visible) << "the form ended";
    EXPECT_EQ(s.RowText(1), "") << "the acronym question came";
}

INSTANTIATE_TEST_SUITE_P(Screens, ClickBeforeForm,
                         ::testing::Values(ClickBeforeTheForm{"title", 0}, ClickBeforeTheForm{"title", 2},
                                           ClickBeforeTheForm{"menu", 0}, ClickBeforeTheForm{"menu", 2},
                                           ClickBeforeTheForm{"requirements", 0},
                                           ClickBeforeTheForm{"requirements", 2}),
                         [](const ::testing::TestParamInfo<ClickBeforeTheForm>& info) {
                             return std::string(info.param.Screen) + (info.param.Button == 0 ? "Left" : "Right");
                         });

TEST(Menu, QuitShowsTheClosingScreenAndLeavesItOnTheDisplay) {
    Program program;
    program.ToMenu();
    TerminalSession& s = program.Session();
    s.Send("q");
    ASSERT_TRUE(s.WaitForText(24, 7, ClosingFirstLine)) << s.Dump();
    EXPECT_TRUE(s.ScreenContains("Zip up the application with some examples"));
    EXPECT_TRUE(s.ScreenContains("of your best work and upload them to either.."));
    s.Send(keys::F(10));  // an extended key ends it as well as any other
    auto status = s.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, ExitedWith(0)) << Describe(*status);
    EXPECT_EQ(s.TextAt(24, 7, 30), ClosingFirstLine) << "the closing screen stays";
    EXPECT_EQ(s.Cursor().Column, 1);
    EXPECT_EQ(s.Cursor().Row, 5);
    EXPECT_EQ(s.TerminalGivenBack(), "");
}

// After an application the whole menu is drawn again, prompt and all.
TEST(Menu, AnApplicationReturnsToAWholeNewMenu) {
    Program program;
    program.ToMenu();
    TerminalSession& s = program.Session();
    s.Send("c");
    ASSERT_TRUE(s.WaitForText(36, 6, "Courier")) << s.Dump();
    s.Send("x");
    ASSERT_TRUE(s.WaitForText(5, 6, "HANDLE:")) << s.Dump();
    s.Send(keys::Esc);
    ASSERT_TRUE(s.WaitForText(1, 1, "Which is your handles 3 letter acrynym : ")) << s.Dump();
    s.Send("ABC\r");
    program.WaitForMenu();
    EXPECT_TRUE(std::filesystem::exists(program.Folder() / "ORZACOUR.ABC"));
    program.Quit();
}

}  // namespace
