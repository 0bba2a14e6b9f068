// The door: the program on a bulletin board's caller's connection, a socket
// with no terminal anywhere. The test's end is the caller's terminal
// (libvterm) behind a telnet client of its own, or Debian's telnet through
// socat; the caller's size asked, told by NAWS or never answered; telnet
// framing in the middle of typing; a hang-up; both drop files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/app_run_support.h"
#include "tests/support/csi.h"
#include "tests/support/servers.h"
#include "tests/support/stalled.h"

namespace {

namespace fs = std::filesystem;
using namespace app_run;

// Telnet's bytes, as the test's client sends them.
constexpr char Iac = '\xff', Will = '\xfb', Wont = '\xfc', Do = '\xfd', Sb = '\xfa', Se = '\xf0', Nop = '\xf1';
constexpr char EchoOption = '\x01', GoAheadOption = '\x03', WindowSizeOption = '\x1f', TerminalTypeOption = '\x18';
const std::string Dont = "\xfe";

std::string Command(char verb, char option) { return std::string{Iac, verb, option}; }
std::string WindowSize(int columns, int rows) {
    return std::string{Iac, Sb, WindowSizeOption, static_cast<char>(columns >> 8), static_cast<char>(columns & 255),
                       static_cast<char>(rows >> 8), static_cast<char>(rows & 255), Iac, Se};
}

// The caller's terminal: code page 437, bold as bright, no TERM at all (a
// board's door has none of its own), a telnet client on the socket.
e2e::SessionOptions DoorIn(const fs::path& folder, std::vector<std::string> arguments = {"--door"}) {
    e2e::SessionOptions options = ProgramIn(folder);
    options.Arguments = std::move(arguments);
    options.Environment.clear();
    options.Unset = {"TERM"};
    options.Connection = e2e::SessionOptions::Line::Socket;
    options.TelnetClient = true;
    options.OutputEncoding = e2e::SessionOptions::Encoding::Cp437;
    options.BoldIsBright = true;
    return options;
}

// Every escape sequence in output that a board's terminal may not know:
// all but cursor moves, erases, the colours of the PC's own ANSI driver,
// the cursor shown or hidden and the position question. One line each.
std::string UnknownToABoard(const std::string& output) {
    std::string unknown;
    std::size_t escapes = 0, matched = 0;
    for (char c : output) escapes += c == '\x1b';
    for (const CsiSequence& sequence : CsiSequences(output)) {
        ++matched;
        std::string parameters = sequence.Parameters, final(1, sequence.Final);
        bool known = std::string_view("ABCDHJKf").find(sequence.Final) != std::string_view::npos &&
                     parameters.find('?') == std::string::npos;
        if (final == "h" || final == "l") known = parameters == "?25";
        if (final == "n") known = parameters == "6";
        if (final == "m") {
            known = true;
            std::stringstream codes(parameters);
            for (std::string code; std::getline(codes, code, ';');) {
                int n = code.empty() ? 0 : std::stoi(code);
                known = known && (n == 0 || n == 1 || n == 5 || (n >= 30 && n <= 37) || (n >= 40 && n <= 47));
            }
        }
        if (!known) unknown += "ESC [" + parameters + final + "\n";
    }
    if (matched != escapes) unknown += std::to_string(escapes - matched) + " escapes that are no CSI sequence\n";
    return unknown;
}

void ExpectBoardBytesOnly(const e2e::TerminalSession& session) {
    EXPECT_EQ(UnknownToABoard(session.Output()), "");
    // Code page 437, one byte a glyph: the title's full blocks as DBh, never
    // in UTF-8.
    EXPECT_NE(session.Output().find('\xdb'), std::string::npos);
    EXPECT_EQ(session.Output().find("\xe2\x96\x88"), std::string::npos);
}

// The end after the closing screen: status 0.
void QuitDoor(AppRun& run) {
    ASSERT_TRUE(run.S().Send("q"));
    ASSERT_TRUE(run.S().WaitForText(ClosingColumn, ClosingRow, ClosingText)) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(" "));
    std::optional<e2e::ExitStatus> status = run.S().WaitForExit();
    ASSERT_TRUE(status.has_value()) << run.S().Dump();
    EXPECT_EQ(*status, e2e::ExitedWith(0)) << e2e::Describe(*status);
}

// An application of handle typed, through F10 and the acronym.
void Apply(AppRun& run, char menuKey, const std::string& handle, const std::string& acronym) {
    ASSERT_NO_FATAL_FAILURE(run.OpenForm(menuKey));
    ASSERT_TRUE(run.S().Send(handle));
    ASSERT_TRUE(run.S().WaitForCursor(FirstFieldColumn + static_cast<int>(handle.size()), FirstLabelRow))
        << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym(acronym));
}

std::string HandleIn(const fs::path& file) {
    return FieldText(ApplicationInFile(FileBytes(file)), position_layouts::Handle);
}

