// The plain mode (--plain) through the real program: answered line by line
// in a pseudo-terminal, each position's file byte for byte the full-screen
// program's for the same answers; refusals and the repeated prompt; the
// carry-over as the value now; the summary, going back, emptying, changing
// and starting over; scripts from a file and a pipe, and a conversation on
// pipes; no escape byte; the requirements' sentences as the art sources
// have them; what a speech synthesizer makes of the prompts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>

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
#include "tests/support/latin1_locale.h"
#include "tests/support/position_layouts.h"

namespace {

using namespace e2e;
using namespace position_layouts;
namespace fs = std::filesystem;

constexpr const char* MenuPrompt = "-- Your Choice : ";
constexpr const char* AcronymQuestion = "Which is your handles 3 letter acrynym : ";
constexpr const char* PlainMenuPrompt = "Your Choice :\n";
constexpr const char* PlainAcronymPrompt = "Which is your handles 3 letter acrynym :\n";
constexpr const char* SummaryQuestion =
    "Type W to write the application, a field's number or label to change that field, or S to start over:\n";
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
    ASSERT_NO_FATAL_FAILURE(run.Answer(SummaryQuestion, "W"));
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

constexpr const char* TakesNumeric = "takes digits, minus, full stop, capital E and small e";

TEST(PlainMode, ARefusedLineIsNamedAndTheFieldAskedAgain) {
    PlainRun run;
    ASSERT_NO_FATAL_FAILURE(run.Choose('P'));
    ASSERT_NO_FATAL_FAILURE(run.Answer("HANDLE: (", "Zed"));
    ASSERT_NO_FATAL_FAILURE(run.Answer("REAL NAME: (", ""));
    ASSERT_NO_FATAL_FAILURE(
        run.Answer("AGE: (up to 2 characters: digits, minus, full stop, capital E and small e) now: empty\n", "4x"));
    ASSERT_TRUE(run.WaitFor(std::string("AGE ") + TakesNumeric +
                            "; character 2, small x, is not one of them. Type it again:\n"))
        << run.Since();
    run.Type("123");
    ASSERT_TRUE(run.WaitFor("AGE takes up to 2 characters; the line has 3. Type it again:\n")) << run.Since();
    run.Type("?");
    ASSERT_TRUE(run.WaitFor("AGE: (up to 2 characters")) << "? repeats the field\n" << run.Since();
    run.Type("e-");  // what "#" takes besides the digits
    ASSERT_NO_FATAL_FAILURE(run.Answer(
        "PHONE NUMBER: (10 characters: digits, minus, full stop, capital E and small e; shown as 555-123-4567) now: "
        "empty\n",
        "555 123"));
    ASSERT_TRUE(run.WaitFor("PHONE NUMBER " + std::string(TakesNumeric) + "; character 4, space, is not one of them."))
        << run.Since();
    run.Type("555-123");
    ASSERT_TRUE(run.WaitFor("PHONE NUMBER: 6 of 10 characters.\n")) << run.Since();
    ASSERT_NO_FATAL_FAILURE(run.Answer("CITY,STATE: (", "."));  // ends the form as F10 does
    ASSERT_TRUE(run.WaitFor("3. AGE: e-\n4. PHONE NUMBER: 555123\n5. CITY,STATE: empty\n")) << run.Since();
    ASSERT_NO_FATAL_FAILURE(run.Answer(SummaryQuestion, "what"));
    ASSERT_TRUE(run.WaitFor("\"what\" is no field's number or label, nor W or S.\n")) << run.Since();
    ASSERT_NO_FATAL_FAILURE(run.Answer(SummaryQuestion, "w"));
    ASSERT_NO_FATAL_FAILURE(run.Answer(PlainAcronymPrompt, "RFS"));
    ASSERT_TRUE(run.WaitFor("ORZACODE.RFS")) << run.Since();
    ASSERT_NO_FATAL_FAILURE(run.Quit());

    ApplicationRecord record = ApplicationInFile(FileBytes(run.Folder() / "ORZACODE.RFS"));
    EXPECT_EQ(record.PositionCode, 2);
    EXPECT_EQ(FieldText(record, Handle), "Zed");
    EXPECT_EQ(FieldText(record, RealName), "");
    EXPECT_EQ(FieldText(record, Age), "e-");
    EXPECT_EQ(FieldText(record, PhoneNumber), "555123") << "written as shown: the dash is the display's";
    EXPECT_EQ(FieldText(record, CityState), "") << "the fields after the full stop are not asked";
}

// At a terminal a taken name is said and the acronym asked again; the
// earlier file stays as it was.
TEST(PlainMode, ATakenNameIsSaidAndTheAcronymAskedAgain) {
    PlainRun run({"--no-replace"});
    std::ofstream(run.Folder() / "ORZACODE.ABC") << "earlier";
    ASSERT_NO_FATAL_FAILURE(run.Choose('P'));
    ASSERT_NO_FATAL_FAILURE(run.Answer("HANDLE: (", "Zed"));
    ASSERT_NO_FATAL_FAILURE(run.Answer("REAL NAME: (", "."));
    ASSERT_NO_FATAL_FAILURE(run.Answer(SummaryQuestion, "W"));
    ASSERT_NO_FATAL_FAILURE(run.Answer(PlainAcronymPrompt, "ABC"));
    ASSERT_TRUE(run.WaitFor("ORZACODE.ABC is taken: type another acronym.\n")) << run.Since();
    ASSERT_NO_FATAL_FAILURE(run.Answer(PlainAcronymPrompt, "ABD"));
    ASSERT_TRUE(run.WaitFor("Your application is written to ORZACODE.ABD.\n")) << run.Since();
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    EXPECT_EQ(FileBytes(run.Folder() / "ORZACODE.ABC"), "earlier");
    EXPECT_EQ(FieldText(ApplicationInFile(FileBytes(run.Folder() / "ORZACODE.ABD")), Handle), "Zed");
}

TEST(PlainMode, ASecondApplicationSaysTheFirstOnesValuesAsTheValuesNowAndKeepsThem) {
    PlainRun run;
    ASSERT_NO_FATAL_FAILURE(run.Choose('p'));
    ASSERT_NO_FATAL_FAILURE(run.Answer("HANDLE: (any characters, up to 30) now: empty\n", "Zed"));
    for (const char* label : {"REAL NAME: (", "AGE: (", "PHONE NUMBER: (", "CITY,STATE: (", "YEARS CODING: (",
                              "PROGAMS MADE: (", "LANGUGES USED: ("})
        ASSERT_NO_FATAL_FAILURE(run.Answer(label, ""));
    // The programmer's 24 places, shown again in the courier's 20.
    ASSERT_NO_FATAL_FAILURE(
        run.Answer("PREVIOUS AFFILIATIONS (any characters, up to 24) now: empty\n", "Twenty-four characters!!"));
    ASSERT_NO_FATAL_FAILURE(run.Answer(SummaryQuestion, "W"));
    ASSERT_NO_FATAL_FAILURE(run.Answer(PlainAcronymPrompt, "ONE"));
    ASSERT_NO_FATAL_FAILURE(run.Choose('C'));
    ASSERT_NO_FATAL_FAILURE(run.Answer("HANDLE: (any characters, up to 30) now: Zed\n", ""));
    ASSERT_NO_FATAL_FAILURE(run.Answer("REAL NAME: (any characters, up to 30) now: empty\n", "Zed Zedson"));
    for (const char* label : {"AGE: (", "PHONE NUMBER: (", "CITY,STATE: (", "YEARS COURING: (", "COURING EXPERINCE: ("})
        ASSERT_NO_FATAL_FAILURE(run.Answer(label, ""));
    ASSERT_NO_FATAL_FAILURE(
        run.Answer("PREVIOUS AFFILIATIONS (any characters, up to 20) now: Twenty-four characters!!\n", ""));
    ASSERT_NO_FATAL_FAILURE(run.Answer(SummaryQuestion, "W"));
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
    return "P\nZed\nZed Zedson\n" + age + "\n555-123-4567\nBoston, MA\n7\n12\nPascal, C and ASM\nNone\nW\nABC\nQ\n";
}

// The lines of the manual's block that follows its comment beginning
// with marker, up to the end of the unfilled block, roff's escapes read.
std::vector<std::string> ManualsBlock(const std::string& marker) {
    std::ifstream manual(std::string(DOCS_DIR) + "/appgen.1");
    std::string line;
    std::vector<std::string> lines;
    bool inBlock = false;
    while (std::getline(manual, line)) {
        if (line.starts_with(".\\\" " + marker)) inBlock = true;
        else if (inBlock && line == ".fi") break;
        else if (inBlock) {
            for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
            if (line.starts_with("\\&")) line.erase(0, 2);
            lines.push_back(line);
        }
    }
    return lines;
}

// The manual's short session: its lines after "> " typed, every other
// line (but "...", which stands for lines left out) said in that order.
TEST(PlainScript, TheManualsShortSessionIsWhatTheProgramSays) {
    std::vector<std::string> session = ManualsBlock("The short session");
    ASSERT_GT(session.size(), 10u) << "no short session in the manual";
    std::string typed;
    for (const std::string& line : session)
        if (line.starts_with("> ")) typed += line.substr(2) + "\n";
    ScratchFolder folder;
    DetachedRun run = RunScript(folder.Path(), typed + "Q\n");
    ASSERT_TRUE(run.Status.has_value());
    EXPECT_EQ(*run.Status, ExitedWith(0)) << run.Stderr;
    std::size_t at = 0;
    for (const std::string& line : session) {
        if (line.starts_with("> ") || line == "...") continue;
        std::size_t found = run.Stdout.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << "not said, or not in this order: " << line << "\n" << run.Stdout;
        at = found + line.size();
    }
}

// The example answers file of the manual, as a reader copies it.
std::string ManualsAnswersFile() {
    std::string answers;
    for (const std::string& line : ManualsBlock("The answers file")) answers += line + "\n";
    return answers;
}

// A scripted session and what it leaves: the file under its acronym with
// the fields it must hold, or nothing, and the status with what standard
// error says.
struct ScriptCase {
    const char* Name;
    std::string Answers;
    std::string Arguments;
    int Status = 0;
    std::string Stderr;  // exactly
    std::string File;    // empty: none is written
    std::vector<std::pair<RecordField, std::string>> Fields;
};
void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.Name; }

