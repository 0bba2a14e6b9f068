// The program in a browser: the built page opened in headless Chromium
// (web/tests/drive_page.mjs) and the terminal program in a pseudo-terminal
// given the same keys for one whole application of each position; the
// screens the page draws, cell by cell with their colours, are those the
// terminal shows, and the file the page offers for download is byte for
// byte the one the terminal program writes, which appread checks clean.
// The ordinary form given the same answers writes the same file; and the
// page as applicants with phones, the keyboard alone, screen readers, a
// reload or a broken server meet it (web/tests/page_checks.mjs).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "tests/harness/terminal_session.h"
#include "tests/support/files.h"
#include "tests/support/keys.h"
#include "tests/support/position_layouts.h"

namespace {

using namespace e2e;
using namespace position_layouts;
namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr Milliseconds DriverTimeout{180000};
constexpr Milliseconds SteadyScreen{150};
// How long the page, waiting for a key, must leave the program asleep.
constexpr int IdleMs = 600;
constexpr const char* MenuPrompt = "-- Your Choice : ";
constexpr const char* AcronymQuestion = "Which is your handles 3 letter acrynym : ";
constexpr const char* Acronym = "ABC";
// Every full screen is drawn from row 2 on, its row 1 left blank: the sign
// that the menu's prompt has gone.
const std::string BlankPromptRow(17, ' ');

// One step of the script both sides play. A key is named as the browser's
// keyboard names it; the terminal is sent the bytes an xterm sends for it.
struct Step {
    enum Kind { Type, Press, WaitText, Snapshot, WaitFile, WaitEnded, Idle, Button, Restart } What;
    // Typed text, key name, awaited text, snapshot or file name; for a
    // button of the page (which sends a key), the key's name.
    std::string Text;
    int Column = 0, Row = 0;
    bool PageOnly = false;  // played on the page alone
};

std::string KeyBytes(const std::string& name) {
    if (name == "Enter") return std::string(keys::Enter);
    if (name == "Tab") return std::string(keys::Tab);
    if (name == "F10") return keys::F(10);
    if (name == "Escape") return std::string(keys::Esc);
    if (name == "Alt+d") return keys::Alt('d');
    throw std::invalid_argument("no bytes for the key " + name);
}

// The page's button for a key the browser may keep.
std::string ButtonOf(const std::string& key) {
    if (key == "F10") return "f10";
    if (key == "Escape") return "esc";
    throw std::invalid_argument("the page has no button for " + key);
}

Json ScriptJson(const std::vector<Step>& script) {
    Json steps = Json::array();
    for (const Step& step : script) {
        switch (step.What) {
        case Step::Type: steps.push_back({{"type", step.Text}}); break;
        case Step::Press: steps.push_back({{"press", step.Text}}); break;
        case Step::WaitText:
            steps.push_back({{"waitText", step.Text}, {"column", step.Column}, {"row", step.Row}});
            break;
        case Step::Snapshot: steps.push_back({{"snapshot", step.Text}}); break;
        case Step::WaitFile: steps.push_back({{"waitFile", step.Text}}); break;
        case Step::WaitEnded: steps.push_back({{"waitEnded", true}}); break;
        case Step::Idle: steps.push_back({{"idle", IdleMs}}); break;
        case Step::Button: steps.push_back({{"click", "[data-key=" + ButtonOf(step.Text) + "]"}}); break;
        case Step::Restart: steps.push_back({{"click", "#restart"}}); break;
        }
    }
    return steps;
}

// What a field is given: a value its picture takes whole.
std::string ValueFor(const Field& field) {
    const std::string& picture = field.picture;
    if (picture == Phone) return "5551234567";
    if (picture.find_first_not_of('#') == std::string::npos) return std::string("4213376543").substr(0, picture.size());
    if (picture == "!") return "y";
    std::string text = "Field " + std::to_string(field.id) + " of the form";
    return text.substr(0, picture.size());
}

// The title, the menu, the position's requirements, every placed field
// filled along the Tab order, F10, the acronym, the file, then Q, the
// closing screen and a key to end, and on the page a start again.
// Snapshots of each screen on the way; at the title, the menu and the form
// the page lets the program sleep. A letter typed into each number field
// first is refused with the tone; HANDLE is first given junk that Alt-D
// takes away.
std::vector<Step> WholeApplication(const Form& form) {
    std::vector<Step> s;
    s.push_back({Step::WaitText, "Application Generator  v1.0", 28, 20});
    s.push_back({Step::Snapshot, "title"});
    s.push_back({Step::Idle, ""});
    s.push_back({Step::Type, "x"});
    s.push_back({Step::WaitText, MenuPrompt, 1, 1});
    s.push_back({Step::Snapshot, "menu"});
    s.push_back({Step::Idle, ""});
    s.push_back({Step::Type, std::string(1, form.menuKey)});
    s.push_back({Step::WaitText, BlankPromptRow, 1, 1});
    s.push_back({Step::Snapshot, "requirements"});
    s.push_back({Step::Type, "x"});
    s.push_back({Step::WaitText, "HANDLE:", 5, 6});
    // Alt-D, which some browsers keep, empties the field typed into.
    s.push_back({Step::Type, "junk"});
    s.push_back({Step::Press, "Alt+d"});
    int id = form.fields.front().id;
    for (std::size_t n = 0; n < form.fields.size(); ++n) {
        const Field* field = nullptr;
        for (const Field& f : form.fields)
            if (f.id == id) field = &f;
        if (field == nullptr) throw std::logic_error("the Tab order leaves the placed fields");
        // A letter where only digits go is refused with the tone.
        if (field->picture.front() == '#') s.push_back({Step::Type, "x"});
        s.push_back({Step::Type, ValueFor(*field)});
        s.push_back({Step::Press, "Tab"});
        id = field->right;
    }
    s.push_back({Step::WaitText, "Field 1 of the form", 13, 6});
    s.push_back({Step::Snapshot, "form"});
    s.push_back({Step::Idle, ""});
    // The Courier's is finished with the page's own F10 button.
    if (std::string(form.name) == "Courier") s.push_back({Step::Button, "F10"});
    else s.push_back({Step::Press, "F10"});
    s.push_back({Step::WaitText, AcronymQuestion, 1, 1});
    s.push_back({Step::Type, Acronym});
    s.push_back({Step::Press, "Enter"});
    std::string file = std::string(form.stem) + "." + Acronym;
    s.push_back({Step::WaitFile, file});
    s.push_back({Step::WaitText, MenuPrompt, 1, 1});
    s.push_back({Step::Type, "q"});
    s.push_back({Step::WaitText, BlankPromptRow, 1, 1});
    s.push_back({Step::Snapshot, "closing"});
    s.push_back({Step::Type, "x"});
    s.push_back({Step::WaitEnded, ""});
    s.push_back({Step::Snapshot, "ended"});
    // The page offers to start again: the title once more.
    s.push_back({Step::Restart, "", 0, 0, true});
    s.push_back({Step::WaitText, "Application Generator  v1.0", 28, 20, true});
    return s;
}

std::string Hex(const VgaColour& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.Red, c.Green, c.Blue);
    return text;
}