TEST(DoorTest, OnASocketAsksTheSizeAndCompletesAnApplicationInBoardBytes) {
    ScratchFolder folder;
    AppRun run(DoorIn(folder.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(Apply(run, 'p', "Zed", "ZED"));
    ASSERT_NO_FATAL_FAILURE(QuitDoor(run));
    EXPECT_EQ(HandleIn(folder.Path() / "ORZACODE.ZED"), "Zed");
    EXPECT_EQ(FolderProblems(folder.Path()), "");
    ExpectBoardBytesOnly(run.S());
    // The caller's client neither echoes nor buffers lines, and is asked its size.
    const std::string& told = run.S().TelnetCommands();
    for (const std::string& command :
         {Command(Will, EchoOption), Command(Will, GoAheadOption), Command(Do, WindowSizeOption)})
        EXPECT_NE(told.find(command), std::string::npos) << "not sent: IAC " << int(uint8_t(command[1])) << " "
                                                        << int(command[2]);
    // This client never agreed to binary: no CR goes bare, as the protocol has it.
    const std::string& output = run.S().Output();
    std::size_t bareCrs = 0;
    for (std::size_t at = output.find('\r'); at != std::string::npos; at = output.find('\r', at + 1))
        bareCrs += at + 1 == output.size() || (output[at + 1] != '\n' && output[at + 1] != '\0');
    EXPECT_EQ(bareCrs, 0u);
    EXPECT_NE(output.find(std::string("\r\0", 2)), std::string::npos);
    run.ExpectNoSanitizerReport();
}

// The door's screens show what the terminal's show, glyph for glyph and
// colour for colour (bright as bold, as a board's terminal has it).
TEST(DoorTest, ScreensLookAsOnATerminal) {
    ScratchFolder folder;
    AppRun door(DoorIn(folder.Path()));
    e2e::SessionOptions terminalOptions = ProgramIn(folder.Path());
    terminalOptions.Arguments = {"--colors=16"};
    AppRun terminal(terminalOptions);
    // The first cell that differs, or empty when the screens are alike.
    auto difference = [&]() -> std::string {
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                e2e::Cell a = door.S().CellAt(column, row), b = terminal.S().CellAt(column, row);
                // A full block looks as a blank of its colour (as the terminal sends it).
                for (e2e::Cell* cell : {&a, &b})
                    if (cell->Text == "\u2588" && !cell->Blink) cell->Text = " ", cell->Background = cell->Foreground;
                bool same = a.Text == b.Text && (a.Text == " " ? a.Background == b.Background
                                                               : (a.Foreground == b.Foreground &&
                                                                  a.Background == b.Background && a.Blink == b.Blink));
                if (!same) return "at " + std::to_string(column) + "," + std::to_string(row);
            }
        return "";
    };
    // Until both have drawn all of it.
    auto expectAlike = [&](const char* what) {
        bool alike = door.S().WaitUntil([&] {
            terminal.S().WaitForQuiet(e2e::Milliseconds{20}, e2e::Milliseconds{50});
            return difference().empty();
        });
        ASSERT_TRUE(alike) << what << " differs " << difference() << "\n" << door.S().Dump() << terminal.S().Dump();
    };
    ASSERT_NO_FATAL_FAILURE(door.WaitForTitle());
    ASSERT_NO_FATAL_FAILURE(terminal.WaitForTitle());
    ASSERT_NO_FATAL_FAILURE(expectAlike("the title"));
    for (AppRun* run : {&door, &terminal}) ASSERT_TRUE(run->S().Send(" "));
    for (AppRun* run : {&door, &terminal}) ASSERT_NO_FATAL_FAILURE(run->WaitForMenu());
    ASSERT_NO_FATAL_FAILURE(expectAlike("the menu"));
    for (AppRun* run : {&door, &terminal}) ASSERT_NO_FATAL_FAILURE(run->OpenForm('a'));
    ASSERT_NO_FATAL_FAILURE(expectAlike("the ANSI artist's form"));
}

// A caller's terminal that never answers the position question is taken
// as 80 x 24 after the wait: the title comes, though it has 70 columns
// (and is drawn over by the lines' ends), where an answer would have had
// the door end.
TEST(DoorTest, CallerThatNeverAnswersIsTakenAsEightyByTwentyFour) {
    ScratchFolder folder;
    e2e::SessionOptions options = DoorIn(folder.Path());
    options.Answers = e2e::SessionOptions::StateAnswers::Nothing;
    options.Columns = 70;
    e2e::TerminalSession session(options);
    ASSERT_TRUE(session.WaitForScreenContaining("Application")) << session.Dump();
    EXPECT_FALSE(session.ScreenContains("needs a terminal")) << session.Dump();
}

// A caller smaller than the screen, by its answer or by NAWS, is told so
// once and the door ends; NAWS is believed before the position's answer.
struct SizeCase {
    const char* Name;
    int Columns, Rows;        // the caller's terminal
    int ToldColumns = 0, ToldRows = 0;  // by NAWS; 0: not told
    const char* Notice;
};
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.Name; }

class DoorSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DoorSizeTest, SmallCallerIsToldAndTheDoorEnds) {
    const SizeCase& c = GetParam();
    ScratchFolder folder;
    e2e::SessionOptions options = DoorIn(folder.Path());
    options.Columns = c.Columns;
    options.Rows = c.Rows;
    e2e::TerminalSession session(options);
    if (c.ToldColumns > 0) {
        ASSERT_TRUE(session.Send(Command(Will, WindowSizeOption) + WindowSize(c.ToldColumns, c.ToldRows)));
    }
    std::optional<e2e::ExitStatus> status = session.WaitForExit();
    ASSERT_TRUE(status.has_value()) << session.Dump();
    EXPECT_EQ(*status, e2e::ExitedWith(1));
    EXPECT_TRUE(session.ScreenContains(c.Notice)) << session.Dump();
    EXPECT_FALSE(session.ScreenContains(TitleText)) << session.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DoorSizeTest,
    ::testing::Values(SizeCase{"NarrowByAnswer", 70, 25, 0, 0, "(now 70 x 25)"},
                      SizeCase{"ShortByAnswer", 80, 20, 0, 0, "(now 80 x 20)"},
                      SizeCase{"SmallByNaws", 100, 30, 60, 20, "(now 60 x"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Telnet in the middle of typing: negotiations, a subnegotiation and a
// no-op are never keys; IAC IAC is the one FFh it stands for, which a field
// takes as the code page's character; CR NUL and CR LF are one Enter each.
TEST(DoorTest, TelnetFramingInTheMiddleOfTypingLeavesTheKeysTyped) {
    ScratchFolder folder;
    AppRun run(DoorIn(folder.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('p'));
    std::string typing = "Ab" + Command(Do, EchoOption) + Command(Will, TerminalTypeOption) + "c" +
                         Command(Will, WindowSizeOption) + WindowSize(80, 25) + "d" + std::string{Iac, Iac} + "e" +
                         std::string("\r\0", 2) + "Real" + std::string{Iac, Nop} + "Name" + "\r\n" + "42";
    // Byte by byte too, so that every sequence is cut somewhere.
    for (std::size_t i = 0; i < typing.size(); i += 3) ASSERT_TRUE(run.S().Send(typing.substr(i, 3)));
    ASSERT_TRUE(run.S().WaitForScreenContaining("RealName")) << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet());
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("ABC"));
    ApplicationRecord record = ApplicationInFile(FileBytes(folder.Path() / "ORZACODE.ABC"));
    EXPECT_EQ(FieldText(record, position_layouts::Handle), "Abcd\xff" "e");
    EXPECT_EQ(FieldText(record, position_layouts::RealName), "RealName");
    EXPECT_EQ(FieldText(record, position_layouts::Age), "42");
    // The terminal type is refused; the echo asked already is not answered again.
    const std::string& told = run.S().TelnetCommands();
    EXPECT_NE(told.find(std::string{Iac} + Dont + TerminalTypeOption), std::string::npos);
    EXPECT_EQ(told.find(Command(Will, EchoOption)), told.rfind(Command(Will, EchoOption)));
    ASSERT_NO_FATAL_FAILURE(QuitDoor(run));
}

// A caller who asks whether the door is there is answered with a line of
// its own, left to be read a while, and the screen it went over is drawn
// again: after that while, or at once with the caller's next key.
TEST(DoorTest, AreYouThereIsAnsweredAndTheScreenDrawnAgain) {
    ScratchFolder folder;
    AppRun run(DoorIn(folder.Path()));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_TRUE(run.S().WaitForQuiet());
    std::string menu = run.S().ScreenText();
    for (bool keyAfter : {false, true}) {
        SCOPED_TRACE(keyAfter ? "a key after it" : "no key after it");
        ASSERT_TRUE(run.S().Send(std::string{Iac, '\xf6'}));
        ASSERT_TRUE(run.S().WaitForScreenContaining("[Yes]")) << run.S().Dump();
        if (keyAfter) {
            ASSERT_TRUE(run.S().Send("x"));  // no choice of the menu
        }
        ASSERT_TRUE(run.S().WaitUntil([&] { return run.S().ScreenText() == menu; })) << run.S().Dump();
    }
    ASSERT_NO_FATAL_FAILURE(QuitDoor(run));
}

// A board that runs its doors on a pseudo-terminal (set raw, as a board
// has it) resizes it: the door draws the whole screen again at the new
// size, as the full-screen program does.
TEST(DoorTest, OnAPseudoTerminalAResizeDrawsTheScreenAgain) {
    ScratchFolder folder;
    e2e::SessionOptions options = DoorIn(folder.Path());
    options.Connection = e2e::SessionOptions{}.Connection;
    options.TelnetClient = false;
    options.Program = "/bin/sh";
    options.Arguments = {"-c", "stty raw -echo && exec \"$0\" --door", APPGEN_PATH};
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_TRUE(run.S().WaitForQuiet());
    std::size_t before = run.S().Output().size();
    run.S().Resize(100, 30);
    ASSERT_TRUE(run.S().WaitUntil([&] { return run.S().Output().size() > before + 1000; }))
        << "no redraw after the resize\n" << run.S().Dump();
    ASSERT_TRUE(run.S().WaitForQuiet());
    EXPECT_TRUE(run.S().ScreenContains("A)nsi Artist")) << run.S().Dump();
}

// A caller who hangs up ends the door with status 1 and no file, whenever
// it comes: at once (standard input already at its end), while the door
// asks the caller's size, in the form, and with the acronym half typed.
enum class HangUpStage { AtOnce, AtTheSizeQuestion, InTheForm, AtTheAcronym };
struct HangUpCase {
    const char* Name;
    HangUpStage Stage;
};
void PrintTo(const HangUpCase& c, std::ostream* out) { *out << c.Name; }

class DoorHangUpTest : public ::testing::TestWithParam<HangUpCase> {};

// Brings the caller to the stage, then hangs up.
void HangUpAt(HangUpStage stage, AppRun& run) {
    if (stage == HangUpStage::AtTheSizeQuestion) {
        ASSERT_TRUE(run.S().WaitUntil([&] { return run.S().Output().find("\x1b[6n") != std::string::npos; }))
            << run.S().Dump();
    } else {
        ASSERT_NO_FATAL_FAILURE(run.ToMenu());
        ASSERT_NO_FATAL_FAILURE(run.OpenForm('c'));
        ASSERT_TRUE(run.S().Send("Gone"));
        if (stage == HangUpStage::AtTheAcronym) {
            ASSERT_NO_FATAL_FAILURE(run.FinishForm());
            ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("GO"));
        }
        ASSERT_TRUE(run.S().WaitForQuiet());
    }
    run.S().CloseTerminal();
}

TEST_P(DoorHangUpTest, EndsTheDoorWithStatusOneAndNoFile) {
    ScratchFolder folder;
    e2e::SessionOptions options = DoorIn(folder.Path());
    std::optional<e2e::ExitStatus> status;
    std::string said;
    if (GetParam().Stage == HangUpStage::AtOnce) {
        e2e::DetachedRun result = e2e::RunWithoutTerminal(options);
        status = result.Status;
        said = result.Stderr;
    } else {
        // A caller that never answers the size question hangs up within it.
        if (GetParam().Stage == HangUpStage::AtTheSizeQuestion) options.Answers = e2e::SessionOptions::StateAnswers::Nothing;
        AppRun run(options);
        ASSERT_NO_FATAL_FAILURE(HangUpAt(GetParam().Stage, run));
        status = run.S().WaitForExit();
    }
    ASSERT_TRUE(status.has_value()) << "the door is still running";
    EXPECT_EQ(*status, e2e::ExitedWith(1));
    EXPECT_EQ(said.find("terminate"), std::string::npos) << said;
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Stages, DoorHangUpTest,
                         ::testing::Values(HangUpCase{"AtOnce", HangUpStage::AtOnce},
                                           HangUpCase{"AtTheSizeQuestion", HangUpStage::AtTheSizeQuestion},
                                           HangUpCase{"InTheForm", HangUpStage::InTheForm},
                                           HangUpCase{"AtTheAcronym", HangUpStage::AtTheAcronym}),
                         [](const ::testing::TestParamInfo<HangUpCase>& info) { return std::string(info.param.Name); });

// --- Drop files ---------------------------------------------------------------

std::string Lines(const std::vector<std::string>& lines, const char* ending = "\r\n") {
    std::string text;
    for (const std::string& line : lines) text += line + ending;
    return text;
}

std::vector<std::string> Door32Lines(const std::string& handle) {
    return {"2", handle, "115200", "ORZA HQ 1.0", "7", "Ada Lovelace", "Countess", "50", "42", "1", "3"};
}

// DOOR.SYS: 52 lines, the caller's name at 10, the minutes at 19, the
// graphics at 20 and the handle at 36.
std::vector<std::string> DoorSysLines() {
    std::vector<std::string> lines(52, "0");
    lines[0] = "COM0:";
    lines[9] = "Grace Hopper";
    lines[17] = "3600";
    lines[18] = "60";
    lines[19] = "GR";
    lines[35] = "Amazing Grace";
    return lines;
}

std::vector<std::string> With(std::vector<std::string> lines, std::size_t number, std::string text) {
    lines[number - 1] = std::move(text);
    return lines;
}
std::vector<std::string> Cut(std::vector<std::string> lines, std::size_t count) {
    lines.resize(count);
    return lines;
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

constexpr int BoardSocketFd = 5;

// DOOR32.SYS names the socket the board left open at descriptor 5; the
// caller's handle and name fill the empty fields. A second application in
// the run keeps what the first one left there, as without a drop file.
TEST(DoorTest, Door32SysSocketAndNamesFillTheForm) {
    ScratchFolder folder, node;
    fs::path drop = node.Path() / "DOOR32.SYS";
    WriteFile(drop, Lines(Door32Lines(std::to_string(BoardSocketFd))));
    e2e::SessionOptions options = DoorIn(folder.Path(), {"--door=" + drop.string()});
    options.SocketFd = BoardSocketFd;
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('d'));
    EXPECT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Countess")) << run.S().Dump();
    EXPECT_TRUE(run.S().WaitForScreenContaining("Ada Lovelace")) << run.S().Dump();
    ASSERT_TRUE(run.S().Send("X"));  // after the handle: the cursor stands at its end
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("ADA"));
    ApplicationRecord record = ApplicationInFile(FileBytes(folder.Path() / "ORZADIST.ADA"));
    EXPECT_EQ(FieldText(record, position_layouts::Handle), "CountessX");
    EXPECT_EQ(FieldText(record, position_layouts::RealName), "Ada Lovelace");
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('c'));
    EXPECT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "CountessX ")) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.S().Send(keys::Esc));
}

