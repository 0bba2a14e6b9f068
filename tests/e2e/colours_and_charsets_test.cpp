// The whole program under each way a terminal takes colours and characters:
// the PC's exact 24-bit colours read back from the emulator, the sixteen of
// the terminal's palette where it cannot take them, the screen in code page
// 437, in ASCII with DEC's line drawing, in Latin-1, typed Latin-1 read, and
// no terminal to draw on at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "app/screens.h"
#include "text/cp437.h"
#include "text/palette.h"
#include "pc/pc.h"
#include "tests/e2e/app_run_support.h"
#include "tests/support/csi.h"
#include "tests/support/latin1_locale.h"

namespace {

using namespace e2e;
using namespace app_run;

constexpr int Columns = 80, Rows = 25;
constexpr std::uint8_t FullBlock = 0xDB;
constexpr int Blue = 1, LightCyan = 11;

bool IsBlank(std::uint8_t glyph) { return glyph == 0 || glyph == ' ' || glyph == 0xFF; }
// A steady full block goes as a blank in its colour where the terminal has
// that background: the eight, or all sixteen in 24-bit colour and on a
// terminal of 256 colours. (The title has no blinking cell.)
bool BlockAsBackground(std::uint8_t glyph, int foreground, int backgrounds) {
    return glyph == FullBlock && foreground < backgrounds;
}

// The title screen as the PC holds it in video memory.
std::vector<std::uint8_t> TitleInVideoMemory() {
    StartPc(PcConfig{});
    DrawScreen(TitleScreen);
    const std::uint8_t* cells = DisplayedCells();
    return std::vector<std::uint8_t>(cells, cells + Columns * Rows * 2);
}

std::uint8_t GlyphAt(const std::vector<std::uint8_t>& cells, int column, int row) {
    return cells[((row - 1) * Columns + column - 1) * 2];
}
std::uint8_t AttributeAt(const std::vector<std::uint8_t>& cells, int column, int row) {
    return cells[((row - 1) * Columns + column - 1) * 2 + 1];
}

std::string Where(int column, int row) { return "column " + std::to_string(column) + ", row " + std::to_string(row); }

// Whether any colour went as a 24-bit value (the start-up's probe of
// whether the terminal keeps one, 1;2;3, aside).
bool SentDirectColour(const std::string& output) {
    for (const char* introducer : {"38;2;", "48;2;"}) {
        for (std::size_t at = output.find(introducer); at != std::string::npos; at = output.find(introducer, at + 1))
            if (output.compare(at, 11, "38;2;1;2;3m") != 0) return true;
    }
    return false;
}

bool SameRgb(const VgaColour& a, const VgaColour& b) {
    return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

std::string RgbText(const VgaColour& rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb.Red, rgb.Green, rgb.Blue);
    return text;
}

// --- Colours ----------------------------------------------------------------

struct ColourMode {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Environment;
    std::vector<std::string> Arguments;
    bool TrueColour;
    // The terminal tells back a 24-bit colour as itself when asked.
    bool KeepsDirectColour = false;
    // The colours it has as backgrounds.
    int Backgrounds = 16;
};

void PrintTo(const ColourMode& mode, std::ostream* out) { *out << mode.Name; }

class Colours : public ::testing::TestWithParam<ColourMode> {
protected:
    SessionOptions Options() {
        SessionOptions options = ProgramIn(folder_.Path());
        for (const auto& variable : GetParam().Environment) options.Environment.push_back(variable);
        options.Arguments = GetParam().Arguments;
        options.KeepsDirectColour = GetParam().KeepsDirectColour;
        return options;
    }
    // A colour that shows, as the mode sends it: the VGA value itself, or
    // the terminal's own colour of that number.
    void ExpectColour(bool direct, const VgaColour& rgb, int number, int pcColour, const std::string& where) {
        if (GetParam().TrueColour) {
            ASSERT_TRUE(direct) << where << ": not sent as 24-bit colour";
            EXPECT_TRUE(SameRgb(rgb, VgaPalette[pcColour]))
                << where << ": " << RgbText(rgb) << ", not the PC's " << RgbText(VgaPalette[pcColour]);
        } else {
            ASSERT_FALSE(direct) << where << ": sent as 24-bit colour";
            EXPECT_EQ(number, pcColour) << where;
        }
    }
    // Every colour that a cell shows: a blank shows only its background, a
    // full block only its foreground, as a blank of that background where
    // the mode has it.
    void ExpectCellColours(const Cell& cell, std::uint8_t glyph, int foreground, int background,
                           const std::string& where) {
        if (BlockAsBackground(glyph, foreground, GetParam().Backgrounds)) {
            ASSERT_EQ(cell.Text, " ") << where;
            ExpectColour(cell.DirectBackground, cell.BackgroundRgb, cell.Background, foreground, where + " block");
            return;
        }
        if (!IsBlank(glyph))
            ExpectColour(cell.DirectForeground, cell.ForegroundRgb, cell.Foreground, foreground, where + " foreground");
        if (glyph != FullBlock)
            ExpectColour(cell.DirectBackground, cell.BackgroundRgb, cell.Background, background, where + " background");
    }