// A cell as the page's dump names it: its colours as 24-bit values (a
// value that is one of the sixteen reads back as its number here). A
// blank shows no foreground, so it has none.
Json CellJson(const Cell& cell) {
    auto colour = [](bool isDefault, bool direct, const VgaColour& rgb, int pc) -> std::string {
        if (direct) return Hex(rgb);
        if (isDefault) return "default";
        if (pc >= 0 && pc < 16) return Hex(VgaPalette[pc]);
        return "not a colour";
    };
    std::string text = cell.Text.empty() ? " " : cell.Text;
    // A full block shows only its colour: a blank of it, as the page's dump
    // reads one (the program sends either, as the terminal's colours allow).
    if (text == "\u2588")
        return {{"text", " "}, {"fg", "none"},
                {"bg", colour(cell.DefaultForeground, cell.DirectForeground, cell.ForegroundRgb, cell.Foreground)}};
    return {{"text", text},
            {"fg", text == " " ? "none" : colour(cell.DefaultForeground, cell.DirectForeground, cell.ForegroundRgb,
                                                  cell.Foreground)},
            {"bg", colour(cell.DefaultBackground, cell.DirectBackground, cell.BackgroundRgb, cell.Background)}};
}

Json ScreenJson(const TerminalSession& session) {
    Json rows = Json::array();
    for (int row = 1; row <= PcScreenRows; ++row) {
        Json cells = Json::array();
        for (int column = 1; column <= ScreenColumns; ++column) cells.push_back(CellJson(session.CellAt(column, row)));
        rows.push_back(cells);
    }
    // A hidden cursor has no place to compare.
    CursorState cursor = session.Cursor();
    Json place = cursor.Visible ? Json{{"column", cursor.Column}, {"row", cursor.Row}} : Json{{"shown", false}};
    return {{"rows", rows}, {"cursor", place}};
}

struct Played {
    std::map<std::string, Json> Snapshots;
    int Bells = 0;
};