// The programmer's nine fields: HANDLE, REAL NAME, AGE, PHONE NUMBER,
// CITY,STATE, YEARS CODING, PROGAMS MADE, LANGUGES USED, PREVIOUS AFFILIATIONS.
const std::string AfterAge = "555-123-4567\nBoston, MA\n7\n12\nPascal, C and ASM\nNone\n";

const ScriptCase ScriptCases[] = {
    {"TheProgrammersFile", ProgrammerScript("42"), "", 0, "", "ORZACODE.ABC",
     {{Handle, "Zed"}, {RealName, "Zed Zedson"}, {Age, "42"}, {PhoneNumber, "5551234567"}, {CityState, "Boston, MA"},
      {YearsActive, "7"}, {WorkCount, "12"}, {ToolsUsed, "Pascal, C and ASM"}, {Affiliations, "None"}}},
    {"CrLfLineEnds", [] {
         std::string crlf;
         for (char c : ProgrammerScript("42")) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return crlf;
     }(), "", 0, "", "ORZACODE.ABC", {{Handle, "Zed"}, {Age, "42"}, {Affiliations, "None"}}},
    // "<" at the first field stays there; at the phone it goes back to AGE.
    {"GoBack", "P\n<\nZed\nZed Zedson\n24\n<\n42\n" + AfterAge + "W\nABC\nQ\n", "", 0, "", "ORZACODE.ABC",
     {{Handle, "Zed"}, {Age, "42"}, {PhoneNumber, "5551234567"}, {Affiliations, "None"}}},
    {"GoBackAndEmpty", "P\nZed\nZed Zedson\n<\n-\n42\n" + AfterAge + "W\nABC\nQ\n", "", 0, "", "ORZACODE.ABC",
     {{Handle, "Zed"}, {RealName, ""}, {Age, "42"}}},
    {"ChangeFromTheSummary",
     "P\nZed\nZed Zedson\n42\n" + AfterAge + "3\n24\nphone number:\n555-987-6543\nREAL NAME\n-\n?\nW\nABC\nQ\n", "",
     0, "", "ORZACODE.ABC",
     {{Handle, "Zed"}, {RealName, ""}, {Age, "24"}, {PhoneNumber, "5559876543"}, {CityState, "Boston, MA"}}},
    // Starting over begins from the values the form began with: empty here.
    {"StartOver", "P\nZed\nZed Zedson\n42\n" + AfterAge + "S\n\nZoe\n.\nW\nABC\nQ\n", "", 0, "", "ORZACODE.ABC",
     {{Handle, ""}, {RealName, "Zoe"}, {Age, ""}, {PhoneNumber, ""}, {Affiliations, ""}}},
    {"EndTheFormEarly", "P\nZed\n.\nW\nABC\nQ\n", "", 0, "", "ORZACODE.ABC", {{Handle, "Zed"}, {RealName, ""}}},
    {"DeleteInTheAcronym", "P\nZed\n.\nW\nA\x7f" "BC\nQ\n", "", 0, "", "ORZACODE.ABC", {{Handle, "Zed"}}},
    {"ARefusedLine", ProgrammerScript("4x"), "", 2,
     "appgen: line 4: AGE takes digits, minus, full stop, capital E and small e; character 2, small x, is not one "
     "of them; nothing was written\n", "", {}},
    // A script written before the summary: its acronym is no answer to it.
    {"NoAnswerToTheSummary", "P\nZed\n.\nABC\nQ\n", "", 2,
     "appgen: line 4: \"ABC\" is no field's number or label, nor W or S; nothing was written\n", "", {}},
    // The locale's set is UTF-8: a Latin-1 byte is no character, the euro sign not the code page's.
    {"ALatin1ByteUnderUtf8", "P\nJos\xe9\n", "", 2,
     "appgen: line 2: HANDLE: the bytes of character 4 are no UTF-8, which is the locale's character set; nothing "
     "was written\n", "", {}},
    {"ACharacterTheCodePageLacks", "P\n5 \xe2\x82\xac\n", "", 2,
     "appgen: line 2: HANDLE: character 3 is one that the code page lacks; nothing was written\n", "", {}},
    {"ASummaryLineSaidBackInTheLocalesSet", "P\nZed\n.\nJos\xc3\xa9\n", "", 2,
     "appgen: line 4: \"Jos\xc3\xa9\" is no field's number or label, nor W or S; nothing was written\n", "", {}},
    {"TheInputEndsInsideAnApplication", "P\nZed\n", "", 2,
     "appgen: line 2: the input ended inside an application; nothing was written\n", "", {}},
    {"AMenuLineThatChoosesNothing", "X\n", "", 2,
     "appgen: line 1: No position is chosen by \"X\": type its number or its key, or Q\n", "", {}},
};