    ScratchFolder folder_;
};

TEST_P(Colours, EveryColourOfTheTitleAndOfAFormIsThePcs) {
    AppRun run(Options());
    TerminalSession& s = run.S();
    ASSERT_NO_FATAL_FAILURE(run.WaitForTitle());
    ASSERT_TRUE(s.WaitForQuiet()) << s.Dump();
    std::vector<std::uint8_t> title = TitleInVideoMemory();
    for (int row = 1; row <= Rows; ++row) {
        for (int column = 1; column <= Columns; ++column) {
            std::uint8_t attribute = AttributeAt(title, column, row);
            ASSERT_NO_FATAL_FAILURE(ExpectCellColours(s.CellAt(column, row), GlyphAt(title, column, row),
                                                      attribute & 0x0F, (attribute >> 4) & 0x07, Where(column, row)));
        }
    }

    // The form: every colour on the screen is one of the sixteen, sent as
    // the mode sends colours; the typed text light cyan on blue.
    ASSERT_TRUE(s.Send(" "));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('p'));
    ASSERT_TRUE(s.Send("Hue"));
    ASSERT_TRUE(s.WaitForText(FirstFieldColumn, FirstLabelRow, "Hue")) << s.Dump();
    Cell typed = s.CellAt(FirstFieldColumn, FirstLabelRow);
    ExpectCellColours(typed, 'H', LightCyan, Blue, "the typed text");
    for (int row = 1; row <= Rows; ++row) {
        for (int column = 1; column <= Columns; ++column) {
            Cell cell = s.CellAt(column, row);
            if (cell.Text != " " && !cell.DefaultForeground) {
                ASSERT_NE(cell.Foreground, NotAPcColour) << Where(column, row) << "\n" << s.Dump();
                EXPECT_EQ(cell.DirectForeground, GetParam().TrueColour) << Where(column, row);
            }
            if (!cell.DefaultBackground) {
                ASSERT_NE(cell.Background, NotAPcColour) << Where(column, row) << "\n" << s.Dump();
                EXPECT_EQ(cell.DirectBackground, GetParam().TrueColour) << Where(column, row);
            }
        }
    }
    EXPECT_EQ(SentDirectColour(s.Output()), GetParam().TrueColour);
    run.ExpectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Colours,
    ::testing::Values(ColourMode{"Truecolor", {{"COLORTERM", "truecolor"}}, {}, true},
                      ColourMode{"TwentyFourBit", {{"COLORTERM", "24bit"}}, {}, true},
                      ColourMode{"Sixteen", {}, {}, false},
                      // terminfo gives xterm eight colours: the bright ones are no backgrounds.
                      ColourMode{"EightBackgrounds", {{"TERM", "xterm"}}, {}, false, false, 8},
                      // Without COLORTERM, the terminal's own answer decides.
                      ColourMode{"AnsweredByTheTerminal", {}, {}, true, true},
                      ColourMode{"SixteenForced", {{"COLORTERM", "truecolor"}}, {"--colors=16"}, false},
                      ColourMode{"SixteenForcedThoughAnswered", {}, {"--colors=16"}, false, true},
                      ColourMode{"ForcedInTmux", {{"TERM", "tmux-256color"}}, {"--colors=24"}, true}),
    [](const ::testing::TestParamInfo<ColourMode>& info) { return info.param.Name; });