// The terminal program given the script: its screen at each snapshot, and
// the bells it rang.
Played PlayOnTerminal(const std::vector<Step>& script, const fs::path& folder) {
    SessionOptions options = ProgramOptions(APPGEN_PATH);
    options.WorkingDirectory = folder.string();
    TerminalSession session(options);
    Played played;
    for (const Step& step : script) {
        if (step.PageOnly) continue;
        switch (step.What) {
        case Step::Type: EXPECT_TRUE(session.Send(step.Text)); break;
        case Step::Press: EXPECT_TRUE(session.Send(KeyBytes(step.Text))); break;
        case Step::WaitText:
            EXPECT_TRUE(session.WaitForText(step.Column, step.Row, step.Text)) << session.Dump();
            break;
        case Step::Snapshot:
            session.WaitForQuiet(SteadyScreen);
            played.Snapshots[step.Text] = ScreenJson(session);
            break;
        case Step::WaitFile:
            EXPECT_TRUE(session.WaitUntil([&] { return fs::exists(folder / step.Text); })) << step.Text;
            break;
        case Step::WaitEnded: EXPECT_EQ(session.WaitForExit(), ExitedWith(0)); break;
        case Step::Idle: break;  // the page's alone: a terminal program blocks in poll()
        case Step::Button: EXPECT_TRUE(session.Send(KeyBytes(step.Text))); break;
        case Step::Restart: break;
        }
    }
    played.Bells = session.Bells();
    return played;
}

Json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    return Json::parse(in);
}

// The first cells that differ, for the failure message.
std::string Differences(const Json& page, const Json& terminal) {
    std::ostringstream out;
    int shown = 0;
    for (int row = 0; row < PcScreenRows; ++row)
        for (int column = 0; column < ScreenColumns; ++column) {
            const Json& a = page["rows"][row][column];
            const Json& b = terminal["rows"][row][column];
            if (a == b || ++shown > 10) continue;
            out << "  column " << column + 1 << ", row " << row + 1 << ": page " << a.dump() << ", terminal "
                << b.dump() << "\n";
        }
    if (page["cursor"] != terminal["cursor"])
        out << "  cursor: page " << page["cursor"].dump() << ", terminal " << terminal["cursor"].dump() << "\n";
    return out.str();
}

class PageTest : public ::testing::TestWithParam<Form> {};

TEST_P(PageTest, WholeApplicationShowsTheTerminalsScreensAndOffersItsFile) {
    const Form& form = GetParam();
    std::vector<Step> script = WholeApplication(form);
    ScratchFolder scratch;
    fs::path terminalFolder = scratch.Path() / "terminal", pageFolder = PAGE_SHOTS_DIR "/" + std::string(form.name);
    fs::create_directories(terminalFolder);
    fs::remove_all(pageFolder);
    std::ofstream(scratch.Path() / "script.json") << ScriptJson(script).dump();

    DetachedRun driver = RunWithoutTerminal(
        ProgramOptions(NODE_PROGRAM_PATH, {DRIVER_PATH, WEB_PAGE_DIR, (scratch.Path() / "script.json").string(), pageFolder.string()}),
        {}, DriverTimeout);
    ASSERT_EQ(driver.Status, ExitedWith(0)) << driver.Stdout << driver.Stderr;
    Json run = ReadJson(pageFolder / "run.json");
    EXPECT_EQ(run["exitCodes"], Json::array({0}));
    EXPECT_EQ(run["problems"], Json::array()) << run.dump();

    Played terminal = PlayOnTerminal(script, terminalFolder);
    for (const char* name : {"title", "menu", "requirements", "form", "closing", "ended"}) {
        Json page = ReadJson(pageFolder / (std::string(name) + ".json"));
        const Json& shown = terminal.Snapshots[name];
        EXPECT_TRUE(page == shown) << "the " << name << " screen differs:\n" << Differences(page, shown);
    }
    EXPECT_GT(terminal.Bells, 0);
    EXPECT_EQ(run["bells"], terminal.Bells) << "the page's tones, the terminal's bells";
    EXPECT_EQ(run["runs"], 2) << "started again";

    std::string file = std::string(form.stem) + "." + Acronym;
    std::string downloaded = FileBytes(pageFolder / "downloads" / file);
    EXPECT_EQ(downloaded.size(), 1944u);
    EXPECT_TRUE(downloaded == FileBytes(terminalFolder / file)) << "the downloaded file differs from the terminal's";
    SessionOptions reader = ProgramOptions(APPREAD_PATH, {"--check", file});
    reader.WorkingDirectory = (pageFolder / "downloads").string();
    DetachedRun check = RunWithoutTerminal(reader);
    EXPECT_EQ(check.Status, ExitedWith(0)) << check.Stdout << check.Stderr;
    EXPECT_EQ(check.Stdout, "");
}