class PlainScriptCase : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(PlainScriptCase, LeavesItsFileOrItsStatus) {
    const ScriptCase& c = GetParam();
    ScratchFolder folder;
    DetachedRun run = RunScript(folder.Path(), c.Answers, "", c.Arguments);
    ASSERT_TRUE(run.Status.has_value());
    EXPECT_EQ(*run.Status, ExitedWith(c.Status)) << run.Stderr;
    EXPECT_EQ(run.Stderr, c.Stderr);
    std::vector<std::string> expected = {"answers.txt"};
    if (!c.File.empty()) expected.push_back(c.File);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(FolderEntries(folder.Path()), expected) << run.Stdout;
    if (c.File.empty()) return;
    EXPECT_NE(run.Stdout.find("\nYour application is written to " + c.File + ".\n"), std::string::npos) << run.Stdout;
    ApplicationRecord record = ApplicationInFile(FileBytes(folder.Path() / c.File));
    EXPECT_EQ(record.PositionCode, 2);
    for (const auto& [field, value] : c.Fields) EXPECT_EQ(FieldText(record, field), value) << static_cast<int>(field);
}

INSTANTIATE_TEST_SUITE_P(Sessions, PlainScriptCase, ::testing::ValuesIn(ScriptCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PlainScript, TheManualsAnswersFileWritesTheProgrammersApplication) {
    ScratchFolder folder;
    std::string answers = ManualsAnswersFile();
    ASSERT_EQ(answers, ProgrammerScript("42")) << "the manual's example is not the one this test knows";
    DetachedRun run = RunScript(folder.Path(), answers);
    ASSERT_TRUE(run.Status.has_value());
    EXPECT_EQ(*run.Status, ExitedWith(0)) << run.Stderr;
    EXPECT_EQ(run.Stderr, "");
    EXPECT_NE(run.Stdout.find(ClosingWords), std::string::npos) << run.Stdout;
    EXPECT_NE(run.Stdout.find("\n4. PHONE NUMBER: 5551234567\n"), std::string::npos) << run.Stdout;
    EXPECT_EQ(FieldText(ApplicationInFile(FileBytes(folder.Path() / "ORZACODE.ABC")), PhoneNumber), "5551234567");
    for (char c : run.Stdout)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "control byte " << int(c);
}

// The same script run twice with --no-replace: the second run finds the
// name taken and ends, its next line (Q) never taken for an acronym.
TEST(PlainScript, ATakenNameEndsAScriptWithStatusTwoAndWritesNothing) {
    ScratchFolder folder;
    DetachedRun first = RunScript(folder.Path(), ProgrammerScript("24"), "", "--no-replace");
    ASSERT_TRUE(first.Status.has_value());
    ASSERT_EQ(*first.Status, ExitedWith(0)) << first.Stderr;
    std::string written = FileBytes(folder.Path() / "ORZACODE.ABC");
    DetachedRun second = RunScript(folder.Path(), ProgrammerScript("42"), "", "--no-replace");
    ASSERT_TRUE(second.Status.has_value());
    EXPECT_EQ(*second.Status, ExitedWith(2));
    EXPECT_EQ(second.Stderr, "appgen: line 12: ORZACODE.ABC is taken; nothing was written\n");
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"ORZACODE.ABC", "answers.txt"}));
    EXPECT_EQ(FileBytes(folder.Path() / "ORZACODE.ABC"), written) << "the first run's file stays";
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

