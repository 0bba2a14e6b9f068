// Field tables and the definition of a form: tables and their initial
// values, fields placed, linked and bound, the heap they live on.
#include "forms_test_support.h"

namespace forms_test {
namespace {

using FieldTableTest = FormEngineTest;

// The field colours and the finish key are seen at work where a form is
// drawn and run with them (forms_loop_test, forms_editing_test: white on
// blue and blue on light grey; F10 ends the form); the rest here.
void ExpectInitialValues(const FieldTable& table) {
    EXPECT_EQ(table.MessageFg, 14);
    EXPECT_EQ(table.MessageBg, 4);
    EXPECT_EQ(table.CurrentField, 1);
    EXPECT_FALSE(table.EscapeExit);
    EXPECT_FALSE(table.Drawn);
    EXPECT_TRUE(table.BeepOn);
    EXPECT_EQ(table.FillCharacter, ' ');
    EXPECT_EQ(table.PromptRow, 24);
    EXPECT_TRUE(table.InsertMode);
}

// ActiveTable is only a number and may name a table that does not exist, in which case
// ActiveFieldTable gives null. Dispose_Tables in TearDown leaves ActiveTable and TablesCreated as
// they stand, so the values expected here rest on the start-up in SetUp.
TEST_F(FieldTableTest, StartsWithNoTablesAndTableOneActive) {
    EXPECT_FALSE(FormEngine().TablesCreated);
    EXPECT_EQ(FormEngine().ActiveTable, 1);
    EXPECT_EQ(FormEngine().TableCount, 0);
    EXPECT_EQ(ActiveFieldTable(), nullptr);
}

TEST_F(FieldTableTest, CreateTablesMakesEachTableInItsInitialState) {
    Create_Tables(3);
    EXPECT_TRUE(FormEngine().TablesCreated);
    EXPECT_EQ(FormEngine().TableCount, 3);
    for (int i = 1; i <= 3; ++i) {
        // Tables is indexed from 1. The ASSERT stops the test before a null entry is dereferenced
        // on the next line.
        ASSERT_NE(FormEngine().Tables[i], nullptr);
        ExpectInitialValues(*FormEngine().Tables[i]);
        // FieldCount is already 40 while no field exists yet, so FieldsCreated, not the count,
        // tells whether there are fields.
        EXPECT_EQ(FormEngine().Tables[i]->FieldCount, 40);
        EXPECT_FALSE(FormEngine().Tables[i]->FieldsCreated);
    }
    EXPECT_LT(HeapFree(), DefaultHeapLimit) << "the tables live on the heap";
}

// 11 and 0 lie just outside the accepted range. A refused call also leaves the two tables made
// before it in place.
TEST_F(FieldTableTest, CreateTablesOutsideOneToTenMakesNothing) {
    Create_Tables(2);
    Create_Tables(11);
    EXPECT_EQ(FormEngine().TableCount, 2);
    Create_Tables(0);
    EXPECT_EQ(FormEngine().TableCount, 2);
    EXPECT_TRUE(FormEngine().TablesCreated);
}

TEST_F(FieldTableTest, CreateTablesLeavesTheActiveTable) {
    Create_Tables(3);
    Activate_Table(3);
    // The second call replaces the tables but not the active number, so ActiveFieldTable must now
    // find the new table 3.
    Create_Tables(3);
    EXPECT_EQ(FormEngine().ActiveTable, 3);
    EXPECT_EQ(ActiveFieldTable(), FormEngine().Tables[3]);
}

TEST_F(FieldTableTest, CreateFieldsWithoutTablesMakesTableOne) {
    Create_Fields(9);
    EXPECT_TRUE(FormEngine().TablesCreated);
    EXPECT_EQ(FormEngine().TableCount, 1);
    ExpectInitialValues(Table());
    EXPECT_EQ(Table().FieldCount, 9);
    EXPECT_TRUE(Table().FieldsCreated);
    for (int id = 1; id <= 9; ++id) {
        ASSERT_NE(FieldOf(id), nullptr);
        EXPECT_TRUE(Field(id).Buffer.Empty());
        EXPECT_TRUE(Field(id).Picture.Empty());
        EXPECT_EQ(Field(id).Width, 0);
        EXPECT_FALSE(Field(id).Target.Bound());
    }
    // Ids run from 1 to FieldCount. The test asks FieldOf here because Field would dereference the
    // null.
    EXPECT_EQ(FieldOf(10), nullptr);
    EXPECT_EQ(FieldOf(0), nullptr);
}

TEST_F(FieldTableTest, CreateFieldsAgainGivesFreshFieldsAndReleasesTheOld) {
    PString<20> name("Ann");
    Create_Fields(4);
    Add_Field(1, 2, 2, 2, 2, 5, 5);
    Bind_String_Field(1, name, "@@@@");
    // Measured while four fields are held. Two new fields take less than four, so the free space
    // can rise above this mark only if the old four are released; were they kept, it would fall.
    std::uint32_t freeWithFour = HeapFree();
    Create_Fields(2);
    EXPECT_EQ(Table().FieldCount, 2);
    EXPECT_TRUE(Field(1).Buffer.Empty());
    EXPECT_EQ(Field(1).X, 0);
    EXPECT_FALSE(Field(1).RightSet);
    EXPECT_GT(HeapFree(), freeWithFour) << "the four old fields are given back";
}

TEST_F(FieldTableTest, ColoursAndEscapeRuleActOnTheActiveTableBeforeItsFields) {
    Create_Tables(2);
    Activate_Table(2);
    Set_Field_Colors(1, 2, 3, 4, 5, 6);
    Set_Escape_Exit(true);
    // The reference is read again after Create_Fields below, which therefore has to add the fields
    // to the existing table 2 rather than make a new table.
    const FieldTable& two = *FormEngine().Tables[2];
    EXPECT_EQ(two.ActiveFg, 1);
    EXPECT_EQ(two.ActiveBg, 2);
    EXPECT_EQ(two.InactiveFg, 3);
    EXPECT_EQ(two.InactiveBg, 4);
    EXPECT_EQ(two.MessageFg, 5);
    EXPECT_EQ(two.MessageBg, 6);
    EXPECT_TRUE(two.EscapeExit);
    ExpectInitialValues(*FormEngine().Tables[1]);
    Create_Fields(3);
    EXPECT_EQ(two.ActiveFg, 1);
    EXPECT_TRUE(two.EscapeExit);
}

// Tried both before any table exists and after all are disposed of. The first settings are not
// kept for later either: the table made next still has its initial values.
TEST_F(FieldTableTest, ColoursAndEscapeRuleOnATableThatDoesNotExistDoNothing) {
    Set_Field_Colors(1, 2, 3, 4, 5, 6);
    Set_Escape_Exit(true);
    Create_Tables(1);
    ExpectInitialValues(Table());
    Dispose_Tables();
    Set_Field_Colors(1, 2, 3, 4, 5, 6);
    Set_Escape_Exit(true);
    EXPECT_EQ(ActiveFieldTable(), nullptr);
}

TEST_F(FieldTableTest, AddFieldStoresPlaceAndLinks) {
    Create_Fields(15);
    // The arguments are the id, the links up, down, left and right, then column and row. A link of
    // 0 counts as given, so UpSet is true although UpLink is 0.
    Add_Field(14, 0, 12, 11, 15, 80, 25);
    const InputField& field = Field(14);
    EXPECT_EQ(field.UpLink, 0);
    EXPECT_TRUE(field.UpSet);
    EXPECT_EQ(field.DownLink, 12);
    EXPECT_EQ(field.LeftLink, 11);
    EXPECT_EQ(field.RightLink, 15);
    EXPECT_EQ(field.X, 80);
    EXPECT_EQ(field.Y, 25);
}

TEST_F(FieldTableTest, ALinkAboveFieldCountKeepsTheLinkItHad) {
    Create_Fields(15);
    Add_Field(14, 1, 2, 3, 4, 10, 10);
    // Each link is judged on its own against the 15 fields: 16 is refused for up and left, which
    // keep 1 and 3, while 13 is taken for down and right. The new place is stored all the same.
    Add_Field(14, 16, 13, 16, 13, 50, 13);
    const InputField& field = Field(14);
    EXPECT_EQ(field.UpLink, 1);
    EXPECT_EQ(field.DownLink, 13);
    EXPECT_EQ(field.LeftLink, 3);
    EXPECT_EQ(field.RightLink, 13);
    EXPECT_EQ(field.X, 50);
    EXPECT_EQ(field.Y, 13);

    // Field 15 had no links before, so the three refused ones stay unset and only the right link,
    // 1, is marked as set.
    Add_Field(15, 16, 200, 255, 1, 1, 1);
    EXPECT_FALSE(Field(15).UpSet);
    EXPECT_FALSE(Field(15).DownSet);
    EXPECT_FALSE(Field(15).LeftSet);
    EXPECT_TRUE(Field(15).RightSet);
}

TEST_F(FieldTableTest, ScreenRowsBoundTheRowOfAField) {
    // Starts the PC a second time, in place of the one SetUp started, because the 43 rows have to
    // be known before the field is placed.
    headless::StartSystem(PcConfig{AdapterKind::Vga, 3, 43, true});
    ASSERT_EQ(Screen().ScreenRows, 43);
    Create_Fields(1);
    Add_Field(1, 0, 0, 0, 0, 1, 43);
    EXPECT_EQ(Field(1).Y, 43);
}

// One binding and the state expected after it. CursorPos counts characters of the content from 1,
// while ColumnOffset counts picture columns from 0, literals included.
struct BindCase {
    const char* Picture;
    const char* Content;
    std::uint8_t Width;
    std::uint8_t CursorPos;
    int ColumnOffset;  // CursorColumn - X
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BindCase.
void PrintTo(const BindCase& c, std::ostream* out) {
    *out << "picture \"" << c.Picture << "\" over \"" << c.Content << "\"";
}

// WithParamInterface adds the parameter to a fixture that already derives from Test; TestWithParam
// would bring in a second Test base.
class BindTest : public FormEngineTest, public ::testing::WithParamInterface<BindCase> {};

TEST_P(BindTest, PutsTheCursorBehindTheContent) {
    const BindCase& bind = GetParam();
    PString<50> target(bind.Content);
    Create_Fields(1);
    Add_Field(1, 0, 0, 0, 0, 20, 3);
    Bind_String_Field(1, target, bind.Picture);
    const InputField& field = Field(1);
    EXPECT_EQ(field.Width, bind.Width);
    EXPECT_EQ(field.Buffer.Str(), bind.Content);
    EXPECT_EQ(field.Picture.Str(), bind.Picture);
    EXPECT_EQ(field.CursorPos, bind.CursorPos);
    EXPECT_EQ(field.CursorColumn - field.X, bind.ColumnOffset);
    EXPECT_EQ(target.Str(), bind.Content);
}

// With "12345678" the ninth digit is next; two dashes precede it, so it stands in picture column
// 11, offset 10. Full or overlong content holds the cursor on the last slot: "abc" over "##" gives
// position 2, offset 1. A picture without slots, "--/--", puts it on the last picture character,
// offset 4.
INSTANTIATE_TEST_SUITE_P(Pictures, BindTest,
                         ::testing::Values(BindCase{"###-###-####", "", 10, 1, 0},
                                           BindCase{"###-###-####", "12345678", 10, 9, 10},
                                           BindCase{"###-###-####", "1234567890", 10, 10, 11},
                                           BindCase{"##", "abc", 2, 2, 1},
                                           BindCase{"(###) ###", "12", 6, 3, 3},
                                           BindCase{"(###) ###", "", 6, 1, 1},
                                           BindCase{"@*!#", "a1", 4, 3, 2},
                                           BindCase{"--/--", "", 0, 1, 4}));

TEST_F(FieldTableTest, ABoundStringOfMoreThan80KeepsItsFirst80InTheBuffer) {
    // The uneven split shows which end is cut: the first 80 characters are 60 a and 20 b, the last
    // 80 would be 40 of each.
    PString<100> target(std::string(60, 'a') + std::string(40, 'b'));
    Create_Fields(1);
    Add_Field(1, 0, 0, 0, 0, 1, 1);
    Bind_String_Field(1, target, ShortString(std::string(80, '*')));
    EXPECT_EQ(Field(1).Buffer.Str(), std::string(60, 'a') + std::string(20, 'b'));
    EXPECT_EQ(target.Size(), 100u);
}

// Only #, @, * and ! count; the two dashes of the twelve-character telephone picture do not, which
// leaves 10. The longest picture tried, 255 mask characters, is counted without wrapping.
TEST_F(FieldTableTest, PictureWidthCountsTheFourMaskCharacters) {
    EXPECT_EQ(Picture_Width(""), 0);
    EXPECT_EQ(Picture_Width("###-###-####"), 10);
    EXPECT_EQ(Picture_Width("#@*!"), 4);
    EXPECT_EQ(Picture_Width("$%&?+x"), 0);
    EXPECT_EQ(Picture_Width(ShortString(std::string(255, '!'))), 255);
}

// Positions count from 1. After "123" the fourth mask character stands behind the dash, at 5. When
// no mask character is left the result is one past the picture, 13 for twelve characters, whereas
// a bound field's cursor stops on the last one.
TEST_F(FieldTableTest, SlotPositionIsThePlaceOfTheNextMaskCharacter) {
    EXPECT_EQ(Slot_Position("", "###-###-####"), 1);
    EXPECT_EQ(Slot_Position("123", "###-###-####"), 5);
    EXPECT_EQ(Slot_Position("123456", "###-###-####"), 9);
    EXPECT_EQ(Slot_Position("1234567890", "###-###-####"), 13);
    EXPECT_EQ(Slot_Position("", "(##)"), 2);
    EXPECT_EQ(Slot_Position("", "--"), 3);
    EXPECT_EQ(Slot_Position("", ""), 1);
}

TEST_F(FieldTableTest, DisposeReleasesTablesAndFields) {
    Create_Tables(3);
    Activate_Table(2);
    Create_Fields(40);
    Dispose_Tables();
    EXPECT_EQ(HeapFree(), DefaultHeapLimit);
    EXPECT_EQ(FormEngine().TableCount, 0);
    EXPECT_TRUE(FormEngine().TablesCreated);
    EXPECT_EQ(FormEngine().ActiveTable, 2);
    EXPECT_EQ(ActiveFieldTable(), nullptr);
    EXPECT_EQ(FieldOf(1), nullptr);
    // The active number 2 outlived the disposal, so Create_Fields works on table 2 again once a
    // table of that number exists.
    Create_Tables(2);
    Create_Fields(1);
    EXPECT_EQ(ActiveFieldTable(), FormEngine().Tables[2]);
}

// A table replaced by a later Create_Tables can no longer be reached, so its
// records return to the heap instead of being lost.
TEST_F(FieldTableTest, CreateTablesAgainReleasesTheTablesItReplaces) {
    Create_Tables(2);
    Create_Fields(10);
    Create_Tables(1);
    // Exactly one table may remain on the heap. The equality fails if either old table or any of
    // the ten fields of table 1 is still held.
    EXPECT_EQ(HeapFree(), DefaultHeapLimit - FieldTableSize());
    EXPECT_FALSE(Table().FieldsCreated);
}

TEST_F(FieldTableTest, CursorToEndOfAFieldThatDoesNotExistDoesNothing) {
    // The first call runs with no table at all, the later two with ids just outside the fields 1
    // and 2.
    Cursor_To_End(1);
    Create_Fields(2);
    Cursor_To_End(3);
    Cursor_To_End(0);
    EXPECT_EQ(Field(1).CursorColumn, 0);
}

}  // namespace
}  // namespace forms_test
