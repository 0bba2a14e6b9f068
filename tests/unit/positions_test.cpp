// The five position forms: every field at its place with its picture, its
// links and its record string, walked with the real keys of a running form.
#include "app/positions.h"

#include <stdexcept>

#include "application_test_support.h"
#include "forms/loop.h"
#include "tests/support/position_layouts.h"

namespace {

using namespace position_layouts;

// Checks each form that Forms() lists against the expected layouts in position_layouts, first as a
// defined table of fields and then as a running form. Key presses are queued before the form runs,
// because Run_Form consumes them until F10 ends it. What was typed is then read back from the
// shared Application record, the screen and the cursor. The expected links serve twice, compared
// directly and walked with real keys. This lookup throws for an ID that is not in the layout, so a
// bad link fails the test at once.
const Field& FieldWithId(const Form& form, int id) {
    for (const Field& f : form.fields)
        if (f.id == id) return f;
    throw std::out_of_range("no such field");
}

// The field IDs met from field 1 by one key after another, back to field 1.
std::vector<int> Walk(const Form& form, int Field::*link) {
    std::vector<int> order{1};
    // The link is a pointer to a member, so one loop serves the up, down and right links. Coming
    // back to field 1 is its only way out, so the layout's links must form a ring through it.
    for (int id = FieldWithId(form, 1).*link; id != 1; id = FieldWithId(form, id).*link) order.push_back(id);
    return order;
}

// A character that every picture takes: a digit, one for each step.
std::string Mark(std::size_t step) { return std::string(1, static_cast<char>('0' + step % 10)); }

// What the running program's record holds in one of its strings.
std::string RecordString(RecordField field) { return FieldText(Application, field); }

class PositionFormTest : public ApplicationTest, public ::testing::WithParamInterface<Form> {
protected:
    // Runs the defined form over the keys pushed so far, ended with F10.
    void RunToFinish() {
        // F10 has to be the last key queued, so tests push their typing before calling this.
        Press(keys::F(10));
        Run_Form(1);
    }
};

TEST_P(PositionFormTest, DefinitionPlacesLinksAndBindsEveryField) {
    const Form& form = GetParam();
    DefineFormOf(form);
    EXPECT_EQ(Application.PositionCode, form.positionCode);
    FieldTable* table = ActiveFieldTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(FormEngine().ActiveTable, 1);
    EXPECT_EQ(table->FieldCount, form.fieldCount);
    EXPECT_TRUE(table->EscapeExit);
    EXPECT_EQ(table->ActiveFg, 11);
    EXPECT_EQ(table->ActiveBg, 1);
    EXPECT_EQ(table->InactiveFg, 0);
    EXPECT_EQ(table->InactiveBg, 1);
    EXPECT_EQ(table->MessageFg, 14) << "the erase-all question readable: yellow";
    EXPECT_EQ(table->MessageBg, 4) << "on red";
    for (const Field& f : form.fields) {
        SCOPED_TRACE("field " + std::to_string(f.id));
        const InputField* field = FieldOf(static_cast<std::uint8_t>(f.id));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->X, f.x);
        EXPECT_EQ(field->Y, f.y);
        EXPECT_EQ(field->UpLink, f.up);
        EXPECT_EQ(field->DownLink, f.down);
        EXPECT_EQ(field->LeftLink, f.left);
        EXPECT_EQ(field->RightLink, f.right);
        EXPECT_EQ(field->Picture, f.picture);
        // The expected target is looked up in the running Application record, so the field must be
        // bound to that record's own string.
        StringRef target = FieldRef(Application, LayoutOf(f.target));
        EXPECT_EQ(field->Target.Length, target.Length);
        EXPECT_EQ(field->Target.Chars, target.Chars);
        EXPECT_EQ(field->Target.MaxLength, f.target < DescriptionLine(1) ? 50 : 30);
    }
    // These IDs exist in the table but have no picture and no target, and no placed field may lead
    // up or down to them, or the user would be stuck in a field that cannot be seen.
    for (int id : form.unplaced) {
        SCOPED_TRACE("unplaced field " + std::to_string(id));
        const InputField* field = FieldOf(static_cast<std::uint8_t>(id));
        ASSERT_NE(field, nullptr) << "made all the same";
        EXPECT_TRUE(field->Picture.Empty());
        EXPECT_FALSE(field->Target.Bound());
        for (const Field& f : form.fields) {
            EXPECT_NE(f.up, id);
            EXPECT_NE(f.down, id);
        }
    }
    // Placed and unplaced fields together must account for every field in the table.
    EXPECT_EQ(form.fields.size() + form.unplaced.size(), static_cast<std::size_t>(form.fieldCount));
}

