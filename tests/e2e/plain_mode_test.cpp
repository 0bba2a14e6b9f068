// The plain mode (--plain) through the real program: answered line by line
// in a pseudo-terminal, each position's file byte for byte the full-screen
// program's for the same answers; refusals and the repeated prompt; the
// carry-over in brackets; scripts from a file and a pipe; no escape byte;
// the requirements' sentences as the art sources have them; what a speech
// synthesizer makes of a field's prompt.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/terminal_session.h"
#include "tests/support/application_file.h"
#include "tests/support/files.h"
#include "tests/support/keys.h"
#include "tests/support/position_layouts.h"

namespace {

using namespace e2e;
using namespace position_layouts;
namespace fs = std::filesystem;

constexpr const char* MenuPrompt = "-- Your Choice : ";
constexpr const char* AcronymQuestion = "Which is your handles 3 letter acrynym : ";
constexpr const char* PlainMenuPrompt = "Your Choice :\n";
constexpr const char* PlainAcronymPrompt = "Which is your handles 3 letter acrynym :\n";
constexpr const char* ClosingWords = "Now, all you must do is simply Zip up the application";

// ---- Answers ----------------------------------------------------------------

// An answer that the field's picture takes whole: every field gets one, so
// that every record string of the form is written.
std::string AnswerFor(const Field& field) {
    const std::string& picture = field.picture;
    if (picture == Phone) return "5551234567";
    if (picture == "!") return "y";  // stored upper-cased
    if (picture.find('#') != std::string::npos) return std::string("9876543210").substr(0, picture.size());
    if (field.id == 1) return std::string("Zed of the Thirty Characters!!").substr(0, picture.size());
    if (field.id == 2) return "Jos\u00e9 M\u00fcller, Z\u00fcrich";  // the code page's letters, typed in UTF-8
    return "Answer " + std::to_string(field.id) + ": a, b.";
}

// ---- The full-screen program, for the file to compare with ----------------

std::string FullScreenFile(const Form& form, const std::string& acronym) {
    ScratchFolder folder;
    SessionOptions options = ProgramOptions(APPGEN_PATH);
    options.WorkingDirectory = folder.Path().string();
    TerminalSession s(options);
    EXPECT_TRUE(s.WaitForText(28, 20, "Application Generator  v1.0")) << s.Dump();
    s.Send("x");
    EXPECT_TRUE(s.WaitForText(1, 1, MenuPrompt)) << s.Dump();
    s.Send(std::string(1, form.menuKey));
    EXPECT_TRUE(s.WaitUntil([&] { return s.RowText(1).empty(); })) << s.Dump();
    s.Send("x");
    EXPECT_TRUE(s.WaitForText(5, 6, "HANDLE:")) << s.Dump();
    EXPECT_TRUE(s.WaitForQuiet()) << s.Dump();
    for (const Field& field : form.fields) {
        s.Send(AnswerFor(field));
        s.Send(keys::Tab);
    }
    s.Send(keys::F(10));
    EXPECT_TRUE(s.WaitForText(1, 1, AcronymQuestion)) << s.Dump();
    s.Send(acronym);
    s.Send(keys::Enter);
    EXPECT_TRUE(s.WaitForText(1, 1, MenuPrompt)) << s.Dump();
    s.Send("q");
    EXPECT_TRUE(s.WaitForScreenContaining("Now, all you must do is simply")) << s.Dump();
    s.Send("x");
    EXPECT_TRUE(s.WaitForExit().has_value());
    return FileBytes(folder.Path() / (std::string(form.stem) + "." + acronym));
}

// ---- The plain mode in a pseudo-terminal ------------------------------------

// The plain program on a pseudo-terminal of its own, in a folder of its
// own, read as the lines it writes (the terminal's echo of what is typed
// among them).
class PlainRun {
public:
    explicit PlainRun(std::vector<std::string> arguments = {}) : session_(Options(folder_.Path(), arguments)) {}

