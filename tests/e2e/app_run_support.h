// What the end-to-end tests of random use, faults and terminal kinds share:
// the program run in a scratch folder and driven along its road, the
// soundness check of an application file, and the search for a sanitizer
// report in what the program wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/terminal_session.h"
#include "tests/support/application_file.h"
#include "tests/support/files.h"
#include "tests/support/keys.h"
#include "tests/support/position_layouts.h"

namespace app_run {

namespace fs = std::filesystem;

inline constexpr const char* TitleText = "Application Generator  v1.0";
inline constexpr int TitleColumn = 28, TitleRow = 20;
inline constexpr const char* MenuPrompt = "-- Your Choice : ";
inline constexpr const char* MenuFirstChoice = "A)nsi Artist";
inline constexpr int MenuChoiceColumn = 26, MenuChoiceRow = 16;
inline constexpr const char* AcronymQuestion = "Which is your handles 3 letter acrynym : ";
inline constexpr int AcronymColumn = 42;  // the first typed character
inline constexpr const char* WriteFailureStart = "Could not write ";
inline constexpr int WriteFailureColour = 12;  // light red
inline constexpr const char* EraseQuestion = "Erase all entries!  Are you sure? (Y/N)";
inline constexpr int EraseColumn = 21, EraseRow = 24;
inline constexpr const char* ClosingText = "Now, all you must do is simply";
inline constexpr int ClosingColumn = 24, ClosingRow = 7;
inline constexpr const char* FirstLabel = "HANDLE:";
inline constexpr int FirstLabelColumn = 5, FirstLabelRow = 6;
inline constexpr int FirstFieldColumn = 13;

// --- The application file ----------------------------------------------------

struct Position {
    char MenuKey;
    const char* Stem;
    int Code;
};
inline const std::vector<Position>& Positions() {
    static const std::vector<Position> positions = [] {
        std::vector<Position> all;
        for (const auto& form : position_layouts::Forms()) all.push_back({form.menuKey, form.stem, form.positionCode});
        return all;
    }();
    return positions;
}

// The longest text that typing can put into each string of the record (a
// value typed into a wider field of another position included), and which
// strings only take the numeric characters of a "#" position.
struct StringRule {
    RecordField Field;
    std::size_t Longest;
    bool Numeric, UpperCase;
};
inline const std::vector<StringRule>& StringRules() {
    using namespace position_layouts;
    static const std::vector<StringRule> rules = [] {
        std::vector<StringRule> all = {
            {Handle, 30, false, false},       {RealName, 30, false, false},  {PhoneNumber, 10, true, false},
            {CityState, 30, false, false},    {Age, 2, true, false},         {YearsActive, 2, true, false},
            {WorkCount, 4, true, false},      {CanAnimate, 1, false, true},  {CanMultiPage, 1, false, true},
            {Affiliations, 30, false, false}, {ToolsUsed, 30, false, false}, {BbsName, 30, false, false},
            {NetsOnline, 30, false, false},   {Reserved, 0, false, false},  // never bound
            {HdSpace, 10, true, false},       {BbsPhone, 10, true, false},
        };
        for (int line = 1; line <= 5; ++line) all.push_back({DescriptionLine(line), 24, false, false});
        return all;
    }();
    return rules;
}

inline bool IsNumericCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'E' || c == 'e';
}

