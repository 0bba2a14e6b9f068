// Terminals without colours (terminfo gives them none: vt100, xterm-mono)
// and NO_COLOR: the whole program shows its screens in attributes only,
// as the table of terminal/monochrome.h says, and sends no colour code;
// --colors brings the colours back, and a TERM that terminfo does not know
// keeps them.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/screens.h"
#include "pc/pc.h"
#include "terminal/monochrome.h"
#include "tests/e2e/app_run_support.h"

namespace {

using namespace e2e;
using namespace app_run;

constexpr int Columns = 80, Rows = 25;
constexpr int FirstScreenRow = 2;  // the stored screens are drawn from row 2
constexpr char ProgrammerKey = 'P';

// The colour codes of SGR: the eight and their bright forms, foreground and
// background, and the 256/24-bit introducers.
bool IsColourCode(int code) {
    return (code >= 30 && code <= 37) || (code >= 40 && code <= 47) || (code >= 90 && code <= 97) ||
           (code >= 100 && code <= 107) || code == 38 || code == 48;
}

// The first colour code among the SGR sequences of output, as text; empty
// when there is none.
std::string FirstColourCode(const std::string& output) {
    for (std::size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 2)) {
        std::size_t end = output.find_first_not_of("0123456789;:", at + 2);
        if (end == std::string::npos || output[end] != 'm') continue;
        std::string parameters = output.substr(at + 2, end - at - 2);
        std::size_t from = 0;
        while (from <= parameters.size()) {
            std::size_t stop = parameters.find_first_of(";:", from);
            if (stop == std::string::npos) stop = parameters.size();
            std::string number = parameters.substr(from, stop - from);
            if (!number.empty() && IsColourCode(std::stoi(number))) return "ESC[" + parameters + "m";
            from = stop + 1;
        }
    }
    return "";
}

std::vector<std::uint8_t> ScreenInVideoMemory(const CrunchedScreen& screen) {
    StartPc(PcConfig{});
    DrawScreen(screen);
    const std::uint8_t* cells = DisplayedCells();
    return std::vector<std::uint8_t>(cells, cells + Columns * Rows * 2);
}

// Every cell of the stored screen's rows as the table has it: blank or
// not, reverse, bold, underline. One line per cell that differs (the first
// few).
std::string CellsUnlikeTheTable(const TerminalSession& session, const std::vector<std::uint8_t>& memory) {
    std::string problems;
    int count = 0;
    for (int row = FirstScreenRow; row <= Rows; ++row) {
        for (int column = 1; column <= Columns; ++column) {
            std::size_t at = static_cast<std::size_t>(((row - 1) * Columns + column - 1) * 2);
            MonoStyle style = MonoStyleOf(memory[at], memory[at + 1]);
            Cell cell = session.CellAt(column, row);
            bool blankAsWanted = !style.Blank || cell.Text == " ";
            if (blankAsWanted && cell.Reverse == style.Reverse && cell.Bold == style.Bold &&
                cell.Underline == style.Underline && cell.Blink == style.Blink)
                continue;
            if (++count <= 5)
                problems += "column " + std::to_string(column) + ", row " + std::to_string(row) + ": '" + cell.Text +
                            "' reverse " + std::to_string(cell.Reverse) + " bold " + std::to_string(cell.Bold) +
                            " underline " + std::to_string(cell.Underline) + "\n";
        }
    }
    if (count > 5) problems += std::to_string(count) + " cells in all\n";
    return problems;
}

struct MonoCase {
    const char* Name;
    const char* Term;
    const char* NoColor;  // null: unset
};
void PrintTo(const MonoCase& c, std::ostream* out) { *out << c.Name; }

constexpr MonoCase MonoCases[] = {
    {"vt100", "vt100", nullptr},
    {"xterm_mono", "xterm-mono", nullptr},
    {"NoColorUnderXterm256", "xterm-256color", "1"},
};

SessionOptions MonoOptions(const fs::path& folder, const MonoCase& c) {
    SessionOptions options = ProgramIn(folder, c.Term);
    if (c.NoColor) options.Environment.emplace_back("NO_COLOR", c.NoColor);
    return options;
}

class NoColour : public ::testing::TestWithParam<MonoCase> {};