    TerminalSession& S() { return session_; }
    const fs::path& Folder() const { return folder_.Path(); }

    // Everything written since the last wait that found its text.
    std::string Since() const { return Plain().substr(seen_); }

    // Waits for text in what the program writes after the last text waited
    // for, and moves past it.
    bool WaitFor(const std::string& text) {
        bool found = session_.WaitUntil([&] { return Plain().find(text, seen_) != std::string::npos; });
        if (found) seen_ = Plain().find(text, seen_) + text.size();
        return found;
    }

    void Type(const std::string& line) {
        session_.Send(line);
        session_.Send(keys::Enter);
    }

    // The line ends as the program wrote them: the terminal makes each a
    // carriage return and a line feed.
    std::string Plain() const {
        std::string text = session_.Output();
        std::string plain;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
        return plain;
    }

    void Answer(const std::string& prompt, const std::string& line) {
        ASSERT_TRUE(WaitFor(prompt)) << "no prompt " << prompt << " in:\n" << Since();
        Type(line);
    }

    void Choose(char key) { ASSERT_NO_FATAL_FAILURE(Answer(PlainMenuPrompt, std::string(1, key))); }

    void Quit() {
        ASSERT_NO_FATAL_FAILURE(Answer(PlainMenuPrompt, "q"));
        ASSERT_TRUE(WaitFor(ClosingWords)) << Since();
        auto status = session_.WaitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, ExitedWith(0)) << Describe(*status);
    }

private:
    static SessionOptions Options(const fs::path& folder, const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {"--plain"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        SessionOptions options = ProgramOptions(APPGEN_PATH, all);
        options.WorkingDirectory = folder.string();
        return options;
    }

    ScratchFolder folder_;
    TerminalSession session_;
    std::size_t seen_ = 0;
};

// The prompt of a field of a position: its label (or its description
// line), then what it takes.
std::string PromptStart(const Form& form, const Field& field) {
    int line = static_cast<int>(field.target) - static_cast<int>(Description1) + 1;
    if (line >= 1 && line <= 5) return "DESCRIPTION LINE " + std::to_string(line) + " (";
    for (const FormFieldLayout& f : PositionOfCode(static_cast<std::uint8_t>(form.positionCode))->Fields)
        if (f.Id == field.id) return std::string(f.Label) + " (";
    return "no such field";
}

class PlainFormRun : public ::testing::TestWithParam<std::size_t> {
protected:
    const Form& TheForm() const { return Forms()[GetParam()]; }
};

TEST_P(PlainFormRun, WritesTheFileOfTheFullScreenProgramForTheSameAnswers) {
    const Form& form = TheForm();
    std::string expected = FullScreenFile(form, "ABC");
    ASSERT_EQ(expected.size(), ApplicationFileSize);

    PlainRun run;
    ASSERT_NO_FATAL_FAILURE(run.Choose(form.menuKey));
    for (const Field& field : form.fields) {
        SCOPED_TRACE("field " + std::to_string(field.id));
        std::string answer = AnswerFor(field);
        // The phone numbers typed as they are shown, dashes and all.
        if (field.picture == Phone) answer = "555-123-4567";
        ASSERT_NO_FATAL_FAILURE(run.Answer(PromptStart(form, field), answer));
    }
    ASSERT_NO_FATAL_FAILURE(run.Answer(PlainAcronymPrompt, "ABC"));
    std::string name = std::string(form.stem) + ".ABC";
    ASSERT_TRUE(run.WaitFor("Your application is written to " + name + ".")) << run.Since();
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    EXPECT_EQ(FileBytes(run.Folder() / name), expected) << "the plain mode's file differs from the full screen's";
    EXPECT_EQ(run.S().Output().find('\x1b'), std::string::npos) << "an escape byte was sent";
    EXPECT_EQ(run.S().TerminalGivenBack(), "");
}

INSTANTIATE_TEST_SUITE_P(Positions, PlainFormRun, ::testing::Range<std::size_t>(0, Forms().size()),
                         [](const auto& info) { return std::string(Forms()[info.param].name); });

TEST(PlainMode, ARefusedLineIsNamedAndTheFieldAskedAgain) {
    PlainRun run;
    ASSERT_NO_FATAL_FAILURE(run.Choose('P'));
    ASSERT_NO_FATAL_FAILURE(run.Answer("HANDLE: (", "Zed"));
    ASSERT_NO_FATAL_FAILURE(run.Answer("REAL NAME: (", ""));
    ASSERT_NO_FATAL_FAILURE(run.Answer("AGE: (digits, up to 2)\n", "4x"));
    ASSERT_TRUE(run.WaitFor("AGE: \"x\" is refused: it takes digits (0 to 9, -, ., E and e). Type it again:\n"))
        << run.Since();
    run.Type("123");
    ASSERT_TRUE(run.WaitFor("AGE: the line is too long: it takes digits, up to 2. Type it again:\n")) << run.Since();
    run.Type("?");
    ASSERT_TRUE(run.WaitFor("AGE: (digits, up to 2)\n")) << "? repeats the field\n" << run.Since();
    run.Type("e-");  // what "#" takes besides the digits
    ASSERT_NO_FATAL_FAILURE(run.Answer("PHONE NUMBER: (10 digits, shown as 555-123-4567)\n", "555 123"));
    ASSERT_TRUE(run.WaitFor("PHONE NUMBER: a space is refused")) << run.Since();
    run.Type("555123");
    ASSERT_NO_FATAL_FAILURE(run.Answer("CITY,STATE: (", "."));  // ends the form as F10 does
    ASSERT_NO_FATAL_FAILURE(run.Answer(PlainAcronymPrompt, "RFS"));
    ASSERT_TRUE(run.WaitFor("ORZACODE.RFS")) << run.Since();
    ASSERT_NO_FATAL_FAILURE(run.Quit());

    ApplicationRecord record = ApplicationInFile(FileBytes(run.Folder() / "ORZACODE.RFS"));
    EXPECT_EQ(record.PositionCode, 2);
    EXPECT_EQ(FieldText(record, Handle), "Zed");
    EXPECT_EQ(FieldText(record, RealName), "");
    EXPECT_EQ(FieldText(record, Age), "e-");
    EXPECT_EQ(FieldText(record, PhoneNumber), "555123");
    EXPECT_EQ(FieldText(record, CityState), "") << "the fields after the full stop are not asked";
}

TEST(PlainMode, ASecondApplicationShowsTheFirstOnesValuesInBracketsAndKeepsThem) {
    PlainRun run;
    ASSERT_NO_FATAL_FAILURE(run.Choose('p'));
    ASSERT_NO_FATAL_FAILURE(run.Answer("HANDLE: (any characters, up to 30)\n", "Zed"));
    for (const char* label : {"REAL NAME: (", "AGE: (", "PHONE NUMBER: (", "CITY,STATE: (", "YEARS CODING: (",
                              "PROGAMS MADE: (", "LANGUGES USED: ("})
        ASSERT_NO_FATAL_FAILURE(run.Answer(label, ""));
    // The programmer's 24 places, shown again in the courier's 20.
    ASSERT_NO_FATAL_FAILURE(run.Answer("PREVIOUS AFFILIATIONS (any characters, up to 24)\n", "Twenty-four characters!!"));
    ASSERT_NO_FATAL_FAILURE(run.Answer(PlainAcronymPrompt, "ONE"));
    ASSERT_NO_FATAL_FAILURE(run.Choose('C'));
    ASSERT_NO_FATAL_FAILURE(run.Answer("HANDLE: (any characters, up to 30) [Zed]\n", ""));
    ASSERT_NO_FATAL_FAILURE(run.Answer("REAL NAME: (any characters, up to 30)\n", "Zed Zedson"));
    for (const char* label : {"AGE: (", "PHONE NUMBER: (", "CITY,STATE: (", "YEARS COURING: (", "COURING EXPERINCE: ("})
        ASSERT_NO_FATAL_FAILURE(run.Answer(label, ""));
    ASSERT_NO_FATAL_FAILURE(
        run.Answer("PREVIOUS AFFILIATIONS (any characters, up to 20) [Twenty-four characters!!]\n", ""));
    ASSERT_NO_FATAL_FAILURE(run.Answer(PlainAcronymPrompt, "TWO"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());

    ApplicationRecord second = ApplicationInFile(FileBytes(run.Folder() / "ORZACOUR.TWO"));
    EXPECT_EQ(second.PositionCode, 3);
    EXPECT_EQ(FieldText(second, Handle), "Zed");
    EXPECT_EQ(FieldText(second, RealName), "Zed Zedson");
    EXPECT_EQ(FieldText(second, Affiliations), "Twenty-four characters!!") << "kept whole, as the form keeps it";
}

// An applicant who walks away in the middle of a form: the run ends as
// after the closing screen, with status 0 and nothing written.
TEST(PlainMode, TheIdleLimitEndsARunWithoutWritingTheUnfinishedApplication) {
    PlainRun run({"--idle-timeout=1"});
    ASSERT_NO_FATAL_FAILURE(run.Choose('P'));
    ASSERT_NO_FATAL_FAILURE(run.Answer("HANDLE: (", "Zed"));
    ASSERT_TRUE(run.WaitFor("REAL NAME: (")) << run.Since();
    auto status = run.S().WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running after the idle limit";
    EXPECT_EQ(*status, ExitedWith(0)) << Describe(*status);
    EXPECT_TRUE(run.WaitFor("appgen: ended after 1 seconds without a line")) << run.Since();
    EXPECT_EQ(FolderEntries(run.Folder()), std::vector<std::string>{});
}

// ---- Scripts ----------------------------------------------------------------

// The program with its standard input from a file in its folder, as in
// appgen --plain < answers.txt, and no terminal at all.
DetachedRun RunScript(const fs::path& folder, const std::string& answers, const std::string& environment = "",
                      const std::string& arguments = "") {
    std::ofstream(folder / "answers.txt", std::ios::binary) << answers;
    SessionOptions options = ShellOptions(environment + " exec '" + std::string(APPGEN_PATH) + "' --plain " +
                                          arguments + " < answers.txt");
    options.WorkingDirectory = folder.string();
    options.Unset = {"TERM"};
    return RunWithoutTerminal(options);
}

std::string ProgrammerScript(const std::string& age) {
    return "P\nZed\nZed Zedson\n" + age + "\n555-123-4567\nBoston, MA\n7\n12\nPascal, C and ASM\nNone\nABC\nQ\n";
}

// The example answers file of the manual, as a reader copies it: the lines
// after its comment up to the end of the unfilled block, roff's \- read as -.
std::string ManualsAnswersFile() {
    std::ifstream manual(std::string(DOCS_DIR) + "/appgen.1");
    std::string line, answers;
    bool inExample = false;
    while (std::getline(manual, line)) {
        if (line.starts_with(".\\\" The answers file")) inExample = true;
        else if (inExample && line == ".fi") break;
        else if (inExample) {
            for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
            answers += line + "\n";
        }
    }
    return answers;
}

TEST(PlainScript, TheManualsAnswersFileWritesTheProgrammersApplication) {
    ScratchFolder folder;
    std::string answers = ManualsAnswersFile();
    ASSERT_EQ(answers, ProgrammerScript("42")) << "the manual's example is not the one this test knows";
    DetachedRun run = RunScript(folder.Path(), answers);
    ASSERT_TRUE(run.Status.has_value());
    EXPECT_EQ(*run.Status, ExitedWith(0)) << run.Stderr;
    EXPECT_EQ(run.Stderr, "");
    EXPECT_NE(run.Stdout.find(ClosingWords), std::string::npos) << run.Stdout;
    EXPECT_NE(run.Stdout.find("\nYour application is written to ORZACODE.ABC.\n"), std::string::npos) << run.Stdout;
    ApplicationRecord record = ApplicationInFile(FileBytes(folder.Path() / "ORZACODE.ABC"));
    EXPECT_EQ(record.PositionCode, 2);
    EXPECT_EQ(FieldText(record, Handle), "Zed");
    EXPECT_EQ(FieldText(record, RealName), "Zed Zedson");
    EXPECT_EQ(FieldText(record, Age), "42");
    EXPECT_EQ(FieldText(record, PhoneNumber), "5551234567");
    EXPECT_EQ(FieldText(record, CityState), "Boston, MA");
    EXPECT_EQ(FieldText(record, YearsActive), "7");
    EXPECT_EQ(FieldText(record, WorkCount), "12");
    EXPECT_EQ(FieldText(record, ToolsUsed), "Pascal, C and ASM");
    EXPECT_EQ(FieldText(record, Affiliations), "None");
    for (char c : run.Stdout)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "control byte " << int(c);
}

// The same lines through a pipe, with TERM=dumb: no terminal is needed.
TEST(PlainScript, APipeServesAsWellAsAFile) {
    ScratchFolder folder;
    SessionOptions options = ProgramOptions(APPGEN_PATH, {"--plain"});
    options.WorkingDirectory = folder.Path().string();
    options.Environment = {{"TERM", "dumb"}};
    DetachedRun run = RunWithoutTerminal(options, ProgrammerScript("42"));
    ASSERT_TRUE(run.Status.has_value());
    EXPECT_EQ(*run.Status, ExitedWith(0)) << run.Stderr;
    EXPECT_EQ(FileBytes(folder.Path() / "ORZACODE.ABC").size(), ApplicationFileSize);
}

TEST(PlainScript, ARefusedLineEndsTheRunWithStatusTwoAndNoFile) {
    ScratchFolder folder;
    DetachedRun run = RunScript(folder.Path(), ProgrammerScript("4x"));
    ASSERT_TRUE(run.Status.has_value());
    EXPECT_EQ(*run.Status, ExitedWith(2));
    EXPECT_EQ(run.Stderr, "appgen: line 4: AGE: \"x\" is refused: it takes digits (0 to 9, -, ., E and e); "
                          "nothing was written\n");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"answers.txt"});
}

