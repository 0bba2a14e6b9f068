// Each display adapter of --adapter through the whole program: the title, a
// requirements screen, the programmer's form typed into and left with F10,
// the acronym and the file, the closing screen. Every adapter draws the
// screens into the colour memory; the writers of the fields take the memory
// chosen at start-up, which on the monochrome adapter (started in mode 7)
// is the monochrome memory, while the display shows the colour one after
// the program's mode set: there the typing lands in the record unseen.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/e2e/app_run_support.h"

namespace {

using namespace e2e;
using namespace app_run;

struct AdapterCase {
    const char* Word;       // of --adapter
    bool FieldsShown;       // the typed field appears on the screen
};
void PrintTo(const AdapterCase& c, std::ostream* out) { *out << c.Word; }

constexpr AdapterCase Adapters[] = {
    {"vga", true}, {"ega", true}, {"cga", true}, {"mono", false}, {"ega43", true}, {"vga50", true},
};

constexpr char ProgrammerKey = 'P';
constexpr const char* ProgrammerStem = "ORZACODE";
constexpr const char* RequirementsText = "If you are accepted as an ORZA Programmer";

class AdapterRun : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterRun, ScreensAFormAndItsFile) {
    const AdapterCase& adapter = GetParam();
    ScratchFolder folder;
    SessionOptions options = ProgramIn(folder.Path());
    options.Arguments = {std::string("--adapter=") + adapter.Word};
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());

    ASSERT_TRUE(run.S().Send(std::string(1, ProgrammerKey)));
    ASSERT_TRUE(run.S().WaitForScreenContaining(RequirementsText)) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(" "));
    ASSERT_TRUE(run.S().WaitForText(FirstLabelColumn, FirstLabelRow, FirstLabel)) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet()) << run.S().Dump();

    const std::string handle = "Vector";
    ASSERT_TRUE(run.S().Send(handle));
    ASSERT_TRUE(run.S().WaitForCursor(FirstFieldColumn + static_cast<int>(handle.size()), FirstLabelRow))
        << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet()) << run.S().Dump();
    std::string shown = run.S().RowText(FirstLabelRow);
    if (adapter.FieldsShown)
        EXPECT_NE(shown.find(std::string(FirstLabel) + " " + handle), std::string::npos) << run.S().Dump();
    else
        EXPECT_EQ(shown.find(handle), std::string::npos) << run.S().Dump();

    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("VEC"));
    ASSERT_NO_FATAL_FAILURE(run.Quit());
    run.ExpectNoSanitizerReport();

    fs::path file = folder.Path() / (std::string(ProgrammerStem) + ".VEC");
    ASSERT_TRUE(fs::exists(file)) << "no application file";
    std::string bytes = FileBytes(file);
    EXPECT_EQ(ApplicationFileProblems(file.filename().string(), bytes), "");
    EXPECT_EQ(FieldText(ApplicationInFile(bytes), position_layouts::Handle), handle);
}

INSTANTIATE_TEST_SUITE_P(Adapters, AdapterRun, ::testing::ValuesIn(Adapters),
                         [](const auto& info) { return std::string(info.param.Word); });

}  // namespace
