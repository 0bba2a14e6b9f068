// The program where many applicants share one folder and sessions are left
// unattended: with --no-replace a taken name is said so and the acronym is
// asked again with the answers kept; with --idle-timeout a session that
// gets no key ends with status 0 and writes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/app_run_support.h"

namespace {

using namespace e2e;
using namespace app_run;

constexpr char Programmer = 'p';
constexpr const char* TakenName = "ORZACODE.DUP";
constexpr const char* TakenMessage = "ORZACODE.DUP is taken - press a key";

e2e::SessionOptions WithArguments(e2e::SessionOptions options, std::vector<std::string> arguments) {
    options.Arguments = std::move(arguments);
    return options;
}

// To the acronym question of a programmer's form with this handle typed.
void HandleToAcronym(AppRun& run, const std::string& handle) {
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().Send(handle));
    ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, handle)) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
}

// The taken name's message on row 1, light red, until a key; then the
// acronym question again, its line empty.
void ExpectNameTaken(AppRun& run) {
    ASSERT_TRUE(run.S().WaitForText(1, 1, TakenMessage)) << run.S().Dump();
    EXPECT_EQ(run.S().RowText(1), TakenMessage);
    for (int column = 1; column <= static_cast<int>(std::string(TakenMessage).size()); ++column) {
        if (TakenMessage[column - 1] == ' ') continue;
        EXPECT_EQ(run.S().CellAt(column, 1).Foreground, WriteFailureColour) << "column " << column;
    }
    ASSERT_TRUE(run.S().Send(" "));
    ASSERT_NO_FATAL_FAILURE(run.WaitForAcronymQuestion());
    EXPECT_EQ(run.S().RowText(1), std::string(app_run::AcronymQuestion).substr(0, 40)) << run.S().Dump();
}

class NoReplace : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WriteApplication(folder_.Path(), Programmer, "First", "DUP"));
        first_ = FileBytes(folder_.Path() / TakenName);
        ASSERT_EQ(first_.size(), ApplicationFileSize);
    }
    ScratchFolder folder_;
    std::string first_;
};

// The second applicant chose the first one's acronym: told so, and asked
// again; the application goes under the second answer with all that was
// typed, and the first stays as it was.
TEST_F(NoReplace, ATakenNameIsSaidAndTheAcronymAskedAgainWithTheAnswersKept) {
    AppRun run(WithArguments(ProgramIn(folder_.Path()), {"--no-replace"}));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(HandleToAcronym(run, "Second"));
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("DUP"));
    ASSERT_TRUE(run.S().Send(keys::Enter));
    ASSERT_NO_FATAL_FAILURE(ExpectNameTaken(run));
    // Taken again: asked again.
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("DUP"));
    ASSERT_TRUE(run.S().Send(keys::Enter));
    ASSERT_NO_FATAL_FAILURE(ExpectNameTaken(run));
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("DU2"));

    EXPECT_EQ(FolderEntries(folder_.Path()), (std::vector<std::string>{"ORZACODE.DU2", TakenName}));
    EXPECT_TRUE(FileBytes(folder_.Path() / TakenName) == first_) << "the first application changed";
    std::string second = FileBytes(folder_.Path() / "ORZACODE.DU2");
    EXPECT_EQ(ApplicationFileProblems("ORZACODE.DU2", second), "");
    EXPECT_EQ(ApplicationInFile(second).Handle.Str(), "Second");
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    run.ExpectNoSanitizerReport();
}

// A free name is written at once, as without the option.
TEST_F(NoReplace, AFreeNameIsWrittenAtOnce) {
    AppRun run(WithArguments(ProgramIn(folder_.Path()), {"--no-replace"}));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(HandleToAcronym(run, "Other"));
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("OTH"));
    EXPECT_EQ(ApplicationInFile(FileBytes(folder_.Path() / "ORZACODE.OTH")).Handle.Str(), "Other");
    EXPECT_TRUE(FileBytes(folder_.Path() / TakenName) == first_);
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