TEST(PlainScript, InputEndingInsideAnApplicationWritesNothing) {
    ScratchFolder folder;
    DetachedRun run = RunScript(folder.Path(), "P\nZed\n");
    ASSERT_TRUE(run.Status.has_value());
    EXPECT_EQ(*run.Status, ExitedWith(2));
    EXPECT_NE(run.Stderr.find("the input ended inside an application; nothing was written"), std::string::npos)
        << run.Stderr;
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"answers.txt"});
}

TEST(PlainScript, AFileThatCannotBeWrittenIsSaidAndEndsWithStatusOne) {
    ScratchFolder folder;
    fs::create_directory(folder.Path() / "ORZACODE.ABC");  // the name is a folder
    DetachedRun run = RunScript(folder.Path(), ProgrammerScript("42"));
    ASSERT_TRUE(run.Status.has_value());
    EXPECT_EQ(*run.Status, ExitedWith(1));
    EXPECT_NE(run.Stdout.find("Could not write ORZACODE.ABC: "), std::string::npos) << run.Stdout;
    EXPECT_NE(run.Stdout.find(ClosingWords), std::string::npos) << "the run goes on to the menu\n" << run.Stdout;
}

// With --no-replace a taken name is said, and the next line is the acronym
// asked again; the earlier file stays as it was.
TEST(PlainScript, ATakenNameIsSaidAndTheAcronymAskedAgain) {
    ScratchFolder folder;
    std::ofstream(folder.Path() / "ORZACODE.ABC") << "earlier";
    std::string answers = ProgrammerScript("42");
    answers.insert(answers.rfind("ABC\n") + 4, "ABD\n");
    DetachedRun run = RunScript(folder.Path(), answers, "", "--no-replace");
    ASSERT_TRUE(run.Status.has_value());
    EXPECT_EQ(*run.Status, ExitedWith(0)) << run.Stderr;
    EXPECT_NE(run.Stdout.find("ORZACODE.ABC is taken: type another acronym.\n"
                              "Which is your handles 3 letter acrynym :\n"
                              "Your application is written to ORZACODE.ABD.\n"),
              std::string::npos)
        << run.Stdout;
    EXPECT_EQ(FileBytes(folder.Path() / "ORZACODE.ABC"), "earlier");
    EXPECT_EQ(FieldText(ApplicationInFile(FileBytes(folder.Path() / "ORZACODE.ABD")), Handle), "Zed");
}

