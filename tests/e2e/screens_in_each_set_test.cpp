// Every requirements screen, cell by cell, as the terminal shows it in each
// character set: the glyph the set has for each byte (DEC's lines where it
// has none of its own), and the colours each cell shows. A full block that
// the terminal can show as a background is a blank in that colour; one it
// cannot shows its glyph or stand-in with the cell's own colours,
// background too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "app/screens.h"
#include "pc/pc.h"
#include "tests/e2e/app_run_support.h"
#include "tests/support/latin1_locale.h"
#include "text/cp437.h"

namespace {

using namespace e2e;
using namespace app_run;

constexpr int Columns = 80, Rows = 25;
constexpr std::uint8_t FullBlock = 0xDB;
constexpr int BlinkBit = 0x80;
constexpr int EightColours = 8;

bool IsBlank(std::uint8_t glyph) { return glyph == 0 || glyph == ' ' || glyph == 0xFF; }

std::vector<std::uint8_t> ScreenInVideoMemory(const CrunchedScreen& screen) {
    StartPc(PcConfig{});
    DrawScreen(screen);
    const std::uint8_t* cells = DisplayedCells();
    return std::vector<std::uint8_t>(cells, cells + Columns * Rows * 2);
}

// DEC's special graphics from 60h on, as a terminal shows them.
char32_t DecGraphic(char letter) {
    static constexpr char32_t Graphics[] = {
        U'◆', U'▒', U'␉', U'␌', U'␍', U'␊', U'°', U'±', U'␤', U'␋', U'┘', U'┐', U'┌', U'└', U'┼', U'⎺',
        U'⎻', U'─', U'⎼', U'⎽', U'├', U'┤', U'┴', U'┬', U'│', U'≤', U'≥', U'π', U'≠', U'£', U'·'};
    if (letter < '`' || letter > '~') return static_cast<unsigned char>(letter);
    return Graphics[letter - '`'];
}

// The text a terminal of the set shows for a byte's glyph.
std::string ShownText(std::uint8_t glyph, Charset set) {
    if (IsBlank(glyph)) return " ";
    std::string sent, text;
    AppendGlyph(sent, glyph, set);
    if (GlyphIsLineDrawing(glyph, set)) {
        AppendUtf8(text, DecGraphic(sent[0]));
        return text;
    }
    switch (set) {
    case Charset::Utf8: return sent;
    case Charset::Cp437: AppendUtf8(text, Cp437ToUnicode(glyph)); return text;
    case Charset::Latin1:
        for (char byte : sent) AppendUtf8(text, static_cast<unsigned char>(byte));
        return text;
    case Charset::Ascii: return sent;
    }
    return sent;
}

// What one PC cell must look like on the terminal.
void ExpectCellShows(const Cell& cell, std::uint8_t glyph, std::uint8_t attribute, Charset set, bool allBackgrounds,
                     const std::string& where) {
    int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
    bool steadyBlock = glyph == FullBlock && (attribute & BlinkBit) == 0;
    if (steadyBlock && (foreground < EightColours || allBackgrounds)) {
        EXPECT_EQ(cell.Text, " ") << where << ": a full block the terminal can show as a background";
        EXPECT_EQ(cell.Background, foreground) << where << ": the full block's colour";
        return;
    }
    EXPECT_EQ(cell.Text, ShownText(glyph, set)) << where;
    if (IsBlank(glyph)) {
        EXPECT_EQ(cell.Background, background) << where << ": the blank's background";
        return;
    }
    EXPECT_EQ(cell.Foreground, foreground) << where << ": foreground";
    // Every glyph shows the background around it, a full block's in the
    // gaps that terminals leave at its edges.
    EXPECT_EQ(cell.Background, background) << where << ": background";
}

void ExpectScreenShows(TerminalSession& s, const std::vector<std::uint8_t>& cells, Charset set, bool allBackgrounds,
                       int fromRow = 1, int toRow = Rows) {
    for (int row = fromRow; row <= toRow; ++row) {
        for (int column = 1; column <= Columns; ++column) {
            std::size_t at = static_cast<std::size_t>(((row - 1) * Columns + column - 1) * 2);
            std::string where = "column " + std::to_string(column) + ", row " + std::to_string(row);
            ASSERT_NO_FATAL_FAILURE(ExpectCellShows(s.CellAt(column, row), cells[at], cells[at + 1], set, allBackgrounds, where));
            if (::testing::Test::HasFailure()) FAIL() << s.Dump();
        }
    }
}

// --- The sets -----------------------------------------------------------------

constexpr const char* Latin1Locale = Latin1LocaleFolder::Name;

struct SetCase {
    const char* Name;
    const char* Locale;  // Latin1Locale: the test's own Latin-1 locale
    std::vector<std::string> Arguments;
    Charset Set;
    SessionOptions::Encoding Encoding;
    // All sixteen colours are backgrounds: in 24-bit colour, and on a
    // terminal of 256 colours, as xterm-256color is.
    bool AllBackgrounds;
    const char* Term = "xterm-256color";
};

void PrintTo(const SetCase& c, std::ostream* out) { *out << c.Name; }

struct Requirements {
    char MenuKey;
    const CrunchedScreen* Screen;
};
const Requirements AllRequirements[] = {{'a', &AnsiInfoScreen},
                                        {'p', &ProgrammerInfoScreen},
                                        {'c', &CourierInfoScreen},
                                        {'d', &DistSiteInfoScreen},
                                        {'v', &VgaInfoScreen}};

class ScreensInEachSet : public ::testing::TestWithParam<SetCase> {
protected:
    static void SetUpTestSuite() { Locale = new Latin1LocaleFolder; }
    static void TearDownTestSuite() {
        delete Locale;
        Locale = nullptr;
    }
    SessionOptions Options(const ScratchFolder& folder) {
        const SetCase& c = GetParam();
        SessionOptions options = ProgramIn(folder.Path(), c.Term);
        options.Environment.emplace_back("LC_ALL", c.Locale);
        if (std::string(c.Locale) == Latin1Locale) options.Environment.emplace_back("LOCPATH", Locale->Folder());
        options.Arguments = c.Arguments;
        options.OutputEncoding = c.Encoding;
        return options;
    }

