// The round trip: each position's form filled in the real program on a
// pseudo-terminal, the application written, and `appread --json` giving
// back every field as it was typed; and a second application of the same
// run carrying the first one's answers.
#include <nlohmann/json.hpp>

#include <memory>

#include "reader_support.h"
#include "tests/harness/terminal_session.h"
#include "tests/support/keys.h"

namespace {

using namespace reader_test;
using namespace e2e;
using nlohmann::json;

constexpr const char* MenuPrompt = "-- Your Choice : ";
constexpr const char* AcronymQuestion = "Which is your handles 3 letter acrynym : ";
constexpr std::size_t TypedAtOnce = 8;  // well within the PC's keyboard buffer

// What a user types into the field, and what the field then holds: quotes,
// backslashes and commas in the free text, digits in the number fields, a
// lower-case letter where the picture makes it upper case.
struct Answer {
    std::string Typed, Stored, Shown;
};

Answer AnswerFor(const FormFieldLayout& field) {
    std::string picture = field.Picture;
    if (picture == "!") return {"y", "Y", "Y"};
    if (picture.find('#') != std::string::npos) {
        std::string digits = ValueFor(field);
        std::string shown = digits;
        if (picture == "###-###-####") shown = digits.substr(0, 3) + "-" + digits.substr(3, 3) + "-" + digits.substr(6);
        return {digits, digits, shown};
    }
    std::string text = std::to_string(field.Id) + " \"Q\" a\\b, " + LayoutOf(field.Field).Name;
    text = text.substr(0, picture.size());
    return {text, text, text};
}

class ApplicationRun {
public:
    ApplicationRun() {
        SessionOptions options = ProgramOptions(APPGEN_PATH);
        options.WorkingDirectory = folder_.Path().string();
        options.Environment = {{"LC_ALL", "C.UTF-8"}};
        session_ = std::make_unique<TerminalSession>(options);
    }

    TerminalSession& S() { return *session_; }
    const ScratchFolder& Folder() const { return folder_; }

    void ToMenu() {
        ASSERT_TRUE(S().WaitForText(28, 20, "Application Generator  v1.0")) << S().Dump();
        S().Send("x");
        ASSERT_TRUE(S().WaitForText(1, 1, MenuPrompt)) << S().Dump();
    }

    // Menu key, past the requirements screen, every field answered in the
    // form's order (or none: the form left as it comes up), F10 and the
    // acronym; back at the menu.
    void Apply(const PositionLayout& position, char menuKey, const std::string& acronym, bool answer = true) {
        S().Send(std::string(1, menuKey));
        ASSERT_TRUE(S().WaitUntil([&] { return S().RowText(1).empty(); })) << S().Dump();
        S().Send("x");
        const FormFieldLayout& first = position.Fields.front();
        ASSERT_TRUE(S().WaitForText(5, 6, "HANDLE:")) << S().Dump();
        ASSERT_TRUE(S().WaitForQuiet()) << S().Dump();
        if (answer) {
            ASSERT_TRUE(S().WaitForCursor(first.X, first.Y)) << S().Dump();
        }
        for (const FormFieldLayout& field : position.Fields) {
            if (!answer) break;
            ASSERT_TRUE(S().WaitForCursor(field.X, field.Y)) << field.Id << "\n" << S().Dump();
            ASSERT_NO_FATAL_FAILURE(Type(field, AnswerFor(field)));
            S().Send(keys::Tab);
        }
        S().Send(keys::F(10));
        ASSERT_TRUE(S().WaitForText(1, 1, AcronymQuestion)) << S().Dump();
        S().Send(acronym);
        S().Send(keys::Enter);
        ASSERT_TRUE(S().WaitForText(1, 1, MenuPrompt)) << S().Dump();
    }

    void Quit() {
        S().Send("q");
        ASSERT_TRUE(S().WaitForScreenContaining("Now, all you must do is simply")) << S().Dump();
        S().Send("x");
        auto status = S().WaitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, ExitedWith(0)) << Describe(*status);
    }