// What is wrong with an application file of this name and these bytes, one
// line each; empty when it is sound: 1944 bytes, slot 0 all zeros, the
// position code of its stem, every string within its maximum and holding
// only what its fields accept.
inline std::string ApplicationFileProblems(const std::string& name, const std::string& bytes) {
    std::string problems;
    auto problem = [&](const std::string& text) { problems += name + ": " + text + "\n"; };
    if (name.find(".tmp-") != std::string::npos) problem("a temporary file was left behind");
    const Position* position = nullptr;
    for (const Position& p : Positions())
        if (name.rfind(std::string(p.Stem) + ".", 0) == 0) position = &p;
    if (!position) problem("not named after a position");
    if (bytes.size() != ApplicationFileSize) {
        problem("holds " + std::to_string(bytes.size()) + " bytes, not 1944");
        return problems;
    }
    if (bytes.find_first_not_of('\0') < ApplicationSlotOffset) problem("slot 0 is not all zeros");
    ApplicationRecord record = ApplicationInFile(bytes);
    std::uint8_t code = record.PositionCode;
    if (code != 1 && code != 2 && code != 3 && code != 4 && code != 6)
        problem("position code " + std::to_string(code));
    else if (position && code != position->Code)
        problem("position code " + std::to_string(code) + " in a file of " + position->Stem);
    for (const StringRule& rule : StringRules()) {
        const RecordFieldLayout& layout = LayoutOf(rule.Field);
        std::size_t length = *FieldRef(record, layout).Length;
        std::string where = std::string(layout.Name) + " string";
        if (length > layout.MaxLength) {
            problem(where + " has length " + std::to_string(length) + " over its maximum");
            continue;
        }
        if (length > rule.Longest)
            problem(where + " has length " + std::to_string(length) + ", longer than typing allows");
        for (char c : FieldText(record, rule.Field)) {
            // The code page's characters from 128 up are typed as text;
            // the control bytes never are.
            auto byte = static_cast<unsigned char>(c);
            if (byte < 32 || byte == 127)
                problem(where + " holds the untypable byte " + std::to_string(byte));
            else if (rule.Numeric && !IsNumericCharacter(c))
                problem(where + " holds '" + std::string(1, c) + "' in a numeric field");
            else if (rule.UpperCase && c >= 'a' && c <= 'z')
                problem(where + " holds a lower-case letter");
        }
    }
    return problems;
}

// Every file of the folder checked; empty when all are sound.
inline std::string FolderProblems(const fs::path& folder) {
    std::string problems;
    for (const std::string& name : FolderEntries(folder)) {
        if (!fs::is_regular_file(folder / name)) {
            problems += name + ": not a regular file\n";
            continue;
        }
        problems += ApplicationFileProblems(name, FileBytes(folder / name));
    }
    return problems;
}

// --- What the program wrote ------------------------------------------------

// The sanitizers write their reports to standard error, which is the
// terminal: the first line of one found in the output, or empty.
inline std::string SanitizerReport(std::string_view output) {
    for (std::string_view mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                                  "SUMMARY: AddressSanitizer", "SUMMARY: UndefinedBehaviorSanitizer"}) {
        std::size_t at = output.find(mark);
        if (at == std::string_view::npos) continue;
        std::size_t start = output.rfind('\n', at);
        start = start == std::string_view::npos ? 0 : start + 1;
        std::size_t end = output.find_first_of("\r\n", at);
        return std::string(output.substr(start, end == std::string_view::npos ? end : end - start));
    }
    return "";
}

// --- The program and its road ------------------------------------------------

inline e2e::SessionOptions ProgramIn(const fs::path& folder, std::string term = "xterm-256color") {
    e2e::SessionOptions options = e2e::ProgramOptions(APPGEN_PATH);
    options.WorkingDirectory = folder.string();
    options.Environment = {{"TERM", std::move(term)}};
    return options;
}

// The program on a pseudo-terminal, with the steps of its road. Each step
// asserts; call it within ASSERT_NO_FATAL_FAILURE.
class AppRun {
public:
    explicit AppRun(e2e::SessionOptions options) : session_(std::move(options)) {}

    e2e::TerminalSession& S() { return session_; }

