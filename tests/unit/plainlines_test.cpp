// The plain mode's lines cut from the bytes as they come: line ends of
// either kind, lines cut between reads, and a line too long for any answer
// refused as soon as it is, its rest dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/plainlines.h"

namespace {

// Every line of the chunks, as the plain mode takes them, "<too long>" for
// a refused one.
std::vector<std::string> LinesOf(const std::vector<std::string>& chunks) {
    PlainLines lines;
    std::vector<std::string> taken;
    auto note = [&](const PlainLine& line) { taken.push_back(line.TooLong ? "<too long>" : line.Text); };
    for (const std::string& chunk : chunks) {
        lines.Append(chunk);
        while (std::optional<PlainLine> line = lines.Take()) note(*line);
    }
    while (std::optional<PlainLine> line = lines.TakeLast()) note(*line);
    return taken;
}

using Lines = std::vector<std::string>;

TEST(PlainLines, CutAtEachLineEnd) {
    EXPECT_EQ(LinesOf({"P\nZed\n\nABC\n"}), (Lines{"P", "Zed", "", "ABC"}));
    EXPECT_EQ(LinesOf({"P\r\nZed\r\n\r\n"}), (Lines{"P", "Zed", ""})) << "a script with CR LF line ends";
    EXPECT_EQ(LinesOf({"Z", "e", "d\nA", "BC"}), (Lines{"Zed", "ABC"})) << "cut between reads; the last without its end";
    EXPECT_EQ(LinesOf({"a\rb\n"}), (Lines{"a\rb"})) << "a CR inside the line is the line's";
    EXPECT_EQ(LinesOf({""}), (Lines{}));
}

TEST(PlainLines, ALineAsLongAsTheLimitIsALine) {
    std::string longest(PlainLineLimit, 'x');
    EXPECT_EQ(LinesOf({longest + "\n"}), (Lines{longest}));
    EXPECT_EQ(LinesOf({longest + "x\nnext\n"}), (Lines{"<too long>", "next"}));
}

TEST(PlainLines, ALineTooLongIsRefusedBeforeItsEndAndItsRestDropped) {
    PlainLines lines;
    lines.Append(std::string(PlainLineLimit, 'x'));
    EXPECT_FALSE(lines.Take().has_value()) << "not yet longer than the limit";
    lines.Append("x");
    std::optional<PlainLine> line = lines.Take();
    ASSERT_TRUE(line.has_value()) << "refused once it is too long, before its line end";
    EXPECT_TRUE(line->TooLong);
    for (int i = 0; i < 100; ++i) {
        lines.Append(std::string(PlainLineLimit, 'y'));
        ASSERT_FALSE(lines.Take().has_value()) << "the rest of the refused line is no line";
    }
    lines.Append("yyy\nnext\nlast");
    line = lines.Take();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->Text, "next");
    EXPECT_FALSE(lines.Take().has_value());
    line = lines.TakeLast();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->Text, "last");
    EXPECT_FALSE(lines.TakeLast().has_value());
}

TEST(PlainLines, AnInputEndingInsideARefusedLineHasNoMoreLines) {
    EXPECT_EQ(LinesOf({std::string(PlainLineLimit + 10, 'x')}), (Lines{"<too long>"}));
}

}  // namespace