// Under a Latin-1 locale é is its one byte, kept as the code page's 0x82
// and said again in Latin-1; under the C locale the lines are ASCII, and
// the bytes of a UTF-8 é make no character of the code page.
TEST(PlainScript, LinesAreReadInTheLocalesCharacterSet) {
    ScratchFolder latin1Folder;
    DetachedRun latin1 = RunScript(latin1Folder.Path(), "P\nJos\xe9\n.\nLAT\nC\n", "LC_ALL=en_US.ISO-8859-1");
    EXPECT_EQ(FieldText(ApplicationInFile(FileBytes(latin1Folder.Path() / "ORZACODE.LAT")), Handle), "Jos\x82");
    EXPECT_NE(latin1.Stdout.find("HANDLE: (any characters, up to 30) [Jos\xe9]\n"), std::string::npos)
        << latin1.Stdout;

    ScratchFolder folder;
    DetachedRun ascii = RunScript(folder.Path(), "P\nJos\xc3\xa9\n", "LC_ALL=C");
    ASSERT_TRUE(ascii.Status.has_value());
    EXPECT_EQ(*ascii.Status, ExitedWith(2));
    EXPECT_NE(ascii.Stderr.find("HANDLE: a character that the code page lacks is refused"), std::string::npos)
        << ascii.Stderr;
}