    void WaitForTitle() { ASSERT_TRUE(session_.WaitForText(TitleColumn, TitleRow, TitleText)) << session_.Dump(); }
    void WaitForMenu() {
        ASSERT_TRUE(session_.WaitForText(1, 1, MenuPrompt)) << session_.Dump();
        ASSERT_TRUE(session_.WaitForText(MenuChoiceColumn, MenuChoiceRow, MenuFirstChoice)) << session_.Dump();
    }
    void ToMenu() {
        ASSERT_NO_FATAL_FAILURE(WaitForTitle());
        ASSERT_TRUE(session_.Send(" "));
        ASSERT_NO_FATAL_FAILURE(WaitForMenu());
    }
    // From the menu past the requirements screen into the running form, the
    // cursor in its first field.
    void OpenForm(char menuKey) {
        ASSERT_TRUE(session_.Send(std::string(1, menuKey)));
        ASSERT_TRUE(session_.WaitUntil([&] { return session_.RowText(1).empty(); })) << session_.Dump();
        ASSERT_TRUE(session_.Send(" "));
        ASSERT_TRUE(session_.WaitForText(FirstLabelColumn, FirstLabelRow, FirstLabel)) << session_.Dump();
        ASSERT_TRUE(session_.WaitUntil([&] {
            e2e::CursorState cursor = session_.Cursor();
            return cursor.Visible && cursor.Row == FirstLabelRow && cursor.Column >= FirstFieldColumn;
        })) << session_.Dump();
    }
    // F10, and the acronym question comes.
    void FinishForm() {
        ASSERT_TRUE(session_.Send(keys::F(10)));
        WaitForAcronymQuestion();
    }
    void WaitForAcronymQuestion() {
        ASSERT_TRUE(session_.WaitForText(1, 1, AcronymQuestion)) << session_.Dump();
        ASSERT_TRUE(session_.WaitForCursor(AcronymColumn, 1)) << session_.Dump();
    }
    void TypeAcronym(const std::string& acronym) {
        ASSERT_TRUE(session_.Send(acronym));
        ASSERT_TRUE(session_.WaitForCursor(AcronymColumn + static_cast<int>(acronym.size()), 1)) << session_.Dump();
    }
    // The acronym typed and Enter: the file is written and the menu is back.
    void AnswerAcronym(const std::string& acronym) {
        ASSERT_NO_FATAL_FAILURE(TypeAcronym(acronym));
        ASSERT_TRUE(session_.Send(keys::Enter));
        ASSERT_NO_FATAL_FAILURE(WaitForMenu());
    }
    // The write failed: its message on row 1 and, after a key, the menu.
    void ExpectWriteFailure(const std::string& message) {
        ASSERT_TRUE(session_.WaitForRowContaining(1, WriteFailureStart)) << session_.Dump();
        EXPECT_EQ(session_.RowText(1), message) << session_.Dump();
        // In light red, every character of it (a blank shows no colour of its own).
        for (int column = 1; column <= static_cast<int>(message.size()); ++column) {
            if (message[static_cast<std::size_t>(column - 1)] == ' ') continue;
            EXPECT_EQ(session_.CellAt(column, 1).Foreground, WriteFailureColour) << "column " << column;
        }
        ASSERT_TRUE(session_.Send(" "));
        ASSERT_NO_FATAL_FAILURE(WaitForMenu());
    }
    // Q, the closing screen, a key: the end with exit code 0 and the
    // terminal given back.
    void Quit() {
        ASSERT_TRUE(session_.Send("q"));
        ASSERT_TRUE(session_.WaitForText(ClosingColumn, ClosingRow, ClosingText)) << session_.Dump();
        ASSERT_TRUE(session_.Send(" "));
        std::optional<e2e::ExitStatus> status = session_.WaitForExit();
        ASSERT_TRUE(status.has_value()) << "the program goes on after the closing screen\n" << session_.Dump();
        EXPECT_EQ(*status, e2e::ExitedWith(0)) << e2e::Describe(*status);
        EXPECT_EQ(session_.TerminalGivenBack(), "") << session_.Dump();
    }
    void ExpectNoSanitizerReport() { EXPECT_EQ(SanitizerReport(session_.Output()), "") << session_.Dump(); }

private:
    e2e::TerminalSession session_;
};

// One whole run in the folder that writes one application, so that a test
// has an earlier file to keep.
inline void WriteApplication(const fs::path& folder, char menuKey, const std::string& handle,
                             const std::string& acronym) {
    AppRun run(ProgramIn(folder));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(menuKey));
    ASSERT_TRUE(run.S().Send(handle));
    ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, handle)) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym(acronym));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

}  // namespace app_run