TEST_P(PositionFormTest, FieldsStandAtTheirPlacesAndWidths) {
    const Form& form = GetParam();
    DefineFormOf(form);
    RunToFinish();
    for (const Field& f : form.fields) {
        SCOPED_TRACE("field " + std::to_string(f.id));
        int width = static_cast<int>(f.picture.size());
        // The attribute is background times 16 plus foreground: 1 * 16 + 11 is 0x1B. Field 1 is
        // still the active one because F10 was the only key pressed.
        std::uint8_t colour = f.id == 1 ? 0x1B : 0x10;  // being edited: light cyan on blue; else black on blue
        for (int x = f.x; x < f.x + width; ++x) EXPECT_EQ(AttrAt(x, f.y), colour) << "column " << x;
        // The cells on either side must keep the plain screen colour, which catches a field that
        // is shifted or too wide.
        EXPECT_EQ(AttrAt(f.x - 1, f.y), 0x07) << "the field starts at its column";
        EXPECT_EQ(AttrAt(f.x + width, f.y), 0x07) << "and is as wide as its picture";
        // An empty phone field already shows the dashes of its picture; the others show only
        // blanks.
        std::string shown = f.picture == Phone ? "   -   -    " : std::string(f.picture.size(), ' ');
        EXPECT_EQ(ScreenText(f.x, f.y, width), shown);
    }
    EXPECT_EQ(Cursor().Column, 13);
    EXPECT_EQ(Cursor().Row, 6);
}

// Each step types its mark into the field reached, then moves on with key.
void CheckRing(const Form& form, std::string_view key, int Field::*link) {
    std::vector<int> order = Walk(form, link);
    // One key press per field in the ring ends in field 1 again. With a ring of 1, 2, 3 the marks
    // are 0, 1 and 2, and the x typed afterwards makes field 1 read "0x".
    for (std::size_t step = 0; step < order.size(); ++step) {
        Type(Mark(step));
        Press(key);
    }
    Type("x");  // back in field 1
    Press(keys::F(10));
    DefineFormOf(form);
    Run_Form(1);
    EXPECT_EQ(ActiveFieldTable()->CurrentField, 1);
    for (std::size_t step = 0; step < order.size(); ++step) {
        const Field& f = FieldWithId(form, order[step]);
        // A skipped or repeated field moves every later mark to the wrong place, so comparing the
        // fields one by one proves the order.
        std::string expected = step == 0 ? Mark(step) + "x" : Mark(step);
        EXPECT_EQ(RecordString(f.target), expected) << "field " << f.id << ", step " << step;
    }
}

TEST_P(PositionFormTest, TabGoesRoundTheRingInIdOrder) { CheckRing(GetParam(), keys::Tab, &Field::right); }
// Enter is checked against the same right links as Tab.
TEST_P(PositionFormTest, EnterActsAsTab) { CheckRing(GetParam(), keys::Enter, &Field::right); }
TEST_P(PositionFormTest, DownGoesRoundTheRingInIdOrder) { CheckRing(GetParam(), keys::Down, &Field::down); }
TEST_P(PositionFormTest, UpGoesRoundTheRingBackwards) { CheckRing(GetParam(), keys::Up, &Field::up); }