TEST(PlainScript, AFileThatCannotBeWrittenIsSaidOnStandardErrorAndEndsWithStatusOne) {
    ScratchFolder folder;
    fs::create_directory(folder.Path() / "ORZACODE.ABC");  // the name is a folder
    DetachedRun run = RunScript(folder.Path(), ProgrammerScript("42"));
    ASSERT_TRUE(run.Status.has_value());
    EXPECT_EQ(*run.Status, ExitedWith(1));
    EXPECT_TRUE(run.Stderr.starts_with("appgen: Could not write ORZACODE.ABC: ")) << run.Stderr;
    EXPECT_EQ(run.Stdout.find("Could not write"), std::string::npos) << run.Stdout;
    EXPECT_NE(run.Stdout.find(ClosingWords), std::string::npos) << "the run goes on to the menu\n" << run.Stdout;
}

// A folder for standard input cannot be read: that is no end of input.
TEST(PlainScript, AStandardInputThatCannotBeReadIsAnErrorWithStatusOne) {
    ScratchFolder folder;
    fs::create_directory(folder.Path() / "answers");
    SessionOptions options = ShellOptions("exec '" + std::string(APPGEN_PATH) + "' --plain < answers");
    options.WorkingDirectory = folder.Path().string();
    DetachedRun run = RunWithoutTerminal(options);
    ASSERT_TRUE(run.Status.has_value());
    EXPECT_EQ(*run.Status, ExitedWith(1)) << run.Stderr;
    EXPECT_EQ(run.Stderr, "appgen: could not read standard input: Is a directory\n");
    EXPECT_EQ(run.Stdout.find(ClosingWords), std::string::npos) << run.Stdout;
}