// Terminals that round 24-bit colour or do not pass it on, though COLORTERM
// (inherited from the terminal outside) says it, and though the terminal
// outside (here the emulator, which keeps 24-bit colour) says it when asked.
TEST(TrueColourWithheld, NotOnTheLinuxConsoleNorInsideScreenOrTmuxUnlessForced) {
    struct Case {
        const char* Term;
        bool Forced;
    };
    for (Case c : {Case{"linux", false}, Case{"screen-256color", false}, Case{"screen", false},
                   Case{"tmux-256color", false}, Case{"screen-256color", true}, Case{"linux", true}}) {
        ScratchFolder folder;
        SessionOptions options = ProgramIn(folder.Path(), c.Term);
        options.Environment.emplace_back("COLORTERM", "truecolor");
        if (c.Forced) options.Arguments = {"--colors=24"};
        AppRun run(options);
        ASSERT_NO_FATAL_FAILURE(run.ToMenu());
        EXPECT_EQ(SentDirectColour(run.S().Output()), c.Forced) << "TERM=" << c.Term << (c.Forced ? " --colors=24" : "");
    }
}

// --- Character sets -----------------------------------------------------------

SessionOptions CharsetOptions(const fs::path& folder, const std::string& term, const std::string& locale,
                              std::vector<std::string> arguments = {},
                              SessionOptions::Encoding encoding = SessionOptions::Encoding::Utf8) {
    SessionOptions options = ProgramIn(folder, term);
    options.Environment.emplace_back("LC_ALL", locale);
    options.Arguments = std::move(arguments);
    options.OutputEncoding = encoding;
    return options;
}

void ExpectScreenIsTitleInCp437(TerminalSession& s, const std::vector<std::uint8_t>& title, int backgrounds) {
    for (int row = 1; row <= Rows; ++row) {
        for (int column = 1; column <= Columns; ++column) {
            std::uint8_t glyph = GlyphAt(title, column, row);
            bool asBackground = BlockAsBackground(glyph, AttributeAt(title, column, row) & 0x0F, backgrounds);
            std::string expected;
            AppendUtf8(expected, IsBlank(glyph) || asBackground ? U' ' : Cp437ToUnicode(glyph));
            ASSERT_EQ(s.CellAt(column, row).Text, expected) << Where(column, row) << "\n" << s.Dump();
        }
    }
}

struct Cp437Case {
    const char* Name;
    const char* Term;
    const char* Locale;
    std::vector<std::string> Arguments;
    int Backgrounds = 8;  // the colours the terminal has as backgrounds
};

void PrintTo(const Cp437Case& c, std::ostream* out) { *out << c.Name; }

class CodePage437 : public ::testing::TestWithParam<Cp437Case> {};