// DOOR.SYS, the door on standard input and output, any case of the name:
// of 52 lines, or of the 31 of the format's first form, which has no
// handle (the name fills both fields), its lines ended by CR alone; a name
// in UTF-8 stored in the code page and shown as itself.
struct DoorSysCase {
    const char* Name;
    std::size_t LineCount;
    const char* Ending;
    std::string CallerName;   // line 10, as the board wrote it
    std::string Shown;        // the handle on the screen
    std::string Handle, RealName;  // in the file, code page bytes
};
void PrintTo(const DoorSysCase& c, std::ostream* out) { *out << c.Name; }

class DoorSysTest : public ::testing::TestWithParam<DoorSysCase> {};

TEST_P(DoorSysTest, NamesFillTheForm) {
    const DoorSysCase& c = GetParam();
    ScratchFolder folder, node;
    fs::path drop = node.Path() / "door.sys";
    WriteFile(drop, Lines(Cut(With(DoorSysLines(), 10, c.CallerName), c.LineCount), c.Ending));
    AppRun run(DoorIn(folder.Path(), {"--door=" + drop.string()}));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('v'));
    EXPECT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, c.Shown)) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("GHO"));
    ApplicationRecord record = ApplicationInFile(FileBytes(folder.Path() / "ORZA-VGA.GHO"));
    EXPECT_EQ(run.S().Output().find("\x1b[7m"), std::string::npos);
    EXPECT_EQ(FieldText(record, position_layouts::Handle), c.Handle);
    EXPECT_EQ(FieldText(record, position_layouts::RealName), c.RealName);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DoorSysTest,
    ::testing::Values(DoorSysCase{"FiftyTwoLines", 52, "\r\n", "Grace Hopper", "Amazing Grace", "Amazing Grace",
                                  "Grace Hopper"},
                      DoorSysCase{"ThirtyOneLinesEndedByCr", 31, "\r", "Grace Hopper", "Grace Hopper",
                                  "Grace Hopper", "Grace Hopper"},
                      DoorSysCase{"NameInUtf8", 31, "\r\n", "Jos\xc3\xa9 M\xc3\xbcller", "Jos\xc3\xa9 M\xc3\xbcller",
                                  "Jos\x82 M\x81ller", "Jos\x82 M\x81ller"},
                      // Its Esc shown as the stand-in of its picture, never sent.
                      DoorSysCase{"NameWithControlCharacters", 31, "\r\n", "A\x1b[7mB\tC", "A<[7mB C",
                                  "A\x1b[7mB C", "A\x1b[7mB C"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A damaged or missing drop file: one line on standard error naming the
// file and the line, status 2, nothing sent to the caller.
struct DamageCase {
    const char* Name;
    const char* FileName;                // in the test's folder, or a path of its own
    std::vector<std::string> FileLines;  // empty: no file written
    const char* Said;                    // after "appgen: PATH: "
    bool Fifo = false;                   // made a FIFO with no writer instead
};
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.Name; }

class DropFileDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DropFileDamageTest, IsRefusedWithItsLineAndNothingSent) {
    const DamageCase& c = GetParam();
    ScratchFolder folder;
    fs::path drop = folder.Path() / c.FileName;
    if (!c.FileLines.empty()) WriteFile(drop, Lines(c.FileLines));
    if (c.Fifo) {
        ASSERT_EQ(mkfifo(drop.c_str(), 0600), 0);
    }
    e2e::SessionOptions options = DoorIn(folder.Path(), {"--door=" + drop.string()});
    e2e::DetachedRun result = e2e::RunWithoutTerminal(options);
    ASSERT_TRUE(result.Status.has_value());
    EXPECT_EQ(*result.Status, e2e::ExitedWith(2));
    EXPECT_EQ(result.Stderr, "appgen: " + drop.string() + ": " + c.Said + "\n");
    EXPECT_EQ(result.Stdout, "");
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DropFileDamageTest,
    ::testing::Values(
        DamageCase{"Door32CommType", "DOOR32.SYS", With(Door32Lines("0"), 1, "7"),
                   "line 1 (the comm type) cannot be read"},
        DamageCase{"Door32Handle", "DOOR32.SYS", With(Door32Lines("0"), 2, "socket"),
                   "line 2 (the connection's handle) cannot be read"},
        DamageCase{"Door32HandleNotOpen", "DOOR32.SYS", Door32Lines("77"),
                   "line 2 (the connection's handle) names 77, which is not open"},
        DamageCase{"Door32RealName", "DOOR32.SYS", With(Door32Lines("0"), 6, std::string("Ada\0", 4)),
                   "line 6 (the caller's name) cannot be read"},
        DamageCase{"Door32Minutes", "DOOR32.SYS", With(Door32Lines("0"), 9, "5 minutes"),
                   "line 9 (the minutes left) cannot be read"},
        DamageCase{"Door32Emulation", "DOOR32.SYS", With(Door32Lines("0"), 10, "ANSI"),
                   "line 10 (the emulation) cannot be read"},
        DamageCase{"Door32Short", "DOOR32.SYS", Cut(Door32Lines("0"), 6), "line 7 (the caller's handle) is missing"},
        DamageCase{"DoorSysMinutes", "DOOR.SYS", With(DoorSysLines(), 19, "sixty"),
                   "line 19 (the minutes left) cannot be read"},
        DamageCase{"DoorSysGraphics", "DOOR.SYS", With(DoorSysLines(), 20, "RIP"),
                   "line 20 (the graphics mode) cannot be read"},
        DamageCase{"DoorSysShort", "DOOR.SYS", Cut(DoorSysLines(), 15), "line 19 (the minutes left) is missing"},
        DamageCase{"Missing", "DOOR.SYS", {}, "No such file or directory"},
        // Nothing but a regular file of a drop file's size is read: neither
        // waited on nor read for ever.
        DamageCase{"Fifo", "DOOR.SYS", {}, "is not a regular file", true},
        DamageCase{"Device", "/dev/zero", {}, "is not a regular file"},
        DamageCase{"TooLarge", "DOOR32.SYS", With(Door32Lines("0"), 11, std::string(9000, '9')),
                   "is larger than 8192 bytes, so no drop file"}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- docs/door.md, as it is written -------------------------------------------

// The lines of the document's sh blocks.
std::vector<std::string> DocumentedCommands() {
    std::ifstream doc(DOOR_DOC);
    std::vector<std::string> commands;
    bool inBlock = false;
    for (std::string line; std::getline(doc, line);) {
        if (line.rfind("```", 0) == 0) inBlock = line == "```sh";
        else if (inBlock) commands.push_back(line);
    }
    return commands;
}

std::string Documented(const std::string& start) {
    for (const std::string& command : DocumentedCommands())
        if (command.rfind(start, 0) == 0) return command;
    ADD_FAILURE() << "docs/door.md shows no command that starts with " << start;
    return "";
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what << " in " << text;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// The PATH of a board's setup: appgen on it.
std::string PathWithAppgen() { return fs::path(APPGEN_PATH).parent_path().string() + ":/usr/bin:/bin"; }

// The board's command line of the document, its placeholder and folder
// filled in, with DOOR32.SYS naming the caller's socket: an application,
// and a second caller under the same acronym told that it is taken.
TEST(DoorTest, TheDocumentsBoardCommandLineWorks) {
    ScratchFolder applications, node;
    WriteFile(node.Path() / "DOOR32.SYS", Lines(Door32Lines(std::to_string(BoardSocketFd))));
    std::string command = Replaced(Documented("appgen --door"), "%P", node.Path().string());
    command = Replaced(command, "/srv/orza/applications", applications.Path().string());
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "the second caller" : "the first caller");
        e2e::SessionOptions options = DoorIn(applications.Path());
        options.Program = "/bin/sh";
        options.Arguments = {"-c", command};
        options.Environment = {{"PATH", PathWithAppgen()}};
        options.SocketFd = BoardSocketFd;
        AppRun run(options);
        ASSERT_NO_FATAL_FAILURE(run.ToMenu());
        ASSERT_NO_FATAL_FAILURE(run.OpenForm('p'));
        ASSERT_NO_FATAL_FAILURE(run.FinishForm());
        ASSERT_NO_FATAL_FAILURE(run.TypeAcronym("ADA"));
        ASSERT_TRUE(run.S().Send(keys::Enter));
        if (second) {
            ASSERT_TRUE(run.S().WaitForRowContaining(1, "is taken")) << run.S().Dump();
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
        ASSERT_NO_FATAL_FAILURE(QuitDoor(run));
        EXPECT_EQ(HandleIn(applications.Path() / "ORZACODE.ADA"), "Countess");
    }
}

// A caller whose terminal shows no ANSI is told so in one line.
TEST(DoorTest, CallerWithoutAnsiIsToldAndTheDoorEnds) {
    ScratchFolder folder, node;
    fs::path drop = node.Path() / "DOOR.SYS";
    WriteFile(drop, Lines(With(DoorSysLines(), 20, "NG")));
    e2e::TerminalSession session(DoorIn(folder.Path(), {"--door=" + drop.string()}));
    std::optional<e2e::ExitStatus> status = session.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, e2e::ExitedWith(1));
    EXPECT_EQ(session.Output(), "Sorry: this door needs a terminal that shows ANSI graphics.\r\n");
}

// --- Debian's telnet through socat ---------------------------------------------

// Whether something listens on 127.0.0.1 at port, as /proc/net/tcp says:
// unlike a connection made to see, this takes nothing from a listener that
// waits for one caller only.
bool Listening(int port) {
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A") return true;
    }
    return false;
}