// ---- A conversation on pipes ------------------------------------------------

SessionOptions PipedOptions(const fs::path& folder) {
    SessionOptions options = ProgramOptions(APPGEN_PATH, {"--plain"});
    options.WorkingDirectory = folder.string();
    options.Unset = {"TERM"};
    return options;
}

// An expect script, or a screen reader's bridge, answers each prompt only
// once it has come: every line must reach the pipe as it is said.
TEST(PlainPipes, EachPromptComesBeforeItsAnswerIsSent) {
    ScratchFolder folder;
    PipeSession session(PipedOptions(folder.Path()));
    ASSERT_TRUE(session.WaitForOutput(PlainMenuPrompt)) << session.Stdout();
    ASSERT_TRUE(session.Send("P\n"));
    ASSERT_TRUE(session.WaitForOutput("HANDLE: (any characters, up to 30) now: empty\n")) << session.Stdout();
    ASSERT_TRUE(session.Send("Zed\n.\n"));
    ASSERT_TRUE(session.WaitForOutput(SummaryQuestion)) << session.Stdout();
    ASSERT_TRUE(session.Send("W\n"));
    ASSERT_TRUE(session.WaitForOutput(PlainAcronymPrompt)) << session.Stdout();
    ASSERT_TRUE(session.Send("ABC\nQ\n"));
    std::optional<ExitStatus> status = session.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, ExitedWith(0)) << session.Stderr();
    EXPECT_EQ(FieldText(ApplicationInFile(FileBytes(folder.Path() / "ORZACODE.ABC")), Handle), "Zed");
}