// Without the option the second application replaces the first.
TEST_F(NoReplace, WithoutTheOptionTheLastApplicationStands) {
    AppRun run(ProgramIn(folder_.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(HandleToAcronym(run, "Second"));
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("DUP"));
    EXPECT_EQ(FolderEntries(folder_.Path()), std::vector<std::string>{TakenName});
    EXPECT_EQ(ApplicationInFile(FileBytes(folder_.Path() / TakenName)).Handle.Str(), "Second");
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

// --- The idle limit ------------------------------------------------------------

constexpr int IdleSeconds = 1;
// Well beyond the limit, for a sanitized program on a busy machine.
constexpr Milliseconds IdleEndWithin{8000};

// The end of an idle session: status 0, the terminal given back, a line
// that says why, and no file.
void ExpectIdleEnd(AppRun& run, const fs::path& folder) {
    std::optional<ExitStatus> status = run.S().WaitForExit(IdleEndWithin);
    ASSERT_TRUE(status.has_value()) << "an idle session goes on\n" << run.S().Dump();
    EXPECT_EQ(*status, ExitedWith(0)) << Describe(*status);
    EXPECT_EQ(run.S().TerminalGivenBack(), "") << run.S().Dump();
    EXPECT_TRUE(run.S().ScreenContains("appgen: ended after 1 second without a key")) << run.S().Dump();
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{}) << "an unfinished application was written";
    run.ExpectNoSanitizerReport();
}

e2e::SessionOptions IdleProgramIn(const fs::path& folder) {
    return WithArguments(ProgramIn(folder), {"--idle-timeout=" + std::to_string(IdleSeconds)});
}

TEST(IdleTimeout, AnIdleTitleEnds) {
    ScratchFolder folder;
    AppRun run(IdleProgramIn(folder.Path()));
    ASSERT_NO_FATAL_FAILURE(run.WaitForTitle());
    ExpectIdleEnd(run, folder.Path());
}

// Left in the form, or with the acronym typed but not ended: nothing is
// written.
TEST(IdleTimeout, AnApplicationLeftInTheFormIsNotWritten) {
    ScratchFolder folder;
    AppRun run(IdleProgramIn(folder.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    ASSERT_TRUE(run.S().Send("Gone"));
    ExpectIdleEnd(run, folder.Path());
}

TEST(IdleTimeout, AnAcronymNotEndedIsNotWritten) {
    ScratchFolder folder;
    AppRun run(IdleProgramIn(folder.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(HandleToAcronym(run, "Gone"));
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("GON"));
    ExpectIdleEnd(run, folder.Path());
}

// The line that says why counts the seconds as one says them.
struct IdleLineCase {
    unsigned Seconds;
    const char* Line;
};
void PrintTo(const IdleLineCase& c, std::ostream* out) { *out << c.Seconds << " s"; }

class IdleTimeoutLine : public ::testing::TestWithParam<IdleLineCase> {};

TEST_P(IdleTimeoutLine, SaysTheSecondsAsTheyAreSaid) {
    ScratchFolder folder;
    AppRun run(WithArguments(ProgramIn(folder.Path()), {"--idle-timeout=" + std::to_string(GetParam().Seconds)}));
    ASSERT_NO_FATAL_FAILURE(run.WaitForTitle());
    std::optional<ExitStatus> status = run.S().WaitForExit(IdleEndWithin + Milliseconds{1000});
    ASSERT_TRUE(status.has_value()) << "an idle session goes on\n" << run.S().Dump();
    EXPECT_EQ(*status, ExitedWith(0)) << Describe(*status);
    EXPECT_TRUE(run.S().ScreenContains(GetParam().Line)) << run.S().Dump();
}

INSTANTIATE_TEST_SUITE_P(Limits, IdleTimeoutLine,
                         ::testing::Values(IdleLineCase{1, "appgen: ended after 1 second without a key"},
                                           IdleLineCase{2, "appgen: ended after 2 seconds without a key"}),
                         [](const auto& info) { return std::to_string(info.param.Seconds) + "Seconds"; });

// Each key starts the count again: an applicant who types slowly, a key
// every third of the limit, is never cut off.
TEST(IdleTimeout, KeysStartTheCountAgain) {
    ScratchFolder folder;
    AppRun run(WithArguments(ProgramIn(folder.Path()), {"--idle-timeout=2"}));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(Programmer));
    const std::string handle = "Slowly";
    for (std::size_t i = 0; i < handle.size(); ++i) {
        std::this_thread::sleep_for(Milliseconds{650});
        ASSERT_TRUE(run.S().Send(handle.substr(i, 1)));
        ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, handle.substr(0, i + 1))) << run.S().Dump();
    }
    ASSERT_TRUE(run.S().Running()) << "cut off while typing";
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("SLO"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    EXPECT_EQ(ApplicationInFile(FileBytes(folder.Path() / "ORZACODE.SLO")).Handle.Str(), "Slowly");
}

}  // namespace