    json ReadBack(const std::string& name) {
        RunResult r = RunAppread({"--json", name}, folder_.Path());
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(Lines(r.Out).size(), 1u) << r.Out;
        return json::parse(r.Out);
    }

private:
    // The free text a few characters at a time, each piece seen on the
    // screen before the next; a number field at once.
    void Type(const FormFieldLayout& field, const Answer& answer) {
        if (answer.Typed != answer.Shown || answer.Typed.size() <= TypedAtOnce) {
            S().Send(answer.Typed);
            ASSERT_TRUE(S().WaitForText(field.X, field.Y, answer.Shown)) << S().Dump();
            return;
        }
        for (std::size_t at = 0; at < answer.Typed.size(); at += TypedAtOnce) {
            S().Send(answer.Typed.substr(at, TypedAtOnce));
            std::string sofar = answer.Typed.substr(0, at + TypedAtOnce);
            ASSERT_TRUE(S().WaitForText(field.X, field.Y, sofar)) << S().Dump();
        }
    }

    ScratchFolder folder_;
    std::unique_ptr<TerminalSession> session_;
};

struct PositionCase {
    std::uint8_t Code;
    char MenuKey;
};

void PrintTo(const PositionCase& c, std::ostream* out) { *out << PositionOfCode(c.Code)->Name; }

class RoundTrip : public ::testing::TestWithParam<PositionCase> {};

TEST_P(RoundTrip, EveryTypedFieldComesBackFromTheJson) {
    const PositionLayout& position = *PositionOfCode(GetParam().Code);
    ApplicationRun run;
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.Apply(position, GetParam().MenuKey, "RTX"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    json application = run.ReadBack(FileName(position, "RTX"));
    EXPECT_EQ(application["file"], FileName(position, "RTX"));
    EXPECT_EQ(application["position_code"], position.Code);
    EXPECT_EQ(application["position"], position.Name);
    std::set<std::string> typed;
    for (const FormFieldLayout& field : position.Fields) {
        const RecordFieldLayout& layout = LayoutOf(field.Field);
        const json& value = layout.Line ? application["descriptions"][layout.Line - 1] : application[layout.Key];
        EXPECT_EQ(value, AnswerFor(field).Stored) << layout.Name;
        typed.insert(layout.Key);
    }
    // What the form does not show stays empty in a first application.
    for (const RecordFieldLayout& field : RecordStrings) {
        json empty = field.Line ? json::array({"", "", "", "", ""}) : json("");
        if (!typed.count(field.Key)) {
            EXPECT_EQ(application[field.Key], empty) << field.Key;
        }
    }
    RunResult check = RunAppread({"--check", FileName(position, "RTX")}, run.Folder().Path());
    EXPECT_EQ(check.Out, "") << "appgen's file is sound";
    EXPECT_EQ(check.Status, 0);
}

INSTANTIATE_TEST_SUITE_P(Positions, RoundTrip,
                         ::testing::Values(PositionCase{1, 'a'}, PositionCase{2, 'p'}, PositionCase{3, 'c'},
                                           PositionCase{4, 'd'}, PositionCase{6, 'v'}),
                         [](const auto& info) { return std::string(1, info.param.MenuKey); });

// An ANSI artist's application and then a distribution site's in one run,
// the second form left as it comes up: the second file carries every ANSI
// answer, those its form shows and those it does not.
TEST(RoundTripInOneRun, TheSecondApplicationCarriesTheFirstOnesAnswers) {
    const PositionLayout& ansi = *PositionOfCode(1);
    const PositionLayout& dist = *PositionOfCode(4);
    ApplicationRun run;
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.Apply(ansi, 'a', "ONE"));
    ASSERT_NO_FATAL_FAILURE(run.Apply(dist, 'd', "TWO", false));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    json second = run.ReadBack("ORZADIST.TWO");
    EXPECT_EQ(second["position_code"], 4);
    for (const FormFieldLayout& field : ansi.Fields) {
        const RecordFieldLayout& layout = LayoutOf(field.Field);
        const json& value = layout.Line ? second["descriptions"][layout.Line - 1] : second[layout.Key];
        EXPECT_EQ(value, AnswerFor(field).Stored) << layout.Name;
    }
    EXPECT_EQ(second["bbs_name"], "");
    EXPECT_EQ(second["hd_space"], "");
    RunResult text = RunAppread({"ORZADIST.TWO"}, run.Folder().Path());
    EXPECT_NE(text.Out.find("Not on this position's form"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("  CAN ANIMATE                   Y\n"), std::string::npos) << text.Out;
}

}  // namespace
