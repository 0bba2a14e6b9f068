// The input loop of a running form: the first drawing, every key of a
// running form, moving and storing, the three ways a run ends, the erase-all
// question, the cursor shapes with Ins.
#include "forms_test_support.h"

namespace forms_test {
namespace {

constexpr std::uint8_t ActiveAttr = 0x1F, InactiveAttr = 0x71;  // the initial colours
constexpr std::uint8_t NameY = 5, PhoneY = 7, CodeY = 9, FieldX = 10;
constexpr int NameWidth = 10, PhoneWidth = 12, CodeWidth = 3;

// Key pairs as the keyboard gives them, by the names of the keys: the pairs
// of the keys a terminal sends, and three that only the PC tells from Tab,
// Enter and Backspace, by their scan codes.
namespace pairs {
using headless::PairOf;
const KeyPair Tab = PairOf(keys::Tab), Enter = PairOf(keys::Enter), Esc = PairOf(keys::Esc);
const KeyPair CtrlA = PairOf(keys::Ctrl('a'));
const KeyPair ShiftTab = PairOf(keys::ShiftTab), AltE = PairOf(keys::Alt('e')), AltD = PairOf(keys::Alt('d'));
const KeyPair F1 = PairOf(keys::F(1)), F10 = PairOf(keys::F(10));
const KeyPair Home = PairOf(keys::Home), Up = PairOf(keys::Up), PgUp = PairOf(keys::PageUp);
const KeyPair Left = PairOf(keys::Left), Right = PairOf(keys::Right), End = PairOf(keys::End);
const KeyPair Down = PairOf(keys::Down), PgDn = PairOf(keys::PageDown), Ins = PairOf(keys::Insert);
const KeyPair Del = PairOf(keys::Delete), CtrlLeft = PairOf(keys::CtrlLeft), CtrlRight = PairOf(keys::CtrlRight);
const KeyPair CtrlF11 = PairOf(keys::F(11, 5)), AltF12 = PairOf(keys::F(12, 3));
const KeyPair CtrlI{9, 0x17}, CtrlM{13, 0x32}, CtrlH{8, 0x23};
}  // namespace pairs

void Push(std::initializer_list<KeyPair> keys) {
    for (KeyPair key : keys) PushKeyPair(key);
}

// The mouse as a terminal reports it. A movement made before a read is
// thrown away when the read puts the pointer back in the middle, so the
// reports are fed behind the keys pushed before them: they wait until those
// keys are read, and what is fed after them waits behind them in turn.
namespace mouse {
using keys::MouseReport;
constexpr int Motion = 35, MiddleColumn = 41, MiddleRow = 14;  // the reader's middle cell, 40 and 13, from 1
std::string MoveBy(int columns, int rows) { return MouseReport(Motion, MiddleColumn + columns, MiddleRow + rows, 'M'); }
std::string Click(int button) {
    return MouseReport(button, MiddleColumn, MiddleRow, 'M') + MouseReport(button, MiddleColumn, MiddleRow, 'm');
}
const std::string Up = MoveBy(0, -5), Down = MoveBy(0, 5), Left = MoveBy(-5, 0), Right = MoveBy(5, 0);
const std::string LeftButton = Click(0), RightButton = Click(2);
}  // namespace mouse

// Each report moves the pointer from where the last one left it: the first
// one here puts it in the middle.
void PointerToMiddle() { FeedTerminalInput(mouse::MoveBy(0, 0)); }

void Click(int button) {
    MouseButton(button, true);
    MouseButton(button, false);
}

// A form of three fields: a name, a phone number and a code, one under the
// other, each linked to its neighbours; the code's Down and Right lead out.
class RunFormTest : public FormEngineTest {
protected:
    void SetUp() override {
        FormEngineTest::SetUp();
        name_ = "Ann";
        code_ = "ab";
        Create_Tables(1);
        Activate_Table(1);
        Create_Fields(3);
        Add_Field(1, 3, 2, 3, 2, FieldX, NameY);
        Bind_String_Field(1, name_, "@@@@@@@@@@");
        Add_Field(2, 1, 3, 1, 3, FieldX, PhoneY);
        Bind_String_Field(2, phone_, "###-###-####");
        Add_Field(3, 2, 0, 2, 0, FieldX, CodeY);
        Bind_String_Field(3, code_, "!!!");
        PointerToMiddle();
    }