TEST_P(CodePage437, TheBytesAreTheVideoMemorysOwn) {
    ScratchFolder folder;
    const Cp437Case& c = GetParam();
    AppRun run(CharsetOptions(folder.Path(), c.Term, c.Locale, c.Arguments, SessionOptions::Encoding::Cp437));
    TerminalSession& s = run.S();
    ASSERT_NO_FATAL_FAILURE(run.WaitForTitle());
    ASSERT_TRUE(s.WaitForQuiet()) << s.Dump();
    // The bytes decoded as code page 437 are the screen that the PC holds.
    ASSERT_NO_FATAL_FAILURE(ExpectScreenIsTitleInCp437(s, TitleInVideoMemory(), c.Backgrounds));
    bool blocksSent = s.Output().find("\xDB\xDB\xDB\xDB") != std::string::npos;
    EXPECT_EQ(blocksSent, c.Backgrounds == 8) << "the bright full blocks as bytes DBh";
    EXPECT_EQ(s.Output().find("\xE2\x96"), std::string::npos) << "UTF-8 of a block sent";
    EXPECT_EQ(s.Output().find("\x1b(0"), std::string::npos) << "DEC line drawing sent to a CP437 terminal";
    ASSERT_TRUE(s.Send(" "));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    run.ExpectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(Terminals, CodePage437,
                         ::testing::Values(Cp437Case{"AnsiBbsTerm", "ansi-bbs", "C.UTF-8", {}},
                                           Cp437Case{"PcansiTerm", "pcansi", "C", {}},
                                           Cp437Case{"SynctermTerm", "syncterm", "C.UTF-8", {}},
                                           Cp437Case{"CommandLine", "xterm-256color", "C.UTF-8", {"--charset=cp437"}, 16}),
                         [](const ::testing::TestParamInfo<Cp437Case>& info) { return info.param.Name; });

// What the title's rows 4 and 20 show without block glyphs: stand-ins of
// the same shape, and DEC's lines (which the emulator shows as box drawing).
// On a terminal of 256 colours the bright full blocks are blanks of their
// colour.
constexpr const char* TitleRow4InStandIns =
    "     __########__     #############__    ################     __########__";
constexpr const char* TitleRow4InSixteenBackgrounds =
    "     __        __                  __                         __        __";
constexpr const char* TitleRow20WithoutBlocks =
    "            .  .─ ── ───── Application Generator  v1.0 ───── ── ─.  .";

struct AsciiCase {
    const char* Name;
    const char* Locale;
    std::vector<std::string> Arguments;
    const char* Term = "xterm-256color";
    const char* Row4 = TitleRow4InSixteenBackgrounds;
};

void PrintTo(const AsciiCase& c, std::ostream* out) { *out << c.Name; }

class PlainAscii : public ::testing::TestWithParam<AsciiCase> {};

TEST_P(PlainAscii, NoByteAbove127AndTheLinesInDecGraphics) {
    ScratchFolder folder;
    AppRun run(CharsetOptions(folder.Path(), GetParam().Term, GetParam().Locale, GetParam().Arguments));
    TerminalSession& s = run.S();
    ASSERT_NO_FATAL_FAILURE(run.WaitForTitle());
    ASSERT_TRUE(s.WaitForRowContaining(20, TitleRow20WithoutBlocks)) << s.Dump();
    EXPECT_EQ(s.RowText(4), GetParam().Row4) << s.Dump();
    EXPECT_EQ(s.RowText(20), TitleRow20WithoutBlocks) << s.Dump();
    ASSERT_TRUE(s.Send(" "));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('p'));
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("AS"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    const std::string& output = s.Output();
    for (std::size_t i = 0; i < output.size(); ++i)
        ASSERT_LT(static_cast<std::uint8_t>(output[i]), 0x80) << "byte " << i << " of the output";
    EXPECT_NE(output.find("\x1b(0"), std::string::npos) << "the lines are not drawn in DEC's set";
    // Some terminals map these in DEC's set (the title's dots would be arrows).
    std::string inLines = SentInLineDrawing(output);
    EXPECT_EQ(inLines.find_first_of("+,-.0"), std::string::npos) << inLines;
    EXPECT_NE(output.find("\x1b(B"), std::string::npos) << "ASCII is not switched back in";
    run.ExpectNoSanitizerReport();
}

INSTANTIATE_TEST_SUITE_P(Locales, PlainAscii,
                         ::testing::Values(AsciiCase{"CLocale", "C", {}}, AsciiCase{"PosixLocale", "POSIX", {}},
                                           AsciiCase{"CommandLine", "C.UTF-8", {"--charset=ascii"}},
                                           AsciiCase{"EightBackgrounds", "C", {}, "xterm", TitleRow4InStandIns}),
                         [](const ::testing::TestParamInfo<AsciiCase>& info) { return info.param.Name; });

TEST(Utf8Override, AUtf8TerminalWithTheLocaleUnsetGetsUtf8WhenTold) {
    ScratchFolder folder;
    AppRun run(CharsetOptions(folder.Path(), "xterm-256color", "C", {"--charset=utf8"}));
    ASSERT_NO_FATAL_FAILURE(run.WaitForTitle());
    ASSERT_TRUE(run.S().WaitForQuiet()) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(ExpectScreenIsTitleInCp437(run.S(), TitleInVideoMemory(), 16));
}

// The test's own Latin-1 locale, whose name does not say its character set.
class Latin1 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Locale = new Latin1LocaleFolder; }
    static void TearDownTestSuite() {
        delete Locale;
        Locale = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(Locale->Made()) << Latin1LocaleFolder::Missing; }
    SessionOptions Options() {
        SessionOptions options = CharsetOptions(folder_.Path(), "xterm-256color", LocaleName, {},
                                                SessionOptions::Encoding::Latin1);
        options.Environment.emplace_back("LOCPATH", Locale->Folder());
        return options;
    }

    static constexpr const char* LocaleName = Latin1LocaleFolder::Name;
    static inline Latin1LocaleFolder* Locale = nullptr;
    ScratchFolder folder_;
};

