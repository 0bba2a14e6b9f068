// Picture masks and the editing of one field: what each mask character
// takes, typing in insert and overwrite mode, cursor moves, deletion, the
// display and the drawing of a field, storing back into the caller's string.
#include <vector>

#include "forms_test_support.h"

namespace forms_test {
namespace {

// Drives a single field through the engine's editing calls and compares what it holds, where its
// cursor stands, what is drawn and how many tones have sounded. Define binds the field to target_
// and loads its content, a test then moves the cursor and types, deletes or pastes, and the
// helpers read the result back. Edits change the field's own buffer, and the caller's string
// follows only on Store_Field. Positions come in two counts: mask characters from 1, which skip
// literals, and display columns from 0, which include them. The parameterised suites run one body
// over tables of such cases.
constexpr std::uint8_t FieldX = 10, FieldY = 4;
constexpr std::uint8_t ActiveAttr = 0x1F, InactiveAttr = 0x71;  // the initial colours

// One field at column 10 of row 4, current in table 1.
class FieldEditTest : public FormEngineTest {
protected:
    // Sets the string before binding it, because the field takes its content over at the bind. The
    // cursor then stands on the first empty mask position, or on the last one if the content fills
    // the picture. A test may call this repeatedly, and each call starts with a new field 1.
    void Define(const std::string& picture, const char* content = "") {
        target_ = content;
        Create_Fields(1);
        // The four zeros are the links up, down, left and right. None is needed here, as the
        // editing calls stay within the field.
        Add_Field(1, 0, 0, 0, 0, FieldX, FieldY);
        Bind_String_Field(1, target_, ShortString(picture));
    }

    // Puts the cursor on mask character number pos.
    void CursorTo(int pos) {
        // Starts from a known place, since there is no call that sets a position directly.
        // Cursor_Right stops on the first empty position, so with "12" in "##-##" only positions 1
        // to 3 can be reached.
        Cursor_Home();
        for (int i = 1; i < pos; ++i) Cursor_Right();
        // Catches a case that asks for a position out of reach. A failed ASSERT leaves only this
        // helper, so a caller that must stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(Pos(), pos);
    }

    void TypeText(std::string_view text) {
        // Meant for ASCII text. Characters of the upper half go through Paste_Text instead.
        for (char ch : text) Type_Char(static_cast<KeyCode>(ch));
    }

    // The buffer holds the typed characters without the picture's literals. FieldOf gives null
    // while there is no field, so these three helpers need a field to exist first.
    static std::string Content() { return FieldOf(1)->Buffer.Str(); }
    // With "123" in "###-###-####" both this and Pos give 4, but for different reasons: the hyphen
    // takes column 3 and has no position of its own.
    static int Column() { return FieldOf(1)->CursorColumn - FieldX; }
    static int Pos() { return FieldOf(1)->CursorPos; }