// A line longer than any answer is refused as soon as it is, while its
// bytes still come: the run does not wait for its end.
TEST(PlainPipes, ALineTooLongIsRefusedBeforeItEnds) {
    ScratchFolder folder;
    PipeSession session(PipedOptions(folder.Path()));
    ASSERT_TRUE(session.WaitForOutput(PlainMenuPrompt)) << session.Stdout();
    // No line end, and the input stays open. The program may end before all
    // of it is written (the pipe then breaks), so the write's outcome says
    // nothing; its end and its words do.
    session.Send("P\n" + std::string(12 * 1024, 'x'));
    std::optional<ExitStatus> status = session.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still waiting for the line's end";
    EXPECT_EQ(*status, ExitedWith(2));
    EXPECT_EQ(session.Stderr(), "appgen: line 2: the line is longer than 4096 bytes; nothing was written\n");
}

// ---- Character sets ---------------------------------------------------------

// Under a Latin-1 locale é is its one byte, kept as the code page's 0x82
// and said again in Latin-1; a UTF-8 line there is named as such.
TEST(PlainScript, ALatin1LocaleReadsAndSaysLatin1) {
    Latin1LocaleFolder locale;
    if (!locale.Made()) GTEST_SKIP() << Latin1LocaleFolder::Missing;
    ScratchFolder folder;
    DetachedRun run = RunScript(folder.Path(), "P\nJos\xe9\n.\nW\nLAT\nC\n",
                                "LOCPATH='" + locale.Folder() + "' LC_ALL=" + Latin1LocaleFolder::Name);
    EXPECT_EQ(FieldText(ApplicationInFile(FileBytes(folder.Path() / "ORZACODE.LAT")), Handle), "Jos\x82");
    EXPECT_NE(run.Stdout.find("HANDLE: (any characters, up to 30) now: Jos\xe9\n"), std::string::npos) << run.Stdout;

    // A UTF-8 line read as Latin-1: its first byte is a letter that the code page lacks.
    ScratchFolder utf8Folder;
    DetachedRun utf8 = RunScript(utf8Folder.Path(), "P\nZo\xc3\xab\n",
                                 "LOCPATH='" + locale.Folder() + "' LC_ALL=" + Latin1LocaleFolder::Name);
    ASSERT_TRUE(utf8.Status.has_value());
    EXPECT_EQ(*utf8.Status, ExitedWith(2));
    EXPECT_EQ(utf8.Stderr, "appgen: line 2: HANDLE: character 3 read in the locale's character set, Latin-1, is one "
                           "that the code page lacks, though read as UTF-8 the code page has it; --charset=utf8 reads "
                           "the lines as UTF-8; nothing was written\n");
}

