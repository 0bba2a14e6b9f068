// The kind of terminal told from TERM, COLORTERM, the locale's character set
// and the command line.
#include "terminal/termkind.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <ostream>
#include <string>

namespace {

TEST(KindOfTerm, TheLinuxConsoleAndScreenAreToldApartFromXterms) {
    struct Case {
        const char* Term;
        bool LinuxConsole, EraseKeepsColours;
    };
    // The name counts from its start: "screen.xterm-256color" is a screen although xterm is in it,
    // and so loses its colours on erasing. The tmux terminal is not treated like screen here.
    const Case cases[] = {
        {"xterm-256color", false, true}, {"xterm", false, true},          {"linux", true, true},
        {"linux-16color", true, true},   {"screen", false, false},        {"screen-256color", false, false},
        {"screen.xterm-256color", false, false}, {"tmux-256color", false, true}, {"rxvt-unicode", false, true},
    };
    for (const Case& c : cases) {
        TerminalClues clues;
        clues.Term = c.Term;
        TerminalKind kind = KindOf(clues);
        EXPECT_EQ(kind.LinuxConsole, c.LinuxConsole) << c.Term;
        EXPECT_EQ(kind.EraseKeepsColours, c.EraseKeepsColours) << c.Term;
        // An empty Problem is how KindOf says the terminal can be drawn on; the next test looks at
        // the texts it holds otherwise.
        EXPECT_EQ(kind.Problem, "") << c.Term;
    }
}

TEST(KindOfTerm, NoTerminalToDrawOnIsSaidInOneLine) {
    struct Case {
        const char* Term;
        const char* Start;
    };
    // Null and "" are told apart, so the user learns whether TERM is missing or merely blank.
    for (Case c : {Case{nullptr, "TERM is not set;"}, Case{"", "TERM is empty;"}, Case{"dumb", "TERM is dumb;"}}) {
        TerminalClues clues;
        clues.Term = c.Term;
        std::string problem = KindOf(clues).Problem;
        // Just the start is fixed, up to the semicolon; the advice after it may be reworded as
        // long as it names xterm and stays on one line.
        EXPECT_TRUE(problem.starts_with(c.Start)) << problem;
        EXPECT_NE(problem.find("xterm"), std::string::npos) << "names what is needed: " << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos);
    }
}

// Forced has three states: empty when the command line says nothing, true for --colors=24, false
// for --colors=16. A null ColourTerm stands for an unset COLORTERM.
struct ColourCase {
    const char* Term;
    const char* ColourTerm;
    std::optional<bool> Forced;
    bool TrueColour;
};

// The null check matters, since streaming a null char pointer is undefined. Term needs none
// because the table gives a name in each row.
void PrintTo(const ColourCase& c, std::ostream* out) {
    *out << "TERM=" << c.Term << " COLORTERM=" << (c.ColourTerm ? c.ColourTerm : "(unset)")
         << (c.Forced ? (*c.Forced ? " --colors=24" : " --colors=16") : "");
}

class TrueColour : public ::testing::TestWithParam<ColourCase> {};

// The clues are filled by hand, so these cases leave the process's environment alone.
TEST_P(TrueColour, OnlyWhereTheTerminalSaysItAndPassesItOnOrTheCommandLineForcesIt) {
    TerminalClues clues;
    clues.Term = GetParam().Term;
    clues.ColourTerm = GetParam().ColourTerm;
    clues.Overrides.TrueColour = GetParam().Forced;
    EXPECT_EQ(KindOf(clues).TrueColour, GetParam().TrueColour);
}

// COLORTERM must be exactly "truecolor" or "24bit": "yes" and "TRUECOLOR" do not count. Under
// linux, screen and tmux even the right word is not believed. Forced decides over both: true gives
// tmux 24-bit colour, false takes it from an xterm that claims it.
INSTANTIATE_TEST_SUITE_P(
    Terms, TrueColour,
    ::testing::Values(ColourCase{"xterm-256color", "truecolor", {}, true}, ColourCase{"xterm-256color", "24bit", {}, true},
                      ColourCase{"xterm-kitty", "truecolor", {}, true}, ColourCase{"xterm-256color", nullptr, {}, false},
                      ColourCase{"xterm-256color", "", {}, false}, ColourCase{"xterm-256color", "yes", {}, false},
                      ColourCase{"xterm-256color", "TRUECOLOR", {}, false},
                      ColourCase{"linux", "truecolor", {}, false}, ColourCase{"screen-256color", "truecolor", {}, false},
                      ColourCase{"screen", "24bit", {}, false}, ColourCase{"tmux-256color", "truecolor", {}, false},
                      ColourCase{"tmux-256color", "truecolor", true, true}, ColourCase{"screen", nullptr, true, true},
                      ColourCase{"xterm-256color", "truecolor", false, false}));

// Codeset is the character set's name as the locale gives it, spelled differently from system to
// system; an empty one means no set is known.
struct CharsetCase {
    const char* Term;
    const char* Codeset;
    std::optional<Charset> Forced;
    Charset Expected;
};