TEST_F(Latin1, OnlyLatin1BytesTheCharactersItHasAndDecLinesForTheRest) {
    AppRun run(Options());
    TerminalSession& s = run.S();
    ASSERT_NO_FATAL_FAILURE(run.WaitForTitle());
    // The middle dot is Latin-1's own (B7h); lines and blocks as in ASCII.
    const char* row20 = "            ·  ·─ ── ───── Application Generator  v1.0 ───── ── ─·  ·";
    ASSERT_TRUE(s.WaitForRowContaining(20, row20)) << s.Dump();
    EXPECT_EQ(s.RowText(20), row20);
    EXPECT_EQ(s.RowText(4), TitleRow4InSixteenBackgrounds) << s.Dump();
    EXPECT_NE(s.Output().find('\xB7'), std::string::npos);
    for (std::size_t i = 0; i < s.Output().size(); ++i) {
        auto byte = static_cast<std::uint8_t>(s.Output()[i]);
        ASSERT_FALSE(byte >= 0x80 && byte < 0xA0) << "byte " << i << " is " << int(byte) << ", not Latin-1";
    }
}

TEST_F(Latin1, TypedEAcuteIsKeptInTheAcronymAndTheFileNameHasItInUtf8) {
    AppRun run(Options());
    TerminalSession& s = run.S();
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('p'));
    // In the field too, as one byte E9h, kept as the code page's 82h.
    ASSERT_TRUE(s.Send("Lat\xE9"));
    ASSERT_TRUE(s.WaitForText(FirstFieldColumn, FirstLabelRow, "Laté")) << s.Dump();
    EXPECT_EQ(s.Bells(), 0);
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    // At the acronym question it is kept: shown as é, one byte E9h again.
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("\xE9T"));
    EXPECT_EQ(s.TextAt(AcronymColumn, 1, 2), "éT") << s.Dump();
    ASSERT_TRUE(s.Send(keys::Enter));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    EXPECT_EQ(FolderEntries(folder_.Path()), std::vector<std::string>{"ORZACODE.\xC3\xA9T"});
    EXPECT_EQ(ApplicationInFile(FileBytes(folder_.Path() / "ORZACODE.\xC3\xA9T")).Handle.Str(), "Lat\x82");
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

// --- No terminal to draw on -----------------------------------------------------

TEST(NoTermToDrawOn, DumbEmptyOrUnsetTermEndsWithOneLineAndNoEscapeSequence) {
    struct Case {
        const char* Name;
        const char* Term;  // null: unset
        const char* Says;
    };
    for (Case c : {Case{"dumb", "dumb", "TERM is dumb;"}, Case{"empty", "", "TERM is empty;"},
                   Case{"unset", nullptr, "TERM is not set;"}}) {
        ScratchFolder folder;
        SessionOptions options = ProgramIn(folder.Path(), c.Term ? c.Term : "xterm");
        if (!c.Term) {
            options.Environment.clear();
            options.Unset = {"TERM"};
        }
        TerminalSession s(options);
        std::optional<ExitStatus> status = s.WaitForExit();
        ASSERT_TRUE(status.has_value()) << c.Name << "\n" << s.Dump();
        EXPECT_EQ(*status, ExitedWith(1)) << c.Name;
        std::string output = s.Output();
        EXPECT_EQ(output.find('\x1b'), std::string::npos) << c.Name << ": an escape sequence was written";
        EXPECT_TRUE(output.starts_with(std::string("appgen: ") + c.Says)) << c.Name << ": " << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << c.Name << ": " << output;
        EXPECT_EQ(s.TerminalGivenBack(), "") << c.Name;
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{}) << c.Name;
    }
}

}  // namespace
