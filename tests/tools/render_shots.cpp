// render_shots: runs the whole program in the test terminal along the road
// of one applicant and writes what the terminal shows at each stop as a dump
// of the text memory (80 x 25 cells of character and attribute, 4000 bytes),
// and where the cursor stands (NAME.cursor, when it shows), for
// tools/render_pictures.sh to render. The program itself takes no part.
// It drives the test harness (tests/harness, tests/e2e), so it lives in the
// test tree and is built with the tests.
//
//   render_shots OUT_FOLDER
//
// Stops: title, menu, form (being filled in), erase (the erase-all
// question), acronym (the question, answered), write_failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/e2e/app_run_support.h"
#include "tests/harness/terminal_session.h"
#include "tools/art_source.h"

namespace {

using namespace app_run;

fs::path OutFolder;

// The PC cell behind what the terminal shows: the glyph back in code page
// 437, the colours as PC numbers, blink in bit 7. A blank in reverse video
// or on a bright background is how a full block reaches the terminal: a
// block of the colour shown. A glyph in reverse video is one turned over:
// its colours are those it shows.
void PutCell(const e2e::Cell& cell, std::uint8_t* out) {
    std::vector<char32_t> codes = art::DecodeUtf8(cell.Text.empty() ? " " : cell.Text, "the terminal", 0);
    int glyph = codes.size() == 1 ? art::GlyphByte(codes[0]) : -1;
    int fg = cell.DefaultForeground ? 7 : cell.Foreground, bg = cell.DefaultBackground ? 0 : cell.Background;
    constexpr int FirstBright = 8, LastBright = 15;
    if (glyph == ' ' && (cell.Reverse || (bg >= FirstBright && bg <= LastBright))) {
        glyph = FullBlock;
        fg = bg;
        bg = 0;
    }
    if (glyph < 0 || fg < 0 || fg > 15 || bg < 0 || bg > 7)
        art::Fail("the terminal", 0, "a cell the PC cannot show: '" + cell.Text + "'");
    out[0] = static_cast<std::uint8_t>(glyph);
    out[1] = static_cast<std::uint8_t>(fg | bg << 4 | (cell.Blink ? 0x80 : 0));
}

void Shoot(e2e::TerminalSession& session, const std::string& name) {
    ASSERT_TRUE(session.WaitForQuiet());
    std::string bytes(PcScreenRows * RowBytes, '\0');
    for (int row = 1; row <= PcScreenRows; ++row)
        for (int column = 1; column <= ScreenColumns; ++column)
            PutCell(session.CellAt(column, row), reinterpret_cast<std::uint8_t*>(&bytes[CellByteOffset(column, row)]));
    std::ofstream out(OutFolder / (name + ".bin"), std::ios::binary);
    out << bytes;
    out.close();
    ASSERT_TRUE(out) << "cannot write " << (OutFolder / (name + ".bin"));
    // Where the cursor stands, for the renderer's --cursor.
    e2e::CursorState cursor = session.Cursor();
    if (!cursor.Visible) return;
    std::ofstream where(OutFolder / (name + ".cursor"));
    where << cursor.Column << "," << cursor.Row << "," << (cursor.Shape == e2e::CursorShape::Block ? "block" : "underline");
}

// One key at a time, each waited for (it moves the cursor or changes the
// screen) before the next:
// a key typed while the PC's small buffer is full is lost, as on the PC.
void TypeSlowly(AppRun& run, const std::string& text) {
    for (char key : text) {
        e2e::CursorState before = run.S().Cursor();
        std::string screenBefore = run.S().ScreenText();
        ASSERT_TRUE(run.S().Send(std::string(1, key)));
        ASSERT_TRUE(run.S().WaitUntil([&] {
            e2e::CursorState now = run.S().Cursor();
            return now.Column != before.Column || now.Row != before.Row || run.S().ScreenText() != screenBefore;
        })) << run.S().Dump();
    }
}

// Types each text into its field and goes on with Tab.
void FillIn(AppRun& run, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) ASSERT_NO_FATAL_FAILURE(TypeSlowly(run, text + "\t"));
}

TEST(Shots, AnAnsiArtistsApplicationWhoseWriteFails) {
    ScratchFolder folder;
    fs::create_directory(folder.Path() / "ORZAANSI.NFL");  // the write fails: a folder of that name
    AppRun run(ProgramIn(folder.Path()));
    ASSERT_NO_FATAL_FAILURE(run.WaitForTitle());
    ASSERT_NO_FATAL_FAILURE(Shoot(run.S(), "title"));
    ASSERT_TRUE(run.S().Send(" "));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    ASSERT_NO_FATAL_FAILURE(Shoot(run.S(), "menu"));

    ASSERT_TRUE(run.S().Send("a"));
    ASSERT_TRUE(run.S().WaitUntil([&] { return run.S().RowText(1).empty(); })) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(" "));
    ASSERT_TRUE(run.S().WaitForText(FirstLabelColumn, FirstLabelRow, FirstLabel)) << run.S().Dump();

    ASSERT_NO_FATAL_FAILURE(FillIn(run, {"Nightfall", "Ann Lee", "19", "5551234567", "Oslo, Norway", "4", "120",
                                         "y", "y", "my own editor", "Block letters, shaded"}));
    ASSERT_NO_FATAL_FAILURE(TypeSlowly(run, "logos and scen"));
    ASSERT_TRUE(run.S().WaitForText(50, 10, "logos and scen")) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(Shoot(run.S(), "form"));

    ASSERT_TRUE(run.S().Send(keys::Alt('e')));
    ASSERT_TRUE(run.S().WaitForText(EraseColumn, EraseRow, EraseQuestion)) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(Shoot(run.S(), "erase"));
    ASSERT_TRUE(run.S().Send("n"));
    ASSERT_TRUE(run.S().WaitUntil([&] { return !run.S().ScreenContains(EraseQuestion); })) << run.S().Dump();

    ASSERT_NO_FATAL_FAILURE(TypeSlowly(run, "es"));
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("NFL"));
    ASSERT_NO_FATAL_FAILURE(Shoot(run.S(), "acronym"));
    ASSERT_TRUE(run.S().Send(keys::Enter));
    ASSERT_TRUE(run.S().WaitForRowContaining(1, WriteFailureStart)) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(Shoot(run.S(), "write_failure"));
    ASSERT_TRUE(run.S().Send(" "));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    ASSERT_NO_FATAL_FAILURE(run.Quit());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: render_shots OUT_FOLDER\n";
        return 2;
    }
    OutFolder = argv[1];
    return RUN_ALL_TESTS();
}