    // A member, because Store_Field writes to it long after Define has returned.
    PString<50> target_;
};

using FieldEditingTest = FieldEditTest;

// Every printable key under one mask character: what it takes, and how it
// is stored.
struct MaskCase {
    char Mask;
    std::string Accepted;
    // Lower-case letters are stored as capitals; the other characters stay as typed.
    bool Upper;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MaskCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const MaskCase& c, std::ostream* out) { *out << "mask '" << c.Mask << "'"; }

// MaskSets reads the first three rows by index, so their order matters.
std::vector<MaskCase> MaskCases() {
    std::string letters, printables;
    for (char ch = 'A'; ch <= 'Z'; ++ch) letters += ch;
    for (char ch = 'a'; ch <= 'z'; ++ch) letters += ch;
    for (int key = 32; key <= 126; ++key) printables += static_cast<char>(key);
    return {{'#', "0123456789-.Ee", false},
            {'@', letters + " ,.:;", false},
            {'*', printables, false},
            {'!', printables, true}};
}

class MaskTest : public FieldEditTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MaskTest, TakesExactlyItsCharacters) {
    const MaskCase& mask = GetParam();
    Define(std::string(1, mask.Mask));
    for (int key = 32; key <= 126; ++key) {
        // The picture has room for one character. Without the clearing, a key after an accepted
        // one would be refused because the field is full, and not because of its mask.
        Clear_Field(1);
        // The count runs on through the whole sweep, so each key is measured against the value
        // just before it.
        std::uint64_t bells = Bells();
        Type_Char(static_cast<KeyCode>(key));
        bool takes = mask.Accepted.find(static_cast<char>(key)) != std::string::npos;
        // For '!' the key 'b' is expected as 'B', while '7' and '?' fall through to the second
        // branch unchanged.
        char stored = mask.Upper && key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : static_cast<char>(key);
        EXPECT_EQ(Content(), takes ? std::string(1, stored) : "") << "key " << key;
        EXPECT_EQ(Bells(), bells + (takes ? 0 : 1)) << "key " << key;
    }
}

// GoogleTest allows only letters, digits and underscores here, which rules out the mask characters
// themselves. A new mask needs its own case: it would otherwise share the name "Upper" with '!',
// and duplicate names are rejected.
std::string MaskName(const ::testing::TestParamInfo<MaskCase>& info) {
    switch (info.param.Mask) {
    case '#': return "Numeric";
    case '@': return "Alphabetic";
    case '*': return "Any";
    default: return "Upper";
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, MaskTest, ::testing::ValuesIn(MaskCases()), MaskName);

// Checks the expectations themselves, so that a slip in building them cannot pass unseen: 10
// digits and 4 marks make 14, 52 letters and 5 marks make 57, and keys 32 to 126 make 95. The last
// row uses the same printables as the third.
TEST(MaskSets, HaveTheirSizes) {
    std::vector<MaskCase> cases = MaskCases();
    EXPECT_EQ(cases[0].Accepted.size(), 14u);
    EXPECT_EQ(cases[1].Accepted.size(), 57u);
    EXPECT_EQ(cases[2].Accepted.size(), 95u);
}

// A character of the code page's upper half comes to a field as text (one
// typed on its own as a paste of one): "*" and "!" take it as it is, "@"
// takes the code page's letters, "#" none.
TEST_F(FieldEditingTest, CodePageCharactersAreTextForTheirMasks) {
    struct Case {
        char Mask;
        std::uint8_t Typed;
        bool Taken;
    };
    constexpr std::uint8_t EAcute = 0x82, UpperEAcute = 0x90, EnyeUpper = 0xA5, SharpS = 0xE1, Pi = 0xE3;
    constexpr std::uint8_t Half = 0xAB, Pound = 0x9C, Line = 0xC4, NoBreakSpace = 0xFF;
    const Case cases[] = {
        {'*', EAcute, true},  {'*', Half, true},      {'*', Line, true},     {'*', NoBreakSpace, true},
        {'!', EAcute, true},  {'!', SharpS, true},    {'@', EAcute, true},   {'@', UpperEAcute, true},
        {'@', EnyeUpper, true}, {'@', SharpS, true},  {'@', Pi, true},       {'@', Half, false},
        {'@', Pound, false},  {'@', Line, false},     {'#', EAcute, false},  {'#', Half, false},
    };
    for (const Case& c : cases) {
        // A new one-character field for each case, so that an earlier character cannot be the
        // reason for a refusal.
        Define(std::string(1, c.Mask));
        std::uint64_t bells = Bells();
        Paste_Text(std::string(1, static_cast<char>(c.Typed)));
        // Stored as typed: "!" upper-cases a to z only.
        EXPECT_EQ(Content(), c.Taken ? std::string(1, static_cast<char>(c.Typed)) : "") << c.Mask << " " << int{c.Typed};
        // The cast to int prints the code as a number; a uint8_t would go to the stream as a
        // character.
        EXPECT_EQ(Bells(), bells + (c.Taken ? 0 : 1)) << c.Mask << " " << int{c.Typed};
    }
}

TEST_F(FieldEditingTest, TheUpperMaskStoresDigitsAndMarksAsTyped) {
    Define("!!!!");
    TypeText("a7?z");
    EXPECT_EQ(Content(), "A7?Z");
}

// Typing one key at a given cursor position, in either mode.
struct TypingCase {
    const char* Name;
    const char* Picture;
    const char* Content;
    // Has to be within reach of CursorTo: at most one behind the content, or the last mask
    // position of a full field.
    int StartPos;
    bool Insert;
    char Key;
    const char* Result;
    int ResultPos;
    int ResultColumn;  // CursorColumn - X
    // A refused key sounds exactly one tone and leaves content and cursor as they were.
    bool Beeps;
};
void PrintTo(const TypingCase& c, std::ostream* out) { *out << c.Name; }

class TypingTest : public FieldEditTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(TypingTest, EditsTheContentAndMovesTheCursor) {
    const TypingCase& typing = GetParam();
    Define(typing.Picture, typing.Content);
    CursorTo(typing.StartPos);
    // Set after the cursor moves, so the mode is in place for the one key under test.
    Table().InsertMode = typing.Insert;
    Type_Char(static_cast<KeyCode>(typing.Key));
    EXPECT_EQ(Content(), typing.Result);
    EXPECT_EQ(Pos(), typing.ResultPos);
    EXPECT_EQ(Column(), typing.ResultColumn);
    // An absolute count, so it also shows that defining the field and moving the cursor made no
    // sound.
    EXPECT_EQ(Bells(), typing.Beeps ? 1u : 0u);
    // The screen cursor is checked for accepted keys only.
    if (typing.Beeps) return;
    // An accepted key puts the screen cursor on the field's new column.
    EXPECT_EQ(Cursor().Column, FieldX + typing.ResultColumn);
    EXPECT_EQ(Cursor().Row, FieldY);
}

// The modes differ most on a full field. With "123456" and the cursor on position 6, insert mode
// refuses a 9 because nothing can move right, while overwrite mode replaces the 6 and the cursor
// stays. "--/--" has no mask position at all: the cursor rests on the last of its five columns, 4,
// and the key is refused.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypingTest,
    ::testing::Values(TypingCase{"InsertInTheMiddle", "######", "1234", 3, true, '9', "12934", 4, 3, false},
                      TypingCase{"OverwriteInTheMiddle", "######", "1234", 3, false, '9', "1294", 4, 3, false},
                      TypingCase{"InsertAtTheEnd", "######", "1234", 5, true, '9', "12349", 6, 5, false},
                      TypingCase{"OverwriteAppendsBehindTheContent", "######", "1234", 5, false, '9', "12349", 6, 5,
                                 false},
                      TypingCase{"InsertIntoAFullField", "######", "123456", 1, true, '9', "123456", 1, 0, true},
                      TypingCase{"InsertAtTheEndOfAFullField", "######", "123456", 6, true, '9', "123456", 6, 5, true},
                      TypingCase{"OverwriteTheLastOfAFullField", "######", "123456", 6, false, '9', "123459", 6, 5,
                                 false},
                      TypingCase{"InsertJumpsOverALiteral", "###-###", "12", 3, true, '3', "123", 4, 4, false},
                      TypingCase{"RefusedUnderTheMask", "##@@", "12", 3, true, '5', "12", 3, 2, true},
                      TypingCase{"TheMaskUnderTheCursorDecides", "##@@", "12", 3, true, 'x', "12x", 4, 3, false},
                      TypingCase{"LiteralsOnly", "--/--", "", 1, true, '1', "", 1, 4, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FieldEditingTest, ThreeDigitsOfAPhoneNumberJumpTheHyphen) {
    Define("###-###-####");
    TypeText("123");
    // The third digit fills column 2. The cursor passes the hyphen at once and does not wait for
    // the next digit.
    EXPECT_EQ(Column(), 4);
    EXPECT_EQ(Pos(), 4);
    TypeText("4567890");
    EXPECT_EQ(Content(), "1234567890");
    EXPECT_EQ(Pos(), 10);
    EXPECT_EQ(Column(), 11);
    // The table starts in insert mode, so the full field refuses the eleventh digit. In overwrite
    // mode it would replace the 0 under the cursor.
    TypeText("1");
    EXPECT_EQ(Bells(), 1u);
    EXPECT_EQ(Content(), "1234567890");
}

TEST_F(FieldEditingTest, RightStopsOnTheFirstEmptyPositionAndTheLastMask) {
    Define("##-##", "12");
    EXPECT_EQ(Pos(), 3);
    // Position 3 is the first empty one, behind "12", so the cursor may stand there but not go
    // further. Once "34" fills the field, the last mask position becomes the limit.
    Cursor_Right();
    EXPECT_EQ(Pos(), 3);
    EXPECT_EQ(Column(), 3);
    TypeText("34");
    Cursor_Right();
    EXPECT_EQ(Pos(), 4);
    EXPECT_EQ(Column(), 4);
    EXPECT_EQ(Bells(), 0u);
}

TEST_F(FieldEditingTest, LeftAndHomeWalkBackOverLiterals) {
    Define("###-###-####", "1234567890");
    Cursor_Left();
    EXPECT_EQ(Pos(), 9);
    EXPECT_EQ(Column(), 10);
    // Positions 4 to 6 lie in columns 4 to 6, behind the hyphen in column 3. Going left from
    // position 4 therefore drops two columns, from 4 to 2.
    CursorTo(5);
    EXPECT_EQ(Column(), 5);
    Cursor_Left();
    EXPECT_EQ(Pos(), 4);
    EXPECT_EQ(Column(), 4);
    Cursor_Left();
    EXPECT_EQ(Column(), 2);
    // Moves the cursor away from the start, so that the following Home has something to do.
    Cursor_To_End(1);
    Cursor_Home();
    EXPECT_EQ(Pos(), 1);
    EXPECT_EQ(Column(), 0);
    // Already at the start, so the cursor stays where it is.
    Cursor_Left();
    EXPECT_EQ(Pos(), 1);
    EXPECT_EQ(Column(), 0);
}

TEST_F(FieldEditingTest, HomeWithALeadingLiteralStopsOnTheFirstMask) {
    Define("(###) ###", "123456");
    Cursor_Home();
    EXPECT_EQ(Pos(), 1);
    // Column 0 holds the bracket, which the cursor never takes.
    EXPECT_EQ(Column(), 1);
}

TEST_F(FieldEditingTest, DeleteTakesTheCharacterUnderTheCursor) {
    Define("###-###", "123456");
    CursorTo(2);
    Delete_Char();
    EXPECT_EQ(Content(), "13456");
    EXPECT_EQ(Pos(), 2);
    Draw_Field_Active(1);
    // The digits behind the gap close up across the hyphen, which keeps its place: the 4 moves
    // from the second group to the first, and the last cell becomes blank.
    EXPECT_EQ(ScreenText(FieldX, FieldY, 7), "134-56 ");
}

TEST_F(FieldEditingTest, DeleteBehindTheContentAndBackspaceAtTheStartDoNothing) {
    Define("######", "123");
    // The cursor stands on position 4, behind "123", where there is no character to take. Unlike a
    // refused key, this is silent.
    Delete_Char();
    EXPECT_EQ(Content(), "123");
    Cursor_Home();
    Backspace_Char();
    EXPECT_EQ(Content(), "123");
    EXPECT_EQ(Pos(), 1);
    EXPECT_EQ(Bells(), 0u);
}

TEST_F(FieldEditingTest, BackspaceTakesTheCharacterBeforeTheCursor) {
    Define("###-###", "12345");
    Backspace_Char();
    EXPECT_EQ(Content(), "1234");
    EXPECT_EQ(Pos(), 5);
    CursorTo(4);
    Backspace_Char();
    // From position 4 the character before the cursor is the 3, on the other side of the hyphen.
    // The cursor follows it back to position 3, column 2.
    EXPECT_EQ(Content(), "124");
    EXPECT_EQ(Pos(), 3);
    EXPECT_EQ(Column(), 2);
}

// On the last mask position of a full field the cursor stands on the last
// character, not behind it: Backspace takes that character and the cursor
// stays. Everywhere else it takes the character before the cursor.
struct BackspaceCase {
    const char* Name;
    const char* Picture;
    const char* Content;
    int StartPos;
    const char* Result;
    int ResultPos;
    int ResultColumn;  // CursorColumn - X
};

void PrintTo(const BackspaceCase& c, std::ostream* out) { *out << c.Name; }

// Each row is one Backspace from a given position, with no tone expected in any of them.
class BackspaceTest : public FieldEditTest, public ::testing::WithParamInterface<BackspaceCase> {};

TEST_P(BackspaceTest, TakesTheCharacterItShould) {
    const BackspaceCase& c = GetParam();
    Define(c.Picture, c.Content);
    CursorTo(c.StartPos);
    Backspace_Char();
    EXPECT_EQ(Content(), c.Result);
    EXPECT_EQ(Pos(), c.ResultPos);
    EXPECT_EQ(Column(), c.ResultColumn);
    EXPECT_EQ(Bells(), 0u);
}

// The first two rows start on the same position, 10. With ten digits the 0 under the cursor goes
// and the cursor stays; with nine the cursor is on an empty position, so the 9 before it goes and
// the cursor moves to 9. The last row shows that the content must fill the picture for the special
// rule: "123" in "####" at position 3 loses the 2.
INSTANTIATE_TEST_SUITE_P(
    Places, BackspaceTest,
    ::testing::Values(BackspaceCase{"AtTheEndOfAFullPhoneNumber", "###-###-####", "1234567890", 10, "123456789", 10, 11},
                      BackspaceCase{"BehindTheContentOfAPhoneNumber", "###-###-####", "123456789", 10, "12345678", 9,
                                    10},
                      BackspaceCase{"InTheMiddleOfAFullField", "###-###-####", "1234567890", 5, "123567890", 4, 4},
                      BackspaceCase{"OnAFullFieldOfOne", "#", "7", 1, "", 1, 0},
                      BackspaceCase{"OnTheLastOfAFullFieldBehindALiteral", "(#-#", "12", 2, "1", 2, 3},
                      BackspaceCase{"OnTheLastPositionOfAFieldNotFull", "####", "123", 3, "13", 2, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FieldEditingTest, BackspaceOverAFullPhoneNumberEmptiesItFromTheEnd) {
    Define("###-###-####", "1234567890");
    Backspace_Char();
    Draw_Field_Active(1);
    EXPECT_EQ(ScreenText(FieldX, FieldY, 12), "123-456-789 ");
    // Only the first Backspace found the field full. The cursor is now on the empty position 10,
    // and each of these nine takes the digit before it.
    for (int i = 0; i < 9; ++i) Backspace_Char();
    EXPECT_EQ(Content(), "");
    EXPECT_EQ(Pos(), 1);
}

TEST_F(FieldEditingTest, ClearEmptiesTheFieldButNotTheCallersString) {
    Define("(###)", "123");
    Clear_Field(1);
    EXPECT_EQ(Content(), "");
    EXPECT_EQ(Pos(), 1);
    EXPECT_EQ(Column(), 1);
    // Clearing reaches only the buffer; the string would change with the next store.
    EXPECT_EQ(target_.Str(), "123");
}

// The display is as long as the picture: missing characters become blanks and surplus ones are
// dropped. Characters are not tested against their masks here, so "ab" is shown even under "##".
TEST_F(FieldEditingTest, BuildDisplayPutsTheContentOnTheMaskPositions) {
    Create_Tables(1);
    EXPECT_EQ(Build_Display("", "###-###-####").Str(), "   -   -    ");
    EXPECT_EQ(Build_Display("", "##").Str(), "  ");
    EXPECT_EQ(Build_Display("1234567", "###-###-####").Str(), "123-456-7   ");
    EXPECT_EQ(Build_Display("abc", "##").Str(), "ab");
    EXPECT_EQ(Build_Display("xy", "").Str(), "");
    EXPECT_EQ(Build_Display("xy", "[*]").Str(), "[x]");
}

TEST_F(FieldEditingTest, DrawingUsesTheTableColoursForTheWholeDisplay) {
    Define("(###)", "12");
    Draw_Field_Active(1);
    EXPECT_EQ(ScreenText(FieldX, FieldY, 5), "(12 )");
    EXPECT_TRUE(RunHasAttr(FieldX, FieldY, 5, ActiveAttr));
    Draw_Field_Inactive(1);
    EXPECT_TRUE(RunHasAttr(FieldX, FieldY, 5, InactiveAttr));
    // The cells directly before and behind the five of the display must keep the screen's
    // attribute.
    EXPECT_EQ(AttrAt(FieldX - 1, FieldY), 0x07);
    EXPECT_EQ(AttrAt(FieldX + 5, FieldY), 0x07);
    // The first four numbers are foreground and background, active pair first: 14 on 4 gives 0x4E
    // and 0 on 3 gives 0x30. The field is drawn again before each check, as the check reads the
    // screen.
    Set_Field_Colors(14, 4, 0, 3, 1, 1);
    Draw_Field_Active(1);
    EXPECT_TRUE(RunHasAttr(FieldX, FieldY, 5, 0x4E));
    Draw_Field_Inactive(1);
    EXPECT_TRUE(RunHasAttr(FieldX, FieldY, 5, 0x30));
}

TEST_F(FieldEditingTest, DrawingMovesNoCursor) {
    Define("####", "12");
    // Parks the cursor far from the field, so that a drawing that moved it would show.
    PlaceCursor(70, 20);
    Draw_Field_Active(1);
    Draw_All_Fields();
    EXPECT_EQ(Cursor().Column, 70);
    EXPECT_EQ(Cursor().Row, 20);
}

TEST_F(FieldEditingTest, AFieldWithoutAPictureDrawsNothing) {
    Create_Fields(3);
    // Field 2 has a place but no picture, and fields 1 and 3 have neither. The table still counts
    // as drawn afterwards.
    Add_Field(2, 0, 0, 0, 0, 5, 5);
    Draw_All_Fields();
    EXPECT_TRUE(Table().Drawn);
    for (int y = 1; y <= 25; ++y) EXPECT_TRUE(RunHasAttr(1, y, 80, 0x07)) << "row " << y;
}

TEST_F(FieldEditingTest, ErrorBeepSoundsTheToneFor150Milliseconds) {
    // The switch for the tone, BeepOn, belongs to the table, so the test needs one.
    Create_Tables(1);
    std::uint64_t paused = PausedMilliseconds();
    Error_Beep();
    EXPECT_EQ(Bells(), 1u);
    EXPECT_EQ(PausedMilliseconds() - paused, 150u);
    Table().BeepOn = false;
    Error_Beep();
    EXPECT_EQ(Bells(), 1u);
}

TEST_F(FieldEditingTest, StoreCopiesTheWholeContentIntoTheCallersString) {
    Define("##########", "12");
    TypeText("345");
    EXPECT_EQ(target_.Str(), "12");
    Store_Field(1);
    EXPECT_EQ(target_.Str(), "12345");
}

// The caller's string is the bound of what a store writes.
TEST_F(FieldEditingTest, StoreKeepsTheFirstCharactersThatTheStringHolds) {
    struct {
        PString<4> Target;
        // Lies directly behind Target, so a store that wrote past the four characters would change
        // it.
        char Guard[4] = {'g', 'u', 'a', 'r'};
    } record;
    // Define would bind target_, so the field is set up by hand around the short string.
    Create_Fields(1);
    Add_Field(1, 0, 0, 0, 0, 1, 1);
    Bind_String_Field(1, record.Target, "##########");
    TypeText("123456789");
    Store_Field(1);
    EXPECT_EQ(record.Target.Str(), "1234");
    // The array has no terminating zero, hence the explicit length.
    EXPECT_EQ(std::string(record.Guard, 4), "guar");
}

// Pictures wider than the buffer of 80 characters: the content stops at 80.
TEST_F(FieldEditingTest, ABufferOf80TakesNoMore) {
    Define(std::string(100, '*'));
    // Insert mode: the first 80 are kept and the last five are refused with a tone each, although
    // the picture still has room.
    for (int i = 0; i < 85; ++i) Type_Char('x');
    EXPECT_EQ(Content(), std::string(80, 'x'));
    EXPECT_EQ(Bells(), 5u);
    Table().InsertMode = false;
    // Overwriting does not replace the last x, as it would in a field filled to the end of its
    // picture. This cursor is behind the content, and the buffer has no room there.
    Type_Char('y');
    EXPECT_EQ(Content(), std::string(80, 'x'));
    EXPECT_EQ(Bells(), 6u);
}

TEST_F(FieldEditingTest, EditingWithNoTableOrFieldsDoesNothing) {
    // First without any table, then from Create_Tables on with a table that has no fields. Both
    // must return silently, with no tone and no fatal error.
    Type_Char('1');
    Insert_Char('1');
    Overwrite_Char('1');
    Cursor_Right();
    Cursor_Left();
    Cursor_Home();
    Delete_Char();
    Backspace_Char();
    Clear_Field(1);
    Store_Field(1);
    Draw_All_Fields();
    Create_Tables(1);
    Type_Char('1');
    Overwrite_Char('1');
    Store_Field(1);
    EXPECT_EQ(FieldOf(1), nullptr);
    EXPECT_EQ(Bells(), 0u);
}

// --- Pastes -------------------------------------------------------------------

struct PasteCase {
    const char* Name;
    const char* Picture;
    bool Insert;
    const char* Content;
    int CursorAt;  // mask character number
    std::string Pasted;
    const char* Expected;
    // One tone for the whole paste if something was refused or did not fit, however many
    // characters that was.
    bool Tone;
};
void PrintTo(const PasteCase& c, std::ostream* out) { *out << c.Name; }

class PasteTest : public FieldEditTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PasteTest, GoesThroughThePictureWithOneToneAtMost) {
    const PasteCase& c = GetParam();
    Define(c.Picture, c.Content);
    Table().InsertMode = c.Insert;
    // Stops the case if the cursor could not be placed; the paste would otherwise be judged from
    // the wrong position.
    ASSERT_NO_FATAL_FAILURE(CursorTo(c.CursorAt));
    std::uint64_t bells = Bells();
    Paste_Text(c.Pasted);
    EXPECT_EQ(Content(), c.Expected);
    EXPECT_EQ(Bells() - bells, c.Tone ? 1u : 0u);
    // A tab or return inside the text must not act as the key that leaves the field.
    EXPECT_EQ(Table().CurrentField, 1);
}

// In overwrite mode a paste stops once it has filled the last position: "abcdefgh" over six
// characters leaves "abcdef", and the g does not replace the f as a typed key would. Carriage
// return, tab and escape are dropped without a tone. Some literals are split in two because a hex
// escape takes in every hex digit that follows it, so "\x82b" would be read as one number.
const PasteCase PasteCases[] = {
    {"AllTaken", "*****", true, "", 1, "abc", "abc", false},
    {"RefusedCharactersSkipped", "####", true, "", 1, "a1b2c3d", "123", true},
    {"WhatDoesNotFitDropped", "*****", true, "", 1, "abcdefgh", "abcde", true},
    {"FullAtTheEndOfThePasteNeedsNoTone", "***", true, "", 1, "abc", "abc", false},
    {"UpperCaseMask", "!!!!", true, "", 1, "ab1?", "AB1?", false},
    {"InsertedInTheMiddle", "******", true, "1234", 3, "ab", "12ab34", false},
    {"InsertIntoAFullField", "****", true, "1234", 2, "ab", "1234", true},
    {"OverwriteInTheMiddle", "######", false, "1234", 2, "98", "1984", false},
    {"OverwriteStopsAtTheLastPosition", "******", false, "123456", 1, "abcdefgh", "abcdef", true},
    {"OverwriteEndingOnTheLastPosition", "****", false, "", 1, "wxyz", "wxyz", false},
    {"ControlCharactersAreNoCommand", "######", true, "", 1, "1\r2\t3\x1b", "123", false},
    {"CodePageCharactersTaken", "****", true, "", 1, "a\x82" "b\xc4", "a\x82" "b\xc4", false},
    {"CodePageCharactersRefusedByTheNumbers", "####", true, "", 1, "1\x82" "2", "12", true},
    // Typed text of which nothing could be kept: a character the code page lacks.
    {"NothingKeptIsRefused", "***", true, "x", 1, "", "x", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, PasteTest, ::testing::ValuesIn(PasteCases),
                         [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.Name); });

// A long paste of nothing the field takes is still one tone.
TEST_F(FieldEditingTest, AMillionRefusedCharactersSoundOneTone) {
    Define("##");
    std::uint64_t bells = Bells();
    // The digits at the end show that refusals do not make the paste give up.
    Paste_Text(std::string(1000000, 'x') + "42");
    EXPECT_EQ(Content(), "42");
    EXPECT_EQ(Bells() - bells, 1u);
}

// The tone of a refused key pauses only while nothing else waits: a flood
// of refused keys runs through without queueing up their pauses.
TEST_F(FieldEditingTest, TheTonesPauseEndsWhenMoreInputWaits) {
    Define("##");
    std::uint64_t paused = PausedMilliseconds();
    Type("xyz");
    // Each key is read before it is typed, so two, one and then no keys are waiting when its tone
    // sounds. Only the last tone runs its full 150 milliseconds.
    for (int i = 0; i < 3; ++i) Type_Char(ReadKeyCode());
    EXPECT_EQ(Bells(), 3u);
    EXPECT_EQ(PausedMilliseconds() - paused, 150u) << "only the last tone pauses";
}

}  // namespace
}  // namespace forms_test