// ---- What is said -------------------------------------------------------------

// The text of a screen's source: its glyph rows, with every character but
// the plain ones (32-126) read as a blank.
std::vector<std::string> ArtRows(const std::string& file) {
    std::ifstream in(std::string(ART_DIR) + "/" + file);
    std::vector<std::string> rows;
    std::string line;
    bool inGlyphs = false;
    while (std::getline(in, line)) {
        if (line == "glyphs") inGlyphs = true;
        else if (line == "end") inGlyphs = false;
        else if (inGlyphs) {
            std::string row;
            for (unsigned char c : line)
                if (c < 0x80) row += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
                else if ((c & 0xC0) == 0xC0) row += ' ';  // one blank for a whole UTF-8 character
            rows.push_back(row);
        }
    }
    return rows;
}

// Words parted by single blanks.
std::string Words(const std::string& text) {
    std::istringstream in(text);
    std::string word, words;
    while (in >> word) words += (words.empty() ? "" : " ") + word;
    return words;
}

struct Requirements {
    char MenuKey;
    const char* ArtFile;
};

TEST(PlainMode, TheRequirementsAreTheSentencesOfTheArtSources) {
    const Requirements all[] = {{'A', "info_ansi.scr"}, {'P', "info_programmer.scr"}, {'C', "info_courier.scr"},
                                {'D', "info_distsite.scr"}, {'V', "info_vga.scr"}};
    for (const Requirements& requirements : all) {
        SCOPED_TRACE(requirements.ArtFile);
        std::vector<std::string> rows = ArtRows(requirements.ArtFile);
        ASSERT_GE(rows.size(), 15u);
        std::string title = Words(rows[6 - 2]);  // the title word in the frame's bar on row 6
        std::string paragraph;
        for (std::size_t r = 7 - 2; r < rows.size(); ++r) paragraph += " " + rows[r];
        paragraph = Words(paragraph);

        ScratchFolder folder;
        DetachedRun run = RunScript(folder.Path(), std::string(1, requirements.MenuKey) + "\n");
        std::size_t from = run.Stdout.find(PlainMenuPrompt);
        std::size_t to = run.Stdout.find("The form has ");
        ASSERT_NE(from, std::string::npos) << run.Stdout;
        ASSERT_NE(to, std::string::npos) << run.Stdout;
        std::istringstream said(run.Stdout.substr(from + std::string(PlainMenuPrompt).size(), to - from));
        std::string first, line, sentences;
        std::getline(said, first);
        EXPECT_EQ(first, title);
        std::size_t count = 0;
        while (std::getline(said, line) && !line.starts_with("The form has ")) {
            sentences += (sentences.empty() ? "" : " ") + line;
            ++count;
            EXPECT_EQ(line.back(), '.') << "a line is a whole sentence: " << line;
        }
        EXPECT_EQ(Words(sentences), paragraph);
        EXPECT_GE(count, 3u) << "said sentence by sentence, not as one line";
    }
}

