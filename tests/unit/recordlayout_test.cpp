// The record layout against what it describes: each position's labels as
// they stand on its form screen beside their fields, the export keys made
// from the field names, and a record written through the layout read back
// through the struct.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "record/layout.h"
#include "app/positions.h"
#include "app/screens.h"
#include "headless_pc_support.h"

namespace {

using headless::TextAt;

// A whole text on the screen: followed by two blanks, not by more words of
// a longer one.
bool StandsAt(const std::string& text, int x, int y) {
    return TextAt(x, y, static_cast<int>(text.size()) + 2) == text + "  ";
}

// A label stands left of its field on the field's row with only blanks
// between them, or on the row above from the field's own column ("below"
// in the designer's words).
bool LabelStandsBy(const FormFieldLayout& field) {
    std::string label = field.Label;
    if (StandsAt(label, field.X, field.Y - 1)) return true;
    std::string row = TextAt(1, field.Y, field.X - 1);
    std::size_t end = row.find_last_not_of(' ');
    return end != std::string::npos && end + 1 >= label.size() &&
           row.compare(end + 1 - label.size(), label.size(), label) == 0;
}

class RecordLayoutScreens : public ::testing::Test {
  protected:
    void SetUp() override { headless::StartSystem(); }
};

TEST_F(RecordLayoutScreens, EveryLabelStandsBesideItsFieldOnTheFormScreen) {
    for (const Position& row : Positions) {
        const PositionLayout& position = row.Layout;
        SCOPED_TRACE(position.Name);
        DrawScreen(row.FormScreen);
        for (const FormFieldLayout& field : position.Fields) {
            if (field.Label == nullptr) continue;
            EXPECT_TRUE(LabelStandsBy(field)) << field.Label << " at " << int{field.X} << "," << int{field.Y};
        }
    }
}

TEST_F(RecordLayoutScreens, DescriptionHeadingStandsAboveTheFiveLines) {
    for (const Position& row : Positions) {
        const PositionLayout& position = row.Layout;
        SCOPED_TRACE(position.Name);
        DrawScreen(row.FormScreen);
        const FormFieldLayout* first = FormFieldOf(position, RecordField::Description1);
        if (first == nullptr) {
            EXPECT_STREQ(position.DescriptionHeading[0], "");
            continue;
        }
        for (int line = 0; line < 3; ++line) {
            std::string heading = position.DescriptionHeading[line];
            EXPECT_TRUE(StandsAt(heading, first->X, first->Y - 3 + line)) << heading;
        }
    }
}

// "YearsActive" gives "years_active"; the description lines share one key.
std::string SnakeCase(const std::string& name) {
    std::string key;
    for (char ch : name) {
        if (std::isupper(static_cast<unsigned char>(ch)) && !key.empty()) key += '_';
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return key;
}

TEST(RecordLayout, ExportKeysAreTheFieldNamesAndUnique) {
    std::set<std::string> keys;
    for (const RecordFieldLayout& field : RecordLayout) {
        if (field.Line != 0) {
            EXPECT_STREQ(field.Key, "descriptions");
            continue;
        }
        EXPECT_EQ(field.Key, SnakeCase(field.Name));
        EXPECT_TRUE(keys.insert(field.Key).second) << field.Key;
    }
}

TEST(RecordLayout, EveryPositionNamesItsOwnStemAndCode) {
    std::set<std::string> stems;
    for (const PositionLayout& position : PositionLayouts) {
        EXPECT_EQ(PositionOfCode(position.Code), &position);
        EXPECT_EQ(std::string(position.Stem).size(), 8u);
        EXPECT_EQ(std::string(position.Stem).substr(0, 4), "ORZA");
        EXPECT_TRUE(stems.insert(position.Stem).second);
    }
    for (int code : {0, 5, 7, 255}) EXPECT_EQ(PositionOfCode(static_cast<std::uint8_t>(code)), nullptr);
}

// A string written through the layout is the struct's own member.
TEST(RecordLayout, FieldRefWritesTheStructsMember) {
    ApplicationRecord record{};
    FieldRef(record, LayoutOf(RecordField::BbsName)).Assign("Dark Side");
    FieldRef(record, LayoutOf(RecordField::Description4)).Assign("line four");
    EXPECT_EQ(record.BbsName.Text(), "Dark Side");
    EXPECT_EQ(record.Description[3].Text(), "line four");
    EXPECT_TRUE(record.NetsOnline.Empty());
    EXPECT_TRUE(record.Description[4].Empty());
}

}  // namespace