void PrintTo(const CharsetCase& c, std::ostream* out) {
    *out << "TERM=" << c.Term << " codeset '" << c.Codeset << "'" << (c.Forced ? " forced" : "");
}

class CharacterSet : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(CharacterSet, TheBulletinBoardTermsThenTheLocaleThenTheCommandLine) {
    TerminalClues clues;
    clues.Term = GetParam().Term;
    clues.Codeset = GetParam().Codeset;
    clues.Overrides.Characters = GetParam().Forced;
    // Compared as integers, so that a failure prints the numbers of the two sets.
    EXPECT_EQ(static_cast<int>(KindOf(clues).Characters), static_cast<int>(GetParam().Expected));
}

// The spelling may vary, as "UTF-8" and "utf8" both pass, but the whole name counts: "ISO-8859-15"
// is not taken for Latin-1 and falls to Ascii, as do other unknown sets. TERM is matched with the
// same care: "ansi.sys" is a bulletin board terminal, "ansiterm" is not and follows its codeset.
INSTANTIATE_TEST_SUITE_P(
    Codesets, CharacterSet,
    ::testing::Values(CharsetCase{"xterm", "UTF-8", {}, Charset::Utf8}, CharsetCase{"xterm", "utf8", {}, Charset::Utf8},
                      CharsetCase{"xterm", "ISO-8859-1", {}, Charset::Latin1},
                      CharsetCase{"xterm", "iso88591", {}, Charset::Latin1},
                      CharsetCase{"xterm", "ISO-8859-15", {}, Charset::Ascii},
                      CharsetCase{"xterm", "ANSI_X3.4-1968", {}, Charset::Ascii},
                      CharsetCase{"xterm", "KOI8-R", {}, Charset::Ascii}, CharsetCase{"xterm", "", {}, Charset::Ascii},
                      CharsetCase{"xterm", "IBM437", {}, Charset::Cp437}, CharsetCase{"xterm", "CP437", {}, Charset::Cp437},
                      CharsetCase{"linux", "ISO-8859-1", {}, Charset::Latin1},
                      // TERM wins over the codeset.
                      CharsetCase{"ansi-bbs", "UTF-8", {}, Charset::Cp437}, CharsetCase{"pcansi", "UTF-8", {}, Charset::Cp437},
                      CharsetCase{"syncterm", "ISO-8859-1", {}, Charset::Cp437},
                      CharsetCase{"ansi", "UTF-8", {}, Charset::Cp437}, CharsetCase{"ansi.sys", "", {}, Charset::Cp437},
                      CharsetCase{"ansiterm", "UTF-8", {}, Charset::Utf8},
                      // The command line wins over both.
                      CharsetCase{"xterm", "ANSI_X3.4-1968", Charset::Utf8, Charset::Utf8},
                      CharsetCase{"pcansi", "UTF-8", Charset::Ascii, Charset::Ascii},
                      CharsetCase{"xterm", "UTF-8", Charset::Cp437, Charset::Cp437}));

// A locale that is named but not installed says its set in its name, also
// with a modifier after it; the set is what comes before the "@".
TEST(LocaleNamedButNotInstalled, ItsNameSaysTheSetModifierOrNot) {
    // The name is cut at "." and "@": "xx_YY.ISO-8859-1@euro" leaves "ISO-8859-1", hence Latin-1.
    // With no dot there is no set to read, and Ascii is the result even with a modifier.
    struct Case {
        const char* Name;
        Charset Expected;
    } const cases[] = {
        {"xx_YY.UTF-8", Charset::Utf8},
        {"xx_YY.UTF-8@euro", Charset::Utf8},
        {"xx_YY.utf8@euro", Charset::Utf8},
        {"xx_YY.ISO-8859-1@euro", Charset::Latin1},
        {"xx_YY@euro", Charset::Ascii},
        {"xx_YY", Charset::Ascii},
    };
    // This TERM leaves the character set to the locale; one such as "pcansi" would decide it first
    // and hide what is tested.
    setenv("TERM", "xterm-256color", 1);
    unsetenv("LC_CTYPE");
    unsetenv("LANG");
    for (const Case& c : cases) {
        setenv("LC_ALL", c.Name, 1);
        // ReadTerminalKind collects the clues from the environment itself, so here the variables
        // must really be set. The empty overrides keep the command line out of it.
        EXPECT_EQ(static_cast<int>(ReadTerminalKind(TerminalOverrides{}).Characters), static_cast<int>(c.Expected)) << c.Name;
    }
    // The environment belongs to the whole process, so a value left behind would reach tests that
    // run later.
    unsetenv("LC_ALL");
}

