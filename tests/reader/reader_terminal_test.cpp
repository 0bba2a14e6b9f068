// appread's text view on a real terminal (a pseudo-terminal read through
// libvterm): a handle full of escape sequences and control bytes shows as
// the PC's glyphs and leaves the screen, the title and the modes alone;
// code page 437's upper half shows as its glyphs.
#include "reader_support.h"
#include "tests/harness/terminal_session.h"

namespace {

using namespace reader_test;
using namespace e2e;

// appread in the folder on a terminal of 80 by 25, to its end.
std::unique_ptr<TerminalSession> ShowOnTerminal(const ScratchFolder& folder, std::vector<std::string> arguments) {
    SessionOptions options = ProgramOptions(APPREAD_PATH, std::move(arguments));
    options.WorkingDirectory = folder.Path().string();
    options.Environment = {{"LC_ALL", "C.UTF-8"}};
    auto session = std::make_unique<TerminalSession>(options);
    auto status = session->WaitForExit();
    EXPECT_TRUE(status.has_value());
    if (status) {
        EXPECT_EQ(*status, ExitedWith(0)) << Describe(*status) << "\n" << session->Dump();
    }
    return session;
}

TEST(ReaderOnTerminal, EscapeSequencesInTheTextShowAsGlyphsAndDoNothing) {
    ScratchFolder folder;
    // Clear the screen, set the title, go to the alternate screen, home the
    // cursor, ring the bell, back up and return: each would act if sent.
    std::string handle = "\x1b[2J\x1b]0;owned\x07\x1b[?1049h\x1b[H\x08\x0d!";
    ApplicationBuilder b;
    b.Code(2).Set(RecordField::Handle, handle).Set(RecordField::RealName, "\xC9\xCD\xCD\xBB \x82\x94\x81 \xE1\xE3");
    b.WriteTo(folder.Path() / "ORZACODE.ESC");
    auto session = ShowOnTerminal(folder, {"ORZACODE.ESC"});
    EXPECT_EQ(session->RowText(1), "ORZACODE.ESC: programmer (position code 2)") << session->Dump();
    EXPECT_EQ(session->RowText(2),
              "  HANDLE:                       \u2190[2J\u2190]0;owned\u2022\u2190[?1049h\u2190[H\u25d8\u266a!")
        << session->Dump();
    EXPECT_EQ(session->RowText(3), "  REAL NAME:                    \u2554\u2550\u2550\u2557 \u00e9\u00f6\u00fc \u00df\u03c0");
    EXPECT_EQ(session->Title(), "");
    EXPECT_FALSE(session->AlternateScreen());
    EXPECT_EQ(session->Bells(), 0);
    EXPECT_EQ(session->RowText(11), "");
}

// A file's name is the file system's, not the record's: its control bytes
// show as the code page's pictures too.
TEST(ReaderOnTerminal, ControlBytesInAFileNameShowAsPictures) {
    ScratchFolder folder;
    SoundApplication(*PositionOfCode(3)).WriteTo(folder.Path() / "ORZACOUR.\x1b[2J\x07");
    auto session = ShowOnTerminal(folder, {});
    EXPECT_EQ(session->RowText(1), "ORZACOUR.\u2190[2J\u2022: courier (position code 3)") << session->Dump();
    EXPECT_EQ(session->Bells(), 0);
}

}  // namespace