TEST_P(NoColour, TitleMenuAndFormInAttributesWithNoColourCode) {
    ScratchFolder folder;
    AppRun run(MonoOptions(folder.Path(), GetParam()));
    ASSERT_NO_FATAL_FAILURE(run.WaitForTitle());
    ASSERT_TRUE(run.S().WaitForQuiet()) << run.S().Dump();
    EXPECT_EQ(CellsUnlikeTheTable(run.S(), ScreenInVideoMemory(TitleScreen)), "") << "the title";

    ASSERT_TRUE(run.S().Send(" "));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    ASSERT_TRUE(run.S().WaitForQuiet()) << run.S().Dump();
    EXPECT_EQ(CellsUnlikeTheTable(run.S(), ScreenInVideoMemory(MenuScreen)), "") << "the menu";

    ASSERT_NO_FATAL_FAILURE(run.OpenForm(ProgrammerKey));
    ASSERT_TRUE(run.S().WaitForQuiet()) << run.S().Dump();
    // The field being edited, the next field and the label, told apart.
    Cell label = run.S().CellAt(FirstLabelColumn, FirstLabelRow);
    Cell current = run.S().CellAt(FirstFieldColumn, FirstLabelRow);
    EXPECT_FALSE(label.Reverse) << run.S().Dump();
    EXPECT_TRUE(current.Reverse && current.Underline) << run.S().Dump();
    ASSERT_TRUE(run.S().Send("\t"));
    ASSERT_TRUE(run.S().WaitUntil([&] { return run.S().Cursor().Row != FirstLabelRow; })) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet()) << run.S().Dump();
    CursorState next = run.S().Cursor();
    Cell left = run.S().CellAt(FirstFieldColumn, FirstLabelRow);
    Cell entered = run.S().CellAt(next.Column, next.Row);
    EXPECT_TRUE(left.Reverse && !left.Underline) << "the field left: " << run.S().Dump();
    EXPECT_TRUE(entered.Reverse && entered.Underline) << "the field entered: " << run.S().Dump();

    const std::string typed = "Ada";
    ASSERT_TRUE(run.S().Send(typed));
    ASSERT_TRUE(run.S().WaitForCursor(next.Column + static_cast<int>(typed.size()), next.Row)) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet()) << run.S().Dump();
    EXPECT_EQ(run.S().TextAt(next.Column, next.Row, 3), typed) << "the typing shows: " << run.S().Dump();
    Cell typedCell = run.S().CellAt(next.Column, next.Row);
    EXPECT_TRUE(typedCell.Reverse && typedCell.Bold && typedCell.Underline) << run.S().Dump();

    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("ADA"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    run.ExpectNoSanitizerReport();
    EXPECT_EQ(FirstColourCode(run.S().Output()), "") << "a colour code was sent";
}

INSTANTIATE_TEST_SUITE_P(Terminals, NoColour, ::testing::ValuesIn(MonoCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --colors=16 gives a colourless terminal its colours back; a TERM that
// terminfo does not know is taken to have them.
struct ColourBackCase {
    const char* Name;
    const char* Term;
    const char* Argument;  // null: none
};
void PrintTo(const ColourBackCase& c, std::ostream* out) { *out << c.Name; }

constexpr ColourBackCase ColourBackCases[] = {
    {"vt100Forced16", "vt100", "--colors=16"},
    {"xterm_monoForced24", "xterm-mono", "--colors=24"},
    {"UnknownTerm", "appgen-no-such-terminal", nullptr},
};

class ColoursBack : public ::testing::TestWithParam<ColourBackCase> {};

TEST_P(ColoursBack, TheTitleInColour) {
    ScratchFolder folder;
    SessionOptions options = ProgramIn(folder.Path(), GetParam().Term);
    if (GetParam().Argument) options.Arguments = {GetParam().Argument};
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.WaitForTitle());
    ASSERT_TRUE(run.S().WaitForQuiet()) << run.S().Dump();
    EXPECT_NE(FirstColourCode(run.S().Output()), "");
    std::vector<std::uint8_t> memory = ScreenInVideoMemory(TitleScreen);
    std::size_t at = static_cast<std::size_t>(((TitleRow - 1) * Columns + TitleColumn - 1) * 2);
    Cell title = run.S().CellAt(TitleColumn, TitleRow);
    EXPECT_EQ(title.Foreground, memory[at + 1] & ForegroundBits) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(" "));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

INSTANTIATE_TEST_SUITE_P(Terminals, ColoursBack, ::testing::ValuesIn(ColourBackCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