// A command run by the shell in its own process group (the document's
// socat line, the delaying relay), which the test ends.
class Background {
public:
    Background(const std::string& command, const fs::path& folder) {
        std::string path = "PATH=" + PathWithAppgen();
        char* environment[] = {path.data(), nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            if (chdir(folder.c_str()) != 0) _exit(127);
            execle("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr), environment);
            _exit(127);
        }
        if (pid_ > 0) setpgid(pid_, pid_);
    }
    ~Background() {
        if (pid_ > 0 && !Exited(std::chrono::milliseconds(0))) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool WaitUntilListening(int port) {
        auto deadline = std::chrono::steady_clock::now() + e2e::DefaultTimeout;
        while (!Listening(port)) {
            if (std::chrono::steady_clock::now() > deadline || Exited(std::chrono::milliseconds(0))) return false;
            usleep(20000);
        }
        return true;
    }
    bool Exited(std::chrono::milliseconds within) {
        if (pid_ <= 0) return true;
        auto deadline = std::chrono::steady_clock::now() + within;
        do {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            if (within.count() > 0) usleep(20000);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

private:
    pid_t pid_ = -1;
};

// The document's way to try the door: its mkdir and socat lines, run in an
// empty folder, wait for one caller; its telnet line, in a UTF-8 terminal,
// is that caller; an application completed through both.
TEST(DoorTest, DebiansTelnetThroughSocatCompletesAnApplication) {
    ScratchFolder folder;
    int port = servers::FreePort();
    ASSERT_GT(port, 0);
    std::string listener = Replaced(Documented("socat "), "2323", std::to_string(port));
    Background socat(Documented("mkdir ") + " && " + listener, folder.Path());
    ASSERT_TRUE(socat.WaitUntilListening(port));
    e2e::SessionOptions options = e2e::ShellOptions(Replaced(Documented("telnet "), "2323", std::to_string(port)));
    options.BoldIsBright = true;
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(Apply(run, 'a', "Telnetter", "TEL"));
    ASSERT_NO_FATAL_FAILURE(run.S().Send("q"));
    ASSERT_TRUE(run.S().WaitForText(ClosingColumn, ClosingRow, ClosingText)) << run.S().Dump();
    ASSERT_TRUE(run.S().Send(" "));
    EXPECT_TRUE(socat.Exited(e2e::DefaultTimeout));
    std::optional<e2e::ExitStatus> status = run.S().WaitForExit();
    ASSERT_TRUE(status.has_value()) << "telnet goes on after the door ended\n" << run.S().Dump();
    EXPECT_EQ(HandleIn(folder.Path() / "applications" / "ORZAANSI.TEL"), "Telnetter");
    EXPECT_EQ(FolderProblems(folder.Path() / "applications"), "");
}

// --- Keys that arrive in pieces -------------------------------------------------

// The caller's end through a network: the document's socat line runs the
// door on a port of 127.0.0.1, the test's relay passes every byte on a
// one-way delay later, both ways, and Debian's telnet is the caller on the
// relay's port.
class DelayedCaller {
public:
    DelayedCaller(const fs::path& folder, int oneWayMs) {
        doorPort_ = servers::FreePort();
        do relayPort_ = servers::FreePort();
        while (relayPort_ == doorPort_);
        std::string socat = Replaced(Documented("socat "), "2323", std::to_string(doorPort_));
        door_.emplace(Documented("mkdir ") + " && " + socat, folder);
        relay_.emplace(std::string(TEST_PROGRAM_DIR) + "/delay_relay " + std::to_string(relayPort_) + " " +
                           std::to_string(doorPort_) + " " + std::to_string(oneWayMs),
                       folder);
    }
    bool Ready() { return door_->WaitUntilListening(doorPort_) && relay_->WaitUntilListening(relayPort_); }
    e2e::SessionOptions Caller() const {
        e2e::SessionOptions options =
            e2e::ShellOptions(Replaced(Documented("telnet "), "2323", std::to_string(relayPort_)));
        options.BoldIsBright = true;
        return options;
    }

private:
    int doorPort_ = 0, relayPort_ = 0;
    std::optional<Background> door_, relay_;
};

struct GapCase {
    const char* Name;
    int GapMs;       // between a key's Esc and the rest of it
    int OneWayMs;    // the relay's delay; 0: the caller on the door's own socket
};
void PrintTo(const GapCase& c, std::ostream* out) { *out << c.Name; }

class KeyGapTest : public ::testing::TestWithParam<GapCase> {};

// Each key's Esc, then the rest of it the gap later, as a client that
// sends byte by byte and waits for the first byte's acknowledgement.
void SendCut(e2e::TerminalSession& session, std::string_view key, int gapMs) {
    if (gapMs == 0) {
        ASSERT_TRUE(session.Send(key));
        return;
    }
    ASSERT_TRUE(session.Send(key.substr(0, 1)));
    usleep(static_cast<useconds_t>(gapMs) * 1000);
    ASSERT_TRUE(session.Send(key.substr(1)));
}

// Down, Shift-Tab, Alt-D and F10 in the programmer's form, each cut after
// its Esc: each is its key, never an Esc that leaves the form with the
// rest typed. Down goes to the next field and Shift-Tab back; Alt-D
// empties the field; F10 ends the form with what was typed, and the
// acronym is the one typed after it.
TEST_P(KeyGapTest, EachKeyIsItselfNeverEsc) {
    const GapCase& c = GetParam();
    ScratchFolder folder;
    std::optional<DelayedCaller> network;
    fs::path applications = folder.Path();
    if (c.OneWayMs > 0) {
        network.emplace(folder.Path(), c.OneWayMs);
        ASSERT_TRUE(network->Ready());
        applications = folder.Path() / "applications";
    }
    AppRun run(network ? network->Caller() : DoorIn(folder.Path()));
    e2e::TerminalSession& session = run.S();
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('p'));
    ASSERT_TRUE(session.Send("Zed"));
    ASSERT_TRUE(session.WaitForCursor(FirstFieldColumn + 3, FirstLabelRow)) << session.Dump();

    ASSERT_NO_FATAL_FAILURE(SendCut(session, keys::Down, c.GapMs));
    EXPECT_TRUE(session.WaitUntil([&] { return session.Cursor().Row > FirstLabelRow; })) << "Down\n" << session.Dump();
    ASSERT_NO_FATAL_FAILURE(SendCut(session, keys::ShiftTab, c.GapMs));
    EXPECT_TRUE(session.WaitUntil([&] { return session.Cursor().Row == FirstLabelRow; }))
        << "Shift-Tab\n" << session.Dump();
    ASSERT_NO_FATAL_FAILURE(SendCut(session, keys::Alt('d'), c.GapMs));
    EXPECT_TRUE(session.WaitUntil([&] { return session.RowText(FirstLabelRow).find("Zed") == std::string::npos; }))
        << "Alt-D\n" << session.Dump();
    ASSERT_TRUE(session.WaitForQuiet());
    EXPECT_EQ(session.Cursor().Row, FirstLabelRow) << "Alt-D\n" << session.Dump();
    EXPECT_FALSE(session.ScreenContains(app_run::AcronymQuestion)) << session.Dump();

    ASSERT_TRUE(session.Send("Ada"));
    ASSERT_NO_FATAL_FAILURE(SendCut(session, keys::F(10), c.GapMs));
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("ABC"));
    EXPECT_EQ(FolderEntries(applications), std::vector<std::string>{"ORZACODE.ABC"});
    EXPECT_EQ(HandleIn(applications / "ORZACODE.ABC"), "Ada");
}

INSTANTIATE_TEST_SUITE_P(Gaps, KeyGapTest,
                         ::testing::Values(GapCase{"Whole", 0, 0}, GapCase{"Gap40ms", 40, 0},
                                           GapCase{"Gap250ms", 250, 0},
                                           // The gap a byte-by-byte client leaves: one round trip.
                                           GapCase{"RoundTrip150msThroughARelay", 150, 75}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- The caller's time ------------------------------------------------------------

constexpr const char* TimeUpWords = "Your time is up - the application was not sent";
constexpr int LightRed = 12;

// DOOR.SYS on standard input and output with the minutes left given.
e2e::SessionOptions DoorWithMinutes(const fs::path& folder, const fs::path& node, int minutes,
                                    std::vector<std::string> more = {}) {
    fs::path drop = node / "DOOR.SYS";
    WriteFile(drop, Lines(With(DoorSysLines(), 19, std::to_string(minutes))));
    std::vector<std::string> arguments{"--door=" + drop.string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return DoorIn(folder, arguments);
}

// The words on the first row, in the program's light red, and status 3.
void ExpectEndedForTime(e2e::TerminalSession& session, const std::string& words) {
    std::optional<e2e::ExitStatus> status = session.WaitForExit(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << session.Dump();
    EXPECT_EQ(*status, e2e::ExitedWith(3)) << e2e::Describe(*status);
    EXPECT_EQ(session.RowText(1), words) << session.Dump();
    EXPECT_EQ(session.CellAt(1, 1).Foreground, LightRed) << session.Dump();
}

// A caller with no time left is told so at once, and nothing is written.
TEST(DoorTimeTest, NoMinutesLeftEndsTheDoorAtOnce) {
    ScratchFolder folder, node;
    e2e::TerminalSession session(DoorWithMinutes(folder.Path(), node.Path(), 0));
    ASSERT_NO_FATAL_FAILURE(ExpectEndedForTime(session, TimeUpWords));
    EXPECT_FALSE(session.ScreenContains(TitleText));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{});
}

// One minute left, and a caller who keeps typing in the form: the door
// ends within the minute all the same, the application not written.
TEST(DoorTimeTest, TimeLeftEndsTheDoorOfACallerWhoKeepsTyping) {
    ScratchFolder folder, node;
    auto start = std::chrono::steady_clock::now();
    AppRun run(DoorWithMinutes(folder.Path(), node.Path(), 1));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('p'));
    auto limit = start + std::chrono::seconds(60);
    while (run.S().Running() && std::chrono::steady_clock::now() < limit + std::chrono::seconds(20)) {
        ASSERT_TRUE(run.S().Send("a") || !run.S().Running());
        run.S().WaitForExit(std::chrono::seconds(5));
    }
    auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    ASSERT_NO_FATAL_FAILURE(ExpectEndedForTime(run.S(), TimeUpWords));
    EXPECT_GE(took.count(), 55) << "ended before the minute was over";
    EXPECT_LE(took.count(), 75) << "ended long after the minute was over";
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{});
}

// A caller whose application was written already is shown the closing
// screen when the time is over, which tells what to do next.
TEST(DoorTimeTest, TimeLeftAfterAnApplicationShowsTheClosingScreen) {
    ScratchFolder folder, node;
    AppRun run(DoorWithMinutes(folder.Path(), node.Path(), 1));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('c'));
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("EAR"));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    std::optional<e2e::ExitStatus> status = run.S().WaitForExit(std::chrono::seconds(90));
    ASSERT_TRUE(status.has_value()) << run.S().Dump();
    EXPECT_EQ(*status, e2e::ExitedWith(3)) << e2e::Describe(*status);
    EXPECT_TRUE(run.S().WaitForText(ClosingColumn, ClosingRow, ClosingText)) << run.S().Dump();
    EXPECT_EQ(HandleIn(folder.Path() / "ORZACOUR.EAR"), "Amazing Grace");
}

// The idle limit tells the caller too, in words that count the seconds
// as one says them, and the status is not a finished application's.
struct IdleWordsCase {
    unsigned Seconds;
    const char* Words;
};
void PrintTo(const IdleWordsCase& c, std::ostream* out) { *out << c.Seconds << " s"; }

class DoorIdleTest : public ::testing::TestWithParam<IdleWordsCase> {};

TEST_P(DoorIdleTest, IdleLimitTellsTheCaller) {
    ScratchFolder folder, node;
    std::string limit = "--idle-timeout=" + std::to_string(GetParam().Seconds);
    AppRun run(DoorWithMinutes(folder.Path(), node.Path(), 30, {limit}));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('a'));
    ASSERT_TRUE(run.S().Send("Gone quiet"));
    ASSERT_NO_FATAL_FAILURE(ExpectEndedForTime(run.S(), GetParam().Words));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Limits, DoorIdleTest,
                         ::testing::Values(IdleWordsCase{1, "No key for 1 second - the application was not sent"},
                                           IdleWordsCase{2, "No key for 2 seconds - the application was not sent"}),
                         [](const auto& info) { return std::to_string(info.param.Seconds) + "Seconds"; });