    static std::uint8_t RowOf(std::uint8_t id) { return id == 1 ? NameY : id == 2 ? PhoneY : CodeY; }
    static int WidthOf(std::uint8_t id) { return id == 1 ? NameWidth : id == 2 ? PhoneWidth : CodeWidth; }
    static bool DrawnIn(std::uint8_t id, std::uint8_t attribute) {
        return RunHasAttr(FieldX, RowOf(id), WidthOf(id), attribute);
    }
    static std::string Shown(std::uint8_t id) { return ScreenText(FieldX, RowOf(id), WidthOf(id)); }

    PString<50> name_, phone_, code_;
};

TEST_F(RunFormTest, TheFirstRunDrawsEveryFieldThenTheFirstActive) {
    BlockCursor();
    Push({pairs::F10});
    Run_Form(1);
    EXPECT_TRUE(Table().Drawn);
    EXPECT_EQ(Shown(1), "Ann       ");
    EXPECT_EQ(Shown(2), "   -   -    ");
    EXPECT_EQ(Shown(3), "ab ");
    EXPECT_TRUE(DrawnIn(1, ActiveAttr));
    EXPECT_TRUE(DrawnIn(2, InactiveAttr));
    EXPECT_TRUE(DrawnIn(3, InactiveAttr));
    EXPECT_EQ(Cursor().Column, FieldX + 3);
    EXPECT_EQ(Cursor().Row, NameY);
    EXPECT_EQ(Cursor().StartLine, 6);
    EXPECT_EQ(Cursor().EndLine, 7);
    EXPECT_EQ(Table().CurrentField, 1);
}

TEST_F(RunFormTest, AStartFieldOutsideTheFormStartsInFieldOne) {
    for (std::uint8_t start : {0, 4, 255}) {
        Push({{'E', 0}, pairs::F10});
        Run_Form(start);
        EXPECT_EQ(Table().CurrentField, 1) << int(start);
    }
    EXPECT_EQ(name_.Str(), "AnnEEE");
    EXPECT_EQ(phone_.Str(), "");
}

TEST_F(RunFormTest, StartsInTheGivenField) {
    Push({{'5', 0}, pairs::F10});
    Run_Form(2);
    EXPECT_EQ(phone_.Str(), "5");
    EXPECT_EQ(name_.Str(), "Ann");
    EXPECT_TRUE(DrawnIn(2, ActiveAttr));
    EXPECT_TRUE(DrawnIn(1, InactiveAttr));
}

// Every key that moves, from the phone number: what it stores and where it leads.
struct MoveCase {
    const char* Name;
    KeyPair Key;
    std::uint8_t Target;
    const std::string* Mouse = nullptr;  // instead of the key
};
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.Name; }

class MoveKeyTest : public RunFormTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveKeyTest, StoresTheFieldAndMovesAlongItsLink) {
    const MoveCase& move = GetParam();
    // 'E' is taken by every picture of the form.
    if (move.Mouse) {
        Push({{'1', 0}});
        FeedTerminalInput(*move.Mouse + "E" + keys::F(10));
    } else {
        Push({{'1', 0}, move.Key, {'E', 0}, pairs::F10});
    }
    Run_Form(2);
    EXPECT_EQ(phone_.Str(), "1");
    EXPECT_EQ(Table().CurrentField, move.Target);
    EXPECT_TRUE(DrawnIn(2, InactiveAttr));
    EXPECT_TRUE(DrawnIn(move.Target, ActiveAttr));
    EXPECT_EQ(move.Target == 1 ? name_.Str() : code_.Str(), move.Target == 1 ? "AnnE" : "abE");
    EXPECT_EQ(Cursor().Row, RowOf(move.Target));
    EXPECT_EQ(Bells(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, MoveKeyTest,
                         ::testing::Values(MoveCase{"Tab", pairs::Tab, 3}, MoveCase{"CtrlI", pairs::CtrlI, 3},
                                           MoveCase{"Enter", pairs::Enter, 3}, MoveCase{"CtrlM", pairs::CtrlM, 3},
                                           MoveCase{"CtrlRight", pairs::CtrlRight, 3},
                                           MoveCase{"MouseRight", {}, 3, &mouse::Right},
                                           MoveCase{"LeftButton", {}, 3, &mouse::LeftButton},
                                           MoveCase{"ShiftTab", pairs::ShiftTab, 1},
                                           MoveCase{"CtrlF11", pairs::CtrlF11, 1},
                                           MoveCase{"CtrlLeft", pairs::CtrlLeft, 1},
                                           MoveCase{"MouseLeft", {}, 1, &mouse::Left},
                                           MoveCase{"Up", pairs::Up, 1}, MoveCase{"MouseUp", {}, 1, &mouse::Up},
                                           MoveCase{"Down", pairs::Down, 3},
                                           MoveCase{"MouseDown", {}, 3, &mouse::Down}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RunFormTest, TheLeftMouseButtonMovesLikeTab) {
    Click(0);
    Push({{'e', 0}, pairs::F10});
    Run_Form(2);
    EXPECT_EQ(Table().CurrentField, 3);
    EXPECT_EQ(code_.Str(), "abE");
}

TEST_F(RunFormTest, AFieldEnteredAgainKeepsItsCursor) {
    Push({pairs::Left, pairs::Left, pairs::Tab, pairs::ShiftTab, {'x', 0}, pairs::F10});
    Run_Form(1);
    EXPECT_EQ(name_.Str(), "Axnn");
}

TEST_F(RunFormTest, ALinkOfZeroStoresTheFieldAndEndsTheRun) {
    Push({{'q', 0}, pairs::Tab});
    Run_Form(3);
    EXPECT_EQ(code_.Str(), "abQ");
    EXPECT_TRUE(DrawnIn(3, ActiveAttr));
    EXPECT_FALSE(KeyPairWaiting());
    Push({{'r', 0}, pairs::Down});
    Run_Form(3);
    EXPECT_EQ(code_.Str(), "abQ");  // full: the r was refused
    EXPECT_EQ(Bells(), 1u);
}

TEST_F(RunFormTest, EscWithoutTheEscapeRuleSoundsTheToneAndGoesOn) {
    Push({{'E', 0}, pairs::Esc});
    FeedTerminalInput(mouse::RightButton + "E" + keys::F(10));
    Run_Form(1);
    EXPECT_EQ(Bells(), 2u);
    EXPECT_EQ(name_.Str(), "AnnEE");
}

// Esc, or the right button: a key pair, or what the terminal sends.
struct EscapeCase {
    const char* Name;
    KeyPair Key;
    const std::string* Mouse = nullptr;
};
void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.Name; }

class EscapeTest : public RunFormTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapeTest, EndsTheRunWithoutStoringTheCurrentField) {
    Set_Escape_Exit(true);
    Push({{'E', 0}, pairs::Tab, {'5', 0}});
    if (GetParam().Mouse)
        FeedTerminalInput(*GetParam().Mouse);
    else
        Push({GetParam().Key});
    Run_Form(1);
    EXPECT_EQ(name_.Str(), "AnnE");
    EXPECT_EQ(phone_.Str(), "");
    EXPECT_EQ(Table().CurrentField, 2);
    EXPECT_TRUE(DrawnIn(2, ActiveAttr));
    EXPECT_EQ(Shown(2), "5  -   -    ");
    EXPECT_EQ(Bells(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, EscapeTest,
                         ::testing::Values(EscapeCase{"Esc", pairs::Esc}, EscapeCase{"RightButton", {}, &mouse::RightButton}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RunFormTest, TheRealRightButtonEscapes) {
    Set_Escape_Exit(true);
    Click(1);
    Run_Form(1);
    EXPECT_EQ(name_.Str(), "Ann");
    EXPECT_EQ(Bells(), 0u);
}

TEST_F(RunFormTest, F10StoresWhateverTheEscapeRule) {
    Set_Escape_Exit(true);
    Push({pairs::Down, {'7', 0}, pairs::F10});
    Run_Form(1);
    EXPECT_EQ(phone_.Str(), "7");
    EXPECT_TRUE(DrawnIn(2, ActiveAttr));
    EXPECT_FALSE(KeyPairWaiting());
}

TEST_F(RunFormTest, TheEditingKeysReachTheField) {
    Push({pairs::Home, pairs::Del, pairs::End, {'E', 0}, pairs::Left, pairs::Left, pairs::CtrlH, pairs::Right,
          {'x', 0}, pairs::F10});
    Run_Form(1);
    EXPECT_EQ(name_.Str(), "nxE");
    EXPECT_EQ(Bells(), 0u);
}

// Typed text from 128 to 255 shares its values with the mouse's codes and
// the extended keys (130 mouse left, 132 the right button, 146 Alt-E, 160
// Alt-D, 196 F10 ...): each one only sounds the tone. The run may be
// escaped, so a character taken for the right button would end it early.
TEST_F(RunFormTest, TypedCharactersAbove127OnlySoundTheTone) {
    Set_Escape_Exit(true);
    for (int ch = 128; ch <= 255; ++ch) Push({{static_cast<std::uint8_t>(ch), 0}});
    Push({{'x', 0}, pairs::F10});
    Run_Form(2);
    EXPECT_FALSE(KeyPairWaiting()) << "the run ended before its F10";
    EXPECT_EQ(Bells(), 129u);  // and the x, which the phone number refuses
    EXPECT_EQ(Table().CurrentField, 2);
    EXPECT_EQ(Shown(1), "Ann       ");
    EXPECT_EQ(Shown(2), "   -   -    ");
    EXPECT_EQ(Shown(3), "ab ");
    EXPECT_EQ(name_.Str(), "Ann");
    EXPECT_EQ(code_.Str(), "ab");
}

TEST_F(RunFormTest, KeysWithoutAnActionSoundTheToneAndChangeNothing) {
    Push({pairs::F1, pairs::PgUp, pairs::PgDn, pairs::CtrlA, {0x7F, 0x0E}, pairs::F10});
    Run_Form(1);
    EXPECT_EQ(Bells(), 5u);
    EXPECT_EQ(name_.Str(), "Ann");
    EXPECT_EQ(Table().CurrentField, 1);
}

// The erase-all question, answered with anything but Y: the prompt row comes
// back as it was, and nothing else changes.
// A click comes through the tone before the question; a movement made then
// would be thrown away when the question's read puts the pointer back.
class EraseRefusedTest : public RunFormTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EraseRefusedTest, PutsThePromptRowBackAndChangesNothing) {
    PaintRow(24, '~', 0x2A);
    Push({{'E', 0}, pairs::AltE});
    if (GetParam().Mouse)
        FeedTerminalInput(*GetParam().Mouse + keys::F(10));
    else
        Push({GetParam().Key, pairs::F10});
    Run_Form(1);
    EXPECT_EQ(ScreenText(1, 24, 80), std::string(80, '~'));
    EXPECT_TRUE(RunHasAttr(1, 24, 80, 0x2A));
    EXPECT_EQ(name_.Str(), "AnnE");
    EXPECT_EQ(Shown(1), "AnnE      ");
    EXPECT_EQ(Bells(), 1u);  // the warning before the question
}

INSTANTIATE_TEST_SUITE_P(Answers, EraseRefusedTest,
                         ::testing::Values(EscapeCase{"n", {'n', 0}}, EscapeCase{"N", {'N', 0}},
                                           EscapeCase{"z", {'z', 0}}, EscapeCase{"Esc", pairs::Esc},
                                           EscapeCase{"HighCharacter", {0x8E, 0}},
                                           EscapeCase{"LeftButton", {}, &mouse::LeftButton},
                                           EscapeCase{"RightButton", {}, &mouse::RightButton},
                                           EscapeCase{"F10", pairs::F10}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct EraseCase {
    const char* Name;
    KeyPair Question;
    KeyPair Answer;
};
void PrintTo(const EraseCase& c, std::ostream* out) { *out << c.Name; }

class EraseTest : public RunFormTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(EraseTest, AYesEmptiesEveryFieldAndStoresNone) {
    PaintRow(24, '~', 0x2A);
    Push({{'5', 0}, pairs::Tab, {'z', 0}, GetParam().Question, GetParam().Answer, pairs::F10});
    Run_Form(2);
    EXPECT_EQ(Shown(1), std::string(NameWidth, ' '));
    EXPECT_EQ(Shown(2), "   -   -    ");
    EXPECT_EQ(Shown(3), "   ");
    EXPECT_TRUE(DrawnIn(1, ActiveAttr));
    EXPECT_TRUE(DrawnIn(2, InactiveAttr));
    EXPECT_TRUE(DrawnIn(3, InactiveAttr));
    EXPECT_EQ(Table().CurrentField, 1);
    EXPECT_EQ(Cursor().Column, FieldX);
    EXPECT_EQ(Cursor().Row, NameY);
    EXPECT_EQ(ScreenText(1, 24, 80), std::string(80, '~'));
    EXPECT_TRUE(RunHasAttr(1, 24, 80, 0x2A));
    // F10 stored only field 1; the others keep what they held when last stored.
    EXPECT_EQ(name_.Str(), "");
    EXPECT_EQ(phone_.Str(), "5");
    EXPECT_EQ(code_.Str(), "ab");
}

INSTANTIATE_TEST_SUITE_P(Keys, EraseTest,
                         ::testing::Values(EraseCase{"AltEUpper", pairs::AltE, {'Y', 0}},
                                           EraseCase{"AltELower", pairs::AltE, {'y', 0}},
                                           EraseCase{"AltF12", pairs::AltF12, {'Y', 0}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RunFormTest, ThePromptRowOfTheTableIsWhereTheQuestionGoes) {
    Table().PromptRow = 3;
    PaintRow(3, '~', 0x2A);
    PaintRow(24, '-', 0x07);
    Push({pairs::AltE, {'n', 0}, pairs::F10});
    Run_Form(1);
    EXPECT_EQ(ScreenText(1, 3, 80), std::string(80, '~'));
    EXPECT_EQ(ScreenText(1, 24, 80), std::string(80, '-'));
}

TEST_F(RunFormTest, AltDEmptiesOnlyTheCurrentField) {
    Set_Escape_Exit(true);
    Push({pairs::AltD, pairs::Esc});
    Run_Form(3);
    EXPECT_EQ(Shown(3), "   ");
    EXPECT_EQ(code_.Str(), "ab");  // not stored: the run was escaped
    EXPECT_EQ(Shown(1), "Ann       ");
    Push({pairs::F10});
    Run_Form(3);
    EXPECT_EQ(code_.Str(), "");
    EXPECT_EQ(name_.Str(), "Ann");
    EXPECT_EQ(Cursor().Column, FieldX);
}

TEST_F(RunFormTest, InsSwitchesToOverwriteWithABlockCursorAndBack) {
    Push({pairs::Ins, pairs::F10});
    Run_Form(1);
    EXPECT_FALSE(Table().InsertMode);
    EXPECT_EQ(Cursor().StartLine, 0);
    EXPECT_EQ(Cursor().EndLine, 7);

    // A new run starts with the underline, still overwriting.
    Push({pairs::Home, {'E', 0}, pairs::F10});
    Run_Form(1);
    EXPECT_EQ(name_.Str(), "Enn");
    EXPECT_EQ(Cursor().StartLine, 6);
    EXPECT_EQ(Cursor().EndLine, 7);

    Push({pairs::Ins, pairs::Ins, pairs::Ins, pairs::Home, {'x', 0}, pairs::F10});
    Run_Form(1);
    EXPECT_TRUE(Table().InsertMode);
    EXPECT_EQ(name_.Str(), "xEnn");
    EXPECT_EQ(Cursor().StartLine, 6);
    EXPECT_EQ(Cursor().EndLine, 7);
}

TEST_F(RunFormTest, TheMonochromeShapesOnAMonochromeScreen) {
    Dispose_Tables();
    headless::StartSystem(PcConfig{AdapterKind::Monochrome, 7, 25, false});
    Create_Fields(1);
    Add_Field(1, 0, 0, 0, 0, 1, 1);
    Bind_String_Field(1, name_, "@@@@");
    Push({pairs::Ins, pairs::F10});
    Run_Form(1);
    EXPECT_EQ(Cursor().StartLine, 0);
    EXPECT_EQ(Cursor().EndLine, 13);
    Push({pairs::F10});
    Run_Form(1);
    EXPECT_EQ(Cursor().StartLine, 12);
    EXPECT_EQ(Cursor().EndLine, 13);
}

TEST_F(RunFormTest, ARunOfATableRunBeforeDrawsOnlyTheCurrentField) {
    Push({pairs::F10});
    Run_Form(1);
    PaintRow(PhoneY, '%', 0x07);
    PaintRow(NameY, '%', 0x07);
    Push({pairs::F10});
    Run_Form(1);
    EXPECT_EQ(Shown(2), std::string(PhoneWidth, '%'));
    EXPECT_EQ(Shown(1), "Ann       ");
    EXPECT_TRUE(DrawnIn(1, ActiveAttr));
}

// Links that Add_Field never stored keep the field current; the field is
// still stored, as on any move.
TEST_F(RunFormTest, ALinkNeverStoredKeepsTheField) {
    Create_Fields(2);
    Add_Field(1, 9, 9, 9, 2, FieldX, NameY);  // only Right fits a form of two
    Bind_String_Field(1, name_, "@@@@@@@@@@");
    Set_Escape_Exit(true);
    Push({{'E', 0}, pairs::Up, pairs::Esc});
    Run_Form(1);
    EXPECT_EQ(name_.Str(), "AnnE");
    EXPECT_EQ(Table().CurrentField, 1);
    EXPECT_TRUE(RunHasAttr(FieldX, NameY, NameWidth, ActiveAttr));

    // Field 2 was never placed nor bound: it can be entered and left, and
    // shows nothing.
    Push({pairs::Tab, pairs::Tab, pairs::ShiftTab, pairs::Down, pairs::F10});
    Run_Form(1);
    EXPECT_EQ(Table().CurrentField, 2);
    EXPECT_EQ(name_.Str(), "AnnE");
    EXPECT_EQ(Bells(), 0u);
}

TEST_F(RunFormTest, AMoveToAFieldOutsideTheFormKeepsTheField) {
    Push({pairs::F10});
    Run_Form(2);
    Move_To_Field(7);
    EXPECT_EQ(Table().CurrentField, 2);
    Move_To_Field(3);
    EXPECT_EQ(Table().CurrentField, 3);
}

// A form that cannot run returns at once, and reads no key.
TEST_F(FormEngineTest, RunFormWithoutATableOrFieldsDoesNothing) {
    PushKeyPair({'x', 0});
    Run_Form(1);
    Create_Tables(2);
    Run_Form(1);
    Create_Fields(2);
    Dispose_Tables();
    Run_Form(1);
    Handle_Key();
    Erase_All_Fields();
    Finish_Form();
    Move_To_Field(1);
    EXPECT_TRUE(KeyPairWaiting());
    EXPECT_EQ(Bells(), 0u);
    for (int y = 1; y <= 25; ++y) EXPECT_TRUE(RunHasAttr(1, y, 80, 0x07)) << "row " << y;
    PopKeyPair();
}

}  // namespace
}  // namespace forms_test