INSTANTIATE_TEST_SUITE_P(Positions, PageTest, ::testing::ValuesIn(Forms()),
                         [](const auto& info) { return std::string(info.param.name); });

// The fields of a form in their Tab order, from field 1 along the Tab links.
std::vector<const Field*> TabOrder(const Form& form) {
    std::vector<const Field*> order;
    int id = form.fields.front().id;
    for (std::size_t n = 0; n < form.fields.size(); ++n)
        for (const Field& f : form.fields)
            if (f.id == id) {
                order.push_back(&f);
                id = f.right;
                break;
            }
    return order;
}

DetachedRun RunPageCheck(const std::string& check, const fs::path& out, const std::string& answers = "") {
    std::vector<std::string> arguments{CHECKS_PATH, WEB_PAGE_DIR, check, out.string()};
    if (!answers.empty()) arguments.push_back(answers);
    return RunWithoutTerminal(ProgramOptions(NODE_PROGRAM_PATH, arguments), {}, DriverTimeout);
}

class OrdinaryFormTest : public ::testing::TestWithParam<Form> {};

// The answers typed into the ordinary form, field by field, and the same
// typed into the terminal program's form along its Tab order: the same file.
TEST_P(OrdinaryFormTest, WritesTheTerminalProgramsFileForTheSameAnswers) {
    const Form& form = GetParam();
    ScratchFolder scratch;
    fs::create_directories(scratch.Path() / "terminal");
    std::vector<Step> script = {{Step::WaitText, "Application Generator  v1.0", 28, 20}, {Step::Type, "x"},
                                {Step::WaitText, MenuPrompt, 1, 1}, {Step::Type, std::string(1, form.menuKey)},
                                {Step::WaitText, BlankPromptRow, 1, 1}, {Step::Type, "x"},
                                {Step::WaitText, "HANDLE:", 5, 6}};
    Json values = Json::array();
    for (const Field* field : TabOrder(form)) {
        // The phone number typed as the form shows it, its dashes too.
        std::string value = field->picture == Phone ? "555-123-4567" : ValueFor(*field);
        values.push_back(value);
        script.push_back({Step::Type, field->picture == Phone ? "5551234567" : value});
        script.push_back({Step::Press, "Tab"});
    }
    for (Step step : {Step{Step::Press, "F10"}, Step{Step::WaitText, AcronymQuestion, 1, 1}, Step{Step::Type, Acronym},
                      Step{Step::Press, "Enter"}, Step{Step::WaitText, MenuPrompt, 1, 1}})
        script.push_back(step);
    std::string file = std::string(form.stem) + "." + Acronym;
    script.push_back({Step::WaitFile, file});
    PlayOnTerminal(script, scratch.Path() / "terminal");

    std::ofstream(scratch.Path() / "answers.json")
        << Json{{"code", form.positionCode}, {"values", values}, {"acronym", Acronym}}.dump();
    DetachedRun page = RunPageCheck("ordinaryForm", scratch.Path() / "page", (scratch.Path() / "answers.json").string());
    ASSERT_EQ(page.Status, ExitedWith(0)) << page.Stdout << page.Stderr;
    std::string written = FileBytes(scratch.Path() / "page" / "downloads" / file);
    EXPECT_EQ(written.size(), 1944u);
    EXPECT_TRUE(written == FileBytes(scratch.Path() / "terminal" / file)) << "the ordinary form's file differs";
}

INSTANTIATE_TEST_SUITE_P(Positions, OrdinaryFormTest, ::testing::ValuesIn(Forms()),
                         [](const auto& info) { return std::string(info.param.name); });

// The page as applicants meet it: each check of web/tests/page_checks.mjs,
// which says what failed.
class PageCheckTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PageCheckTest, Holds) {
    ScratchFolder scratch;
    DetachedRun check = RunPageCheck(GetParam(), scratch.Path());
    EXPECT_EQ(check.Status, ExitedWith(0)) << check.Stdout << check.Stderr;
}

INSTANTIATE_TEST_SUITE_P(Applicants, PageCheckTest,
                         ::testing::Values("phone", "keyboardScreen", "keyboardForm", "axe", "reload", "reloadForm",
                                           "tamperedStorage", "pixels", "contextLost", "failures", "slowStart", "wrongType", "longPaste", "keptKeys", "mouseAndPaste",
                                           "tone"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