// A caller whose client stopped reading holds the door no longer than one
// who went quiet: the door, blocked on the full connection while it draws,
// ends at the idle limit all the same, with its status and no file.
TEST(DoorTimeTest, ACallerThatStopsReadingEndsAtTheIdleLimit) {
    ScratchFolder folder;
    e2e::SessionOptions options = DoorIn(folder.Path(), {"--door", "--idle-timeout=2"});
    options.SocketSendRoom = 4096;
    e2e::TerminalSession session(options);
    ASSERT_TRUE(session.WaitForText(TitleColumn, TitleRow, TitleText)) << session.Dump();
    ASSERT_TRUE(session.Send(Command(Will, WindowSizeOption)));
    session.PauseReading(true);
    // Each new size is the whole screen again, until the connection is full.
    bool blocked = false;
    for (int i = 0; i < 400 && !blocked; ++i) {
        ASSERT_TRUE(session.Send(WindowSize(80, 25 + i % 2)));
        blocked = session.WaitUntil([&] { return stalled::BlockedWriting(session.Pid()); }, e2e::Milliseconds{20});
    }
    ASSERT_TRUE(blocked) << "the door never had to wait for the caller";
    // The limit (2 s from the last byte), the give-back's bound, and room
    // for a sanitized door on a busy machine.
    std::optional<e2e::ExitStatus> status = session.WaitForExit(e2e::Milliseconds{8000});
    session.PauseReading(false);
    ASSERT_TRUE(status.has_value()) << "the door is still running, held by the caller that stopped reading";
    EXPECT_EQ(*status, e2e::ExitedWith(3)) << e2e::Describe(*status);
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{});
}