TEST_P(PositionFormTest, ShiftTabFromCityStateLandsOnAgeAndUpOnPhone) {
    const Form& form = GetParam();
    // Four Tabs lead from field 1 to CITY,STATE. Shift-Tab there goes to AGE and passes over PHONE
    // NUMBER, although Tab visits it on the way.
    for (int i = 0; i < 4; ++i) Press(keys::Tab);
    Press(keys::ShiftTab);
    Type("4");  // AGE:
    // AGE to PHONE NUMBER to CITY,STATE; from there Up, unlike Shift-Tab, stops at PHONE NUMBER.
    for (int i = 0; i < 2; ++i) Press(keys::Tab);
    Press(keys::Up);
    Type("5");  // PHONE NUMBER:
    // Four steps back from PHONE NUMBER: AGE, field 2, field 1, then round to the last field.
    Press(keys::ShiftTab);
    Press(keys::ShiftTab);
    Press(keys::ShiftTab);
    Press(keys::ShiftTab);
    Type("L");  // the last field, from HANDLE:
    DefineFormOf(form);
    RunToFinish();
    EXPECT_EQ(RecordString(Age), "4");
    EXPECT_EQ(RecordString(PhoneNumber), "5");
    // Stays empty only if both keys really left the field before the digits were typed.
    EXPECT_EQ(RecordString(CityState), "");
    EXPECT_EQ(RecordString(form.fields.back().target), "L");
}

TEST_P(PositionFormTest, PhoneShowsItsDashesAndStoresTheDigits) {
    const Form& form = GetParam();
    for (int i = 0; i < 3; ++i) Press(keys::Tab);
    Type("5551234567");
    Press(keys::Tab);
    Type("0123456789");  // "CITY,STATE:" takes digits too
    DefineFormOf(form);
    RunToFinish();
    // Twelve columns are shown but ten characters stored: the dashes belong to the picture, not to
    // the record.
    EXPECT_EQ(ScreenText(19, 9, 12), "555-123-4567");
    EXPECT_EQ(RecordString(PhoneNumber), "5551234567");
    EXPECT_EQ(RecordString(CityState), "0123456789");
}

TEST_P(PositionFormTest, TypingIsCutToThePictureAndPlacesNoMoreThanItTakes) {
    const Form& form = GetParam();
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";  // 36: more than any field takes
    for (const Field& f : form.fields) {
        // A picture with '#' takes digits only, so letters would leave it empty. Surplus
        // characters must be dropped without moving on, or the Tabs that follow would be one field
        // ahead.
        Type(f.picture.find('#') != std::string::npos ? std::string(12, '7') : letters);
        Press(keys::Tab);
    }
    DefineFormOf(form);
    RunToFinish();
    for (const Field& f : form.fields) {
        std::size_t room = 0;
        // Only these three picture characters take a typed character; others, such as the phone's
        // dashes, add width but no room, so 12 columns give 10.
        for (char ch : f.picture) room += ch == '#' || ch == '*' || ch == '!';
        std::string stored = RecordString(f.target);
        EXPECT_EQ(stored.size(), room) << "field " << f.id;
        if (f.picture == "!") {
            EXPECT_EQ(stored, "A") << "upper-cased, field " << f.id;
        }
    }
}

// Each form's name becomes the suffix of its test names, so it must be unique and made of
// characters that GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(Positions, PositionFormTest, ::testing::ValuesIn(Forms()),
                         [](const ::testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });

using AnsiFormTest = ApplicationTest;

TEST_F(AnsiFormTest, TabFromMultiPagePassesOverTheUnplacedFields) {
    // Eight Tabs from field 1 reach the ninth stop, and the next Tab must go straight to a visible
    // field although unplaced IDs lie between.
    for (int i = 0; i < 8; ++i) Press(keys::Tab);  // to "CAN YOU DO MULTI-PAGE ANSIS:"
    Type("y");
    Press(keys::Tab);
    Type("Tools");  // "PROGRAMS USED:" on row 17
    Press(keys::Tab);
    Type("First line");  // the description's first line, row 9
    Press(keys::F(10));
    DefinePositionForm(AnsiArtistCode);
    Run_Form(1);
    // Typed as a small y: this field's picture turns it into a capital.
    EXPECT_EQ(Application.CanMultiPage, "Y");
    EXPECT_EQ(Application.ToolsUsed, "Tools");
    EXPECT_EQ(Application.Description[0], "First line");
    EXPECT_EQ(ScreenText(5, 17, 5), "Tools");
    EXPECT_EQ(ScreenText(50, 9, 10), "First line");
    EXPECT_EQ(Cursor().Row, 9);
    // The ten characters typed from column 50 leave the cursor at 50 + 10.
    EXPECT_EQ(Cursor().Column, 60);
}

}  // namespace