TEST(PlainMode, TheTitleAndTheMenuAreNumberedLinesWithTheirKeys) {
    ScratchFolder folder;
    DetachedRun run = RunScript(folder.Path(), "?\n3\n");
    EXPECT_TRUE(run.Stdout.starts_with("Application Generator v1.0 - ORZA\n"
                                       "Choose a position:\n"
                                       "1. Ansi Artist, key A\n"
                                       "2. Courier, key C\n"
                                       "3. Programmer, key P\n"
                                       "4. VGA artist, key V\n"
                                       "5. Dist Site, key D\n"
                                       "Q. Quit, key Q\n"
                                       "Your Choice :\n"
                                       "Choose a position:\n"))
        << run.Stdout;
    EXPECT_NE(run.Stdout.find("Your Choice :\nProgrammer\n"), std::string::npos) << "3 chose the programmer";
}

// What a listener hears of one field: espeak-ng speaks the prompt into a
// sound file, and its phonemes are those of the plain words, with nothing
// of the screen's picture (no "asterisk", no "bracket") read out.
TEST(PlainMode, AFieldsPromptIsSpokenAsItsWords) {
    if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is not installed";
    ScratchFolder folder;
    DetachedRun run = RunScript(folder.Path(), "P\n");
    std::size_t at = run.Stdout.find("HANDLE:");
    ASSERT_NE(at, std::string::npos) << run.Stdout;
    std::string prompt = run.Stdout.substr(at, run.Stdout.find('\n', at) - at);
    std::ofstream(folder.Path() / "prompt.txt") << prompt;
    auto phonemes = [&](const std::string& file) {
        std::string command = "cd '" + folder.Path().string() + "' && espeak-ng -q -x -f " + file + " 2>&1";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
            pclose(pipe);
        }
        // The pauses that punctuation makes are no words.
        for (std::size_t at; (at = out.find("_:")) != std::string::npos;) out.replace(at, 2, " ");
        return Words(out);
    };
    std::ofstream(folder.Path() / "words.txt") << "handle, any characters, up to thirty";
    EXPECT_EQ(phonemes("prompt.txt"), phonemes("words.txt")) << "the prompt: " << prompt;
    std::string wav = (folder.Path() / "prompt.wav").string();
    ASSERT_EQ(std::system(("espeak-ng -w '" + wav + "' -f '" + (folder.Path() / "prompt.txt").string() + "'").c_str()),
              0);
    std::string sound = FileBytes(wav);
    ASSERT_GT(sound.size(), 44u);
    EXPECT_EQ(sound.substr(0, 4), "RIFF");
    EXPECT_EQ(sound.substr(8, 4), "WAVE");
    // espeak-ng speaks at 22050 samples of 16 bits a second: a second or more of speech.
    EXPECT_GT(sound.size(), 44u + 22050u * 2u) << "less than a second of speech";
}

}  // namespace