// --- A local start --------------------------------------------------------------------

// DOOR32.SYS of comm type 0, the sysop's own console, in the node's folder.
fs::path LocalDropFile(const fs::path& node) {
    fs::path drop = node / "DOOR32.SYS";
    WriteFile(drop, Lines(Door32Lines("0")));
    return drop;
}

// Started on a terminal in its normal mode (comm type 0, the sysop's own
// console), the door takes each key as it comes, unechoed, as the
// full-screen program does, and gives the terminal back as it found it.
TEST(DoorLocalTest, OnATerminalKeysComeOneByOneAndTheTerminalIsGivenBack) {
    ScratchFolder folder, node;
    e2e::SessionOptions options = DoorIn(folder.Path(), {"--door=" + LocalDropFile(node.Path()).string()});
    options.Connection = e2e::SessionOptions::Line::Terminal;
    options.TelnetClient = false;
    AppRun run(options);
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('p'));
    ASSERT_TRUE(run.S().WaitForText(FirstFieldColumn, FirstLabelRow, "Countess")) << run.S().Dump();
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("LOC"));
    ASSERT_NO_FATAL_FAILURE(QuitDoor(run));
    EXPECT_EQ(HandleIn(folder.Path() / "ORZACODE.LOC"), "Countess");
    EXPECT_EQ(run.S().TerminalGivenBack(), "");
}