// A UTF-8 "Zoë" where the locale gives ASCII: the code page has ë, so the
// refusal names the locale's set as the cause and the option that helps.
TEST(PlainScript, AUtf8LineUnderAnAsciiLocaleNamesTheLocaleAndTheOption) {
    const std::pair<const char*, const char*> locales[] = {{"LANG", "C"}, {"LC_ALL", "POSIX"}, {nullptr, nullptr}};
    for (const auto& [variable, value] : locales) {
        SCOPED_TRACE(variable ? std::string(variable) + "=" + value : "no LANG");
        ScratchFolder folder;
        std::ofstream(folder.Path() / "answers.txt") << "P\nZo\xc3\xab\n";
        SessionOptions options = ProgramOptions(APPGEN_PATH, {"--plain"});
        options.WorkingDirectory = folder.Path().string();
        options.Unset = {"TERM", "LANG", "LC_ALL", "LC_CTYPE"};
        if (variable) options.Environment = {{variable, value}};
        DetachedRun run = RunWithoutTerminal(options, "P\nZo\xc3\xab\n");
        ASSERT_TRUE(run.Status.has_value());
        EXPECT_EQ(*run.Status, ExitedWith(2));
        EXPECT_EQ(run.Stderr, "appgen: line 2: HANDLE: character 3 is not in the locale's character set, ASCII, "
                              "though the code page has it; --charset=utf8 reads the lines as UTF-8; nothing was "
                              "written\n");
    }
    ScratchFolder folder;
    DetachedRun run = RunScript(folder.Path(), "P\nZo\xc3\xab\n.\nW\nZOE\nQ\n", "LC_ALL=C", "--charset=utf8");
    EXPECT_EQ(*run.Status, ExitedWith(0)) << run.Stderr;
    EXPECT_EQ(FieldText(ApplicationInFile(FileBytes(folder.Path() / "ORZACODE.ZOE")), Handle), "Zo\x89");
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
    EXPECT_TRUE(run.Stdout.starts_with("Application Generator  v1.0 - ORZA\n"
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

// What espeak-ng makes of a text: its phonemes (-x), the pauses that
// punctuation makes left out, as words parted by single blanks.
std::string Phonemes(const fs::path& folder, const std::string& text) {
    fs::path file = folder / "said.txt";
    std::ofstream(file) << text;
    std::string command = "espeak-ng -q -x -f '" + file.string() + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    for (std::size_t at; (at = out.find("_:")) != std::string::npos;) out.replace(at, 2, " ");
    return Words(out);
}

bool HasEspeak() { return std::system("command -v espeak-ng >/dev/null 2>&1") == 0; }

// The line of a run's output that starts with start.
std::string LineStarting(const std::string& output, const std::string& start) {
    std::size_t at = output.find("\n" + start);
    if (at == std::string::npos) return "";
    return output.substr(at + 1, output.find('\n', at + 1) - at - 1);
}

// What a listener hears of the prompts: each spoken the same as the plain
// words it stands for, so that no cue is silent: the value now, the
// symbols that the picture takes, the commands of the form.
TEST(PlainMode, ThePromptsAreSpokenWithEveryCue) {
    if (!HasEspeak()) GTEST_SKIP() << "espeak-ng is not installed";
    ScratchFolder folder;
    DetachedRun run = RunScript(folder.Path(), "P\nZed\n<\n\n\n");
    const std::pair<std::string, std::string> heard[] = {
        {LineStarting(run.Stdout, "HANDLE: (any characters, up to 30) now: empty"),
         "handle, any characters, up to thirty, now, empty"},
        {LineStarting(run.Stdout, "HANDLE: (any characters, up to 30) now: Zed"),
         "handle, any characters, up to thirty, now, zed"},
        {LineStarting(run.Stdout, "AGE: "),
         "age, up to two characters, digits, minus, full stop, capital E and small e, now, empty"},
        {LineStarting(run.Stdout, "The form has "),
         "The form has nine fields. Type each answer and Enter. An empty line keeps the value now; a minus alone "
         "empties the field; a less-than sign alone goes back to the field before; a full stop alone ends the form; "
         "a question mark alone says the field again."},
    };
    for (const auto& [prompt, words] : heard) {
        ASSERT_FALSE(prompt.empty()) << run.Stdout;
        EXPECT_EQ(Phonemes(folder.Path(), prompt), Phonemes(folder.Path(), words)) << "the prompt: " << prompt;
    }
    // The cues themselves, each heard.
    std::string age = Phonemes(folder.Path(), LineStarting(run.Stdout, "AGE: "));
    for (const char* cue : {"minus", "full stop", "capital E", "small e", "now"})
        EXPECT_NE(age.find(Phonemes(folder.Path(), cue)), std::string::npos) << cue << " is not heard in " << age;
}

// A refusal read aloud names the character and what the field takes.
TEST(PlainMode, ARefusalIsSpokenWithTheCharacterNamed) {
    if (!HasEspeak()) GTEST_SKIP() << "espeak-ng is not installed";
    ScratchFolder folder;
    DetachedRun run = RunScript(folder.Path(), "P\nZed\nZed\n42\n(555) 123-4567\n");
    std::string refusal = run.Stderr.substr(run.Stderr.find("PHONE NUMBER"));
    EXPECT_EQ(Phonemes(folder.Path(), refusal),
              Phonemes(folder.Path(), "PHONE NUMBER takes digits, minus, full stop, capital E and small e; "
                                      "character 1, left parenthesis, is not one of them; nothing was written"))
        << refusal;
}

// The first field's prompt spoken into a sound file: more than a second of
// speech.
TEST(PlainMode, AFieldsPromptIsSpokenIntoSpeech) {
    if (!HasEspeak()) GTEST_SKIP() << "espeak-ng is not installed";
    ScratchFolder folder;
    DetachedRun run = RunScript(folder.Path(), "P\n");
    std::string prompt = LineStarting(run.Stdout, "HANDLE:");
    ASSERT_FALSE(prompt.empty()) << run.Stdout;
    std::ofstream(folder.Path() / "prompt.txt") << prompt;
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