// The set comes from the first of LC_ALL, LC_CTYPE and LANG that is set
// and not empty: an empty one is passed over, as the C library does.
TEST(LocaleVariables, TheFirstSetAndNotEmptyNamesTheSet) {
    // "C" in LC_ALL is a value like another: it stops the search and gives Ascii although LANG
    // names UTF-8. An empty LC_ALL lets the search go on.
    struct Case {
        const char* LcAll;  // null: unset
        const char* LcCtype;
        const char* Lang;
        Charset Expected;
    } const cases[] = {
        {"", nullptr, "xx_YY.UTF-8", Charset::Utf8},
        {"", "xx_YY.ISO-8859-1", "xx_YY.UTF-8", Charset::Latin1},
        {nullptr, "", "xx_YY.UTF-8", Charset::Utf8},
        {"", "", "xx_YY.UTF-8", Charset::Utf8},
        {"C", nullptr, "xx_YY.UTF-8", Charset::Ascii},
        {nullptr, "xx_YY.UTF-8", "C", Charset::Utf8},
        {"", "", "", Charset::Ascii},
    };
    setenv("TERM", "xterm-256color", 1);
    // Null has to become unsetenv, as setenv needs a real string; "" is passed on and leaves the
    // variable set but empty, which is the difference under test.
    auto set = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };
    // Setting or unsetting the three variables in each round keeps one case's values from leaking
    // into the next.
    for (const Case& c : cases) {
        set("LC_ALL", c.LcAll);
        set("LC_CTYPE", c.LcCtype);
        set("LANG", c.Lang);
        EXPECT_EQ(static_cast<int>(ReadTerminalKind(TerminalOverrides{}).Characters), static_cast<int>(c.Expected))
            << "LC_ALL " << (c.LcAll ? c.LcAll : "unset") << ", LC_CTYPE " << (c.LcCtype ? c.LcCtype : "unset")
            << ", LANG " << (c.Lang ? c.Lang : "unset");
    }
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(name);
}

}  // namespace

// A terminal without colours: terminfo's count of 0, or NO_COLOR set and
// not empty; a TERM that terminfo does not know keeps its colours; --colors
// brings them back. Such a terminal is never asked for 24-bit colour.
TEST(KindOfTerm, NoColourFromTerminfoOrNoColorUnlessTheCommandLineSaysColours) {
    // An empty TerminfoColours means terminfo does not know the terminal, which is not the same as
    // a count of 0. Forced false still asks for colours, sixteen of them, so with a count of 0 it
    // clears NoColour just as true does.
    struct Case {
        std::optional<int> TerminfoColours;
        const char* NoColor;
        std::optional<bool> Forced;
        bool NoColour;
    } const cases[] = {
        {0, nullptr, {}, true},      {std::nullopt, nullptr, {}, false}, {8, nullptr, {}, false},
        {256, nullptr, {}, false},   {256, "1", {}, true},               {std::nullopt, "yes", {}, true},
        {256, "", {}, false},        {0, nullptr, false, false},         {0, "1", true, false},
    };
    for (const Case& c : cases) {
        TerminalClues clues;
        clues.Term = "xterm-256color";
        clues.TerminfoColours = c.TerminfoColours;
        clues.NoColor = c.NoColor;
        clues.Overrides.TrueColour = c.Forced;
        TerminalKind kind = KindOf(clues);
        std::string what = "terminfo " + (c.TerminfoColours ? std::to_string(*c.TerminfoColours) : "unknown") +
                           " NO_COLOR " + (c.NoColor ? "'" + std::string(c.NoColor) + "'" : "unset");
        EXPECT_EQ(kind.NoColour, c.NoColour) << what;
        // The two flags are checked only for colourless results; for the other rows this test says
        // nothing about 24-bit colour.
        if (kind.NoColour) {
            EXPECT_FALSE(kind.TrueColour) << what;
            EXPECT_FALSE(kind.AsksTrueColour) << what;
        }
    }
}

// Terminals of sixteen colours or more (256-colour ones among them) take
// the bright backgrounds; one of eight, one terminfo does not know and one
// without colours do not.
TEST(KindOfTerm, SixteenBackgroundsFromTerminfosColours) {
    // The limit lies at 16: a count of 16 gets the bright backgrounds, 8 does not. NO_COLOR set to
    // "1" takes them away even at 256.
    struct Case {
        std::optional<int> TerminfoColours;
        const char* NoColor;
        bool SixteenBackgrounds;
    } const cases[] = {
        {256, nullptr, true}, {16, nullptr, true}, {88, nullptr, true},          {8, nullptr, false},
        {0, nullptr, false},  {std::nullopt, nullptr, false}, {256, "1", false},
    };
    for (const Case& c : cases) {
        TerminalClues clues;
        clues.Term = "xterm-256color";
        clues.TerminfoColours = c.TerminfoColours;
        clues.NoColor = c.NoColor;
        // An unknown count is printed as -1, which keeps it apart from a real 0 in the failure
        // text.
        EXPECT_EQ(KindOf(clues).SixteenBackgrounds, c.SixteenBackgrounds)
            << "terminfo " << c.TerminfoColours.value_or(-1) << (c.NoColor ? " NO_COLOR" : "");
    }
}