// The door on the sysop's own terminal (comm type 0), started by a shell
// that writes its prompt once the door has ended, as a board's local
// console does: the door ended for time gives the terminal back with the
// cursor where the prompt covers nothing the door left to read.
e2e::SessionOptions LocalDoorThenPrompt(const fs::path& folder, const fs::path& drop, unsigned idleSeconds) {
    e2e::SessionOptions options = DoorIn(folder);
    options.Connection = e2e::SessionOptions::Line::Terminal;
    options.TelnetClient = false;
    std::string door = "'" + options.Program + "' --door='" + drop.string() + "' --idle-timeout=" +
                       std::to_string(idleSeconds);
    options.Arguments = {"-c", door + "; echo \"status $?\"; printf 'PROMPT$ '"};
    options.Program = "/bin/sh";
    return options;
}

// The row that shows text, from the top; 0 where none does.
int RowShowing(const e2e::TerminalSession& session, const std::string& text) {
    for (int row = 1; row <= session.Rows(); ++row)
        if (session.RowText(row).find(text) != std::string::npos) return row;
    return 0;
}

// The words alone: they stay on row 1, and the shell's lines come below.
TEST(DoorLocalTest, EndedForTimeTheWordsStayAboveTheShellsPrompt) {
    ScratchFolder folder, node;
    e2e::TerminalSession session(LocalDoorThenPrompt(folder.Path(), LocalDropFile(node.Path()), 1));
    ASSERT_TRUE(session.WaitForScreenContaining("PROMPT$")) << session.Dump();
    EXPECT_EQ(session.RowText(1), "No key for 1 second - the application was not sent") << session.Dump();
    EXPECT_EQ(session.CellAt(1, 1).Foreground, LightRed) << session.Dump();
    int status = RowShowing(session, "status 3"), prompt = RowShowing(session, "PROMPT$");
    EXPECT_GT(status, 1) << session.Dump();
    EXPECT_EQ(prompt, status + 1) << session.Dump();
    EXPECT_EQ(session.Cursor().Row, prompt);
    EXPECT_EQ(session.TerminalGivenBack(), "") << session.Dump();
}

// After an application the closing screen stays, and the shell's lines
// come below it, as at the program's other ends.
TEST(DoorLocalTest, EndedForTimeAfterAnApplicationThePromptComesBelowTheClosingScreen) {
    ScratchFolder folder, node;
    AppRun run(LocalDoorThenPrompt(folder.Path(), LocalDropFile(node.Path()), 2));
    ASSERT_NO_FATAL_FAILURE(run.ToMenu());
    ASSERT_NO_FATAL_FAILURE(run.OpenForm('c'));
    ASSERT_NO_FATAL_FAILURE(run.FinishForm());
    ASSERT_NO_FATAL_FAILURE(run.AnswerAcronym("LOC"));
    ASSERT_NO_FATAL_FAILURE(run.WaitForMenu());
    e2e::TerminalSession& session = run.S();
    ASSERT_TRUE(session.WaitForScreenContaining("PROMPT$")) << session.Dump();
    int closing = RowShowing(session, ClosingText), status = RowShowing(session, "status 3");
    EXPECT_GT(closing, 0) << session.Dump();
    EXPECT_EQ(status, session.Rows() - 1) << session.Dump();
    EXPECT_EQ(session.Cursor().Row, session.Rows()) << session.Dump();
    EXPECT_EQ(session.TerminalGivenBack(), "") << session.Dump();
    EXPECT_TRUE(fs::exists(folder.Path() / "ORZACOUR.LOC"));
}

}  // namespace