    static inline Latin1LocaleFolder* Locale = nullptr;
};

// Each requirements screen comes after the menu, whose frame ended in
// ASCII: its lines must still be switched into DEC's set.
TEST_P(ScreensInEachSet, EveryRequirementsScreenCellByCell) {
    ASSERT_TRUE(Locale->Made()) << Latin1LocaleFolder::Missing;
    for (const Requirements& requirements : AllRequirements) {
        SCOPED_TRACE(std::string("requirements of ") + requirements.MenuKey);
        ScratchFolder folder;
        AppRun run(Options(folder));
        ASSERT_NO_FATAL_FAILURE(run.ToMenu());
        ASSERT_TRUE(run.S().Send(std::string(1, requirements.MenuKey)));
        ASSERT_TRUE(run.S().WaitUntil([&] { return run.S().RowText(1).empty(); })) << run.S().Dump();
        ASSERT_TRUE(run.S().WaitForQuiet()) << run.S().Dump();
        ASSERT_NO_FATAL_FAILURE(ExpectScreenShows(run.S(), ScreenInVideoMemory(*requirements.Screen), GetParam().Set,
                                                  GetParam().AllBackgrounds));
        run.ExpectNoSanitizerReport();
    }
}

// After N to the erase-all question the question's row is the screen's
// own again, every cell in its own colours.
TEST_P(ScreensInEachSet, TheEraseQuestionLeavesItsRowAsItWas) {
    ASSERT_TRUE(Locale->Made()) << Latin1LocaleFolder::Missing;
    ScratchFolder folder;
    AppRun run(Options(folder));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('p'));
    ASSERT_TRUE(run.S().Send(keys::Alt('e')));
    ASSERT_TRUE(run.S().WaitForText(EraseColumn, EraseRow, EraseQuestion)) << run.S().Dump();
    ASSERT_TRUE(run.S().Send("n"));
    ASSERT_TRUE(run.S().WaitUntil([&] { return !run.S().ScreenContains(EraseQuestion); })) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet()) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(ExpectScreenShows(run.S(), ScreenInVideoMemory(ProgrammerFormScreen), GetParam().Set,
                                              GetParam().AllBackgrounds, EraseRow, EraseRow));
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ScreensInEachSet,
    ::testing::Values(SetCase{"CLocale", "C", {}, Charset::Ascii, SessionOptions::Encoding::Utf8, true},
                      SetCase{"AsciiOption", "C.UTF-8", {"--charset=ascii"}, Charset::Ascii,
                              SessionOptions::Encoding::Utf8, true},
                      SetCase{"Latin1", Latin1Locale, {}, Charset::Latin1, SessionOptions::Encoding::Latin1, true},
                      SetCase{"Utf8", "C.UTF-8", {}, Charset::Utf8, SessionOptions::Encoding::Utf8, true},
                      // xterm's terminfo gives it eight colours: the bright blocks keep their glyphs.
                      SetCase{"CLocaleInEightBackgrounds", "C", {}, Charset::Ascii, SessionOptions::Encoding::Utf8,
                              false, "xterm"},
                      SetCase{"Latin1InEightBackgrounds", Latin1Locale, {}, Charset::Latin1,
                              SessionOptions::Encoding::Latin1, false, "xterm"},
                      SetCase{"Utf8InEightBackgrounds", "C.UTF-8", {}, Charset::Utf8, SessionOptions::Encoding::Utf8,
                              false, "xterm"},
                      SetCase{"Utf8In24Bit", "C.UTF-8", {"--colors=24"}, Charset::Utf8,
                              SessionOptions::Encoding::Utf8, true},
                      SetCase{"AsciiIn24Bit", "C", {"--colors=24"}, Charset::Ascii, SessionOptions::Encoding::Utf8,
                              true}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return info.param.Name; });

}  // namespace
