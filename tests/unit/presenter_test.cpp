// The presenter's output fed into a real terminal emulator: the emulated
// screen must show every frame exactly, and the bytes must stay few.
#include "terminal/presenter.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/csi.h"
#include "text/cp437.h"
#include "text/palette.h"

namespace {

constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr std::uint8_t FullBlock = 0xDB;
constexpr std::string_view BeginUpdate = "\x1b[?2026h";
constexpr std::string_view EndUpdate = "\x1b[?2026l";

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// How many colours the SGR sequences in bytes set as one of the terminal's
// sixteen (30-37, 40-47, 90-97, 100-107) rather than as 24-bit values (38;2, 48;2).
int IndexedColourCodes(std::string_view bytes) {
    int indexed = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end == std::string_view::npos || bytes[end] != 'm') continue;
        std::vector<int> codes;
        std::string_view list = bytes.substr(at + 2, end - at - 2);
        while (!list.empty()) {
            std::size_t semicolon = std::min(list.find(';'), list.size());
            codes.push_back(std::atoi(std::string(list.substr(0, semicolon)).c_str()));
            list.remove_prefix(std::min(semicolon + 1, list.size()));
        }
        for (std::size_t i = 0; i < codes.size(); ++i) {
            if (codes[i] == 38 || codes[i] == 48) i += 4;  // 2;r;g;b
            else if ((codes[i] >= 30 && codes[i] <= 47) || (codes[i] >= 90 && codes[i] <= 107)) ++indexed;
        }
    }
    return indexed;
}

// An 80 x 25 PC screen with its cursor.
struct Frame {
    std::vector<std::uint8_t> Cells = std::vector<std::uint8_t>(Columns * Rows * 2);
    int CursorColumn = 1, CursorRow = 1;
    bool CursorVisible = true, CursorBlock = false;

    void Set(int column, int row, std::uint8_t glyph, std::uint8_t attribute) {
        std::size_t at = ((row - 1) * Columns + (column - 1)) * 2;
        Cells[at] = glyph;
        Cells[at + 1] = attribute;
    }
    std::uint8_t Glyph(int column, int row) const { return Cells[((row - 1) * Columns + (column - 1)) * 2]; }
    std::uint8_t Attribute(int column, int row) const { return Cells[((row - 1) * Columns + (column - 1)) * 2 + 1]; }
    void Fill(std::uint8_t glyph, std::uint8_t attribute) {
        for (int row = 1; row <= Rows; ++row)
            for (int column = 1; column <= Columns; ++column) Set(column, row, glyph, attribute);
    }
    void Text(int column, int row, std::string_view text, std::uint8_t attribute) {
        for (char c : text) Set(column++, row, static_cast<std::uint8_t>(c), attribute);
    }
    ScreenFrame View() const {
        ScreenFrame frame;
        frame.Cells = Cells.data();
        frame.CursorColumn = CursorColumn;
        frame.CursorRow = CursorRow;
        frame.CursorVisible = CursorVisible;
        frame.CursorBlock = CursorBlock;
        return frame;
    }
};

// A form screen of the usual kind: a blue background, a frame of double
// lines, labels in one colour and fields in another.
Frame TypicalScreen() {
    Frame frame;
    frame.Fill(' ', 0x17);
    for (int column = 3; column <= 78; ++column) {
        frame.Set(column, 3, 0xCD, 0x1B);
        frame.Set(column, 22, 0xCD, 0x1B);
    }
    for (int row = 4; row <= 21; ++row) {
        frame.Set(2, row, 0xBA, 0x1B);
        frame.Set(79, row, 0xBA, 0x1B);
    }
    const char* labels[] = {"Handle    :", "Real Name :", "Age       :", "Phone     :", "City      :"};
    for (int i = 0; i < 5; ++i) {
        frame.Text(5, 6 + 2 * i, labels[i], 0x1E);
        for (int column = 18; column < 48; ++column) frame.Set(column, 6 + 2 * i, ' ', 0x70);
    }
    frame.Text(20, 2, "Application Generator  v1.0", 0x1F);
    frame.CursorColumn = 18;
    frame.CursorRow = 6;
    return frame;
}

// libvterm, set up as the terminal side leaves a terminal: auto-wrap off.
class Emulator {
public:
    // boldIsBright: a bold colour shows bright, as on a board's terminal.
    Emulator(int columns, int rows, bool boldIsBright = false) : columns_(columns), rows_(rows) {
        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, 1);
        if (boldIsBright) vterm_state_set_bold_highbright(vterm_obtain_state(vt_), 1);
        screen_ = vterm_obtain_screen(vt_);
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c{};
            c.settermprop = &Emulator::OnTermProp;
            return c;
        }();
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_reset(screen_, 1);
        Feed("\x1b[?7l");
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    VTermScreenCell Cell(int column, int row) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        return cell;
    }
    VTermPos Cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    std::string RowText(int row) const {
        std::string text;
        for (int column = 1; column <= columns_; ++column) {
            uint32_t c = Cell(column, row).chars[0];
            AppendUtf8(text, c == 0 ? U' ' : static_cast<char32_t>(c));
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

    bool CursorVisible = true, CursorBlink = true;
    int CursorShape = VTERM_PROP_CURSORSHAPE_BLOCK;

private:
    static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<Emulator*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->CursorVisible = value->boolean;
        if (prop == VTERM_PROP_CURSORBLINK) self->CursorBlink = value->boolean;
        if (prop == VTERM_PROP_CURSORSHAPE) self->CursorShape = value->number;
        return 1;
    }
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int columns_, rows_;
};

// The PC colour of one of the terminal's sixteen, or of exactly its VGA
// value in 24 bits; -1 for anything else.
int PcColour(const VTermColor& colour) {
    if (VTERM_COLOR_IS_RGB(&colour)) {
        for (int pc = 0; pc < 16; ++pc) {
            const VgaColour& vga = VgaPalette[pc];
            if (vga.Red == colour.rgb.red && vga.Green == colour.rgb.green && vga.Blue == colour.rgb.blue) return pc;
        }
        return -1;
    }
    if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx >= 16) return -1;
    return AnsiColourOf(colour.indexed.idx);
}

bool IsBlank(std::uint8_t glyph) { return glyph == 0 || glyph == ' ' || glyph == 0xFF; }

// What is wrong with one emulated cell, as the frame would have it; empty
// when nothing is. The cursor shows a cell's foreground and, as a block, its
// background too. A steady full block whose colour the terminal has as a
// background (the eight, or all in 24-bit colour) is a blank in it, but on
// a board's terminal, which shows bright as bold.
std::string CellProblem(const Emulator& terminal, const Frame& frame, int column, int row, bool underCursor,
                        bool boldIsBright, bool allBackgrounds) {
    VTermScreenCell cell = terminal.Cell(column, row);
    std::uint8_t glyph = frame.Glyph(column, row);
    int attribute = frame.Attribute(column, row);
    std::string where = "column " + std::to_string(column) + " row " + std::to_string(row) + ": ";
    char32_t shown = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    if (cell.chars[1] != 0 || cell.width != 1) return where + "not one narrow character";
    // In reverse video the foreground is drawn as the background.
    if (cell.attrs.reverse) std::swap(cell.fg, cell.bg);
    bool steady = glyph == FullBlock && (attribute & 0x80) == 0;
    if (steady && !boldIsBright && ((attribute & 15) < 8 || allBackgrounds)) {
        if (shown != U' ') return where + "glyph " + std::to_string(shown) + " for a full block, not a blank";
        if (PcColour(cell.bg) != (attribute & 15)) return where + "the full block's colour";
        if (underCursor && PcColour(cell.fg) != (attribute & 15)) return where + "foreground under the cursor";
        return {};
    }
    if (IsBlank(glyph) ? shown != U' ' : shown != Cp437ToUnicode(glyph))
        return where + "glyph " + std::to_string(shown) + " for byte " + std::to_string(glyph);
    if ((cell.attrs.bold && !boldIsBright) || cell.attrs.underline || cell.attrs.italic)
        return where + "bold, underline or italic";
    // A blank shows only its background; a glyph, a full block's too, shows
    // its background around it.
    if (PcColour(cell.bg) != ((attribute >> 4) & 7)) return where + "background";
    if (IsBlank(glyph) && !underCursor) return {};
    if (PcColour(cell.fg) != (attribute & 15)) return where + "foreground";
    if (!IsBlank(glyph) && cell.attrs.blink != ((attribute & 0x80) != 0)) return where + "blink";
    return {};
}

// The emulated terminal shows the frame: its cells, as far as the terminal
// has them, and its cursor.
// A board's terminal shows bright as bold, and keeps its own cursor shape.
void ExpectShows(const Emulator& terminal, const Frame& frame, bool linuxConsole = false, bool board = false,
                 bool allBackgrounds = false) {
    bool visible = frame.CursorVisible && frame.CursorRow <= terminal.Rows();
    int problems = 0;
    for (int row = 1; row <= std::min(Rows, terminal.Rows()); ++row) {
        for (int column = 1; column <= std::min(Columns, terminal.Columns()); ++column) {
            bool underCursor = visible && column == frame.CursorColumn && row == frame.CursorRow;
            std::string problem = CellProblem(terminal, frame, column, row, underCursor, board, allBackgrounds);
            if (!problem.empty() && ++problems <= 5) ADD_FAILURE() << problem;
        }
    }
    EXPECT_EQ(terminal.CursorVisible, visible);
    if (!visible) return;
    VTermPos cursor = terminal.Cursor();
    EXPECT_EQ(cursor.col + 1, frame.CursorColumn);
    EXPECT_EQ(cursor.row + 1, frame.CursorRow);
    if (linuxConsole || board) return;  // its shapes are not the emulator's sequences
    EXPECT_EQ(terminal.CursorShape,
              frame.CursorBlock ? VTERM_PROP_CURSORSHAPE_BLOCK : VTERM_PROP_CURSORSHAPE_UNDERLINE);
    EXPECT_TRUE(terminal.CursorBlink);
}

class PresenterTest : public ::testing::Test {
protected:
    void Start(int columns, int rows, bool linuxConsole = false) {
        TerminalKind kind;
        kind.LinuxConsole = linuxConsole;
        Start(columns, rows, kind);
    }
    void Start(int columns, int rows, const TerminalKind& kind) {
        ResetPresenter(state, columns, rows, kind);
        terminal = std::make_unique<Emulator>(columns, rows, kind.BoardTerminal);
    }
    std::string Show(const Frame& frame) {
        std::string bytes = RenderFrame(state, frame.View());
        terminal->Feed(state.Kind.Characters == Charset::Latin1 ? Latin1AsUtf8(bytes) : bytes);
        return bytes;
    }
    // The emulator reads UTF-8; Latin-1 is the first 256 code points.
    static std::string Latin1AsUtf8(const std::string& bytes) {
        std::string text;
        for (char c : bytes) AppendUtf8(text, static_cast<std::uint8_t>(c));
        return text;
    }
    // Shows the frame and checks that the emulated terminal shows it.
    std::string ShowAndCheck(const Frame& frame, bool linuxConsole = false) {
        std::string bytes = Show(frame);
        ExpectShows(*terminal, frame, linuxConsole, state.Kind.BoardTerminal,
                    state.Kind.TrueColour || state.Kind.SixteenBackgrounds);
        return bytes;
    }
    // The typical screen, already on the terminal.
    Frame ShownTypicalScreen() {
        Frame frame = TypicalScreen();
        Show(frame);
        return frame;
    }
    void SetUp() override { Start(80, 25); }

    PresenterState state;
    std::unique_ptr<Emulator> terminal;
};

// --- Whole frames -----------------------------------------------------------

TEST_F(PresenterTest, FirstFrameShowsEveryCellInASynchronizedUpdate) {
    Frame frame = TypicalScreen();
    std::string bytes = ShowAndCheck(frame);
    EXPECT_TRUE(bytes.starts_with(BeginUpdate));
    EXPECT_TRUE(bytes.ends_with(EndUpdate));
    // The erase paints the blue background: the blanks are not sent one by one.
    EXPECT_LT(bytes.size(), 1200u);
}

TEST_F(PresenterTest, EveryGlyphAndEveryAttributeIsShown) {
    Frame frame;
    for (int i = 0; i < Columns * Rows; ++i) frame.Set(i % Columns + 1, i / Columns + 1, i % 256, (i * 7 + i / 256) % 256);
    ShowAndCheck(frame);
}

TEST_F(PresenterTest, PcColoursBecomeTheTerminalsWithRedAndBlueSwapped) {
    struct Case {
        std::uint8_t Attribute;
        int AnsiForeground, AnsiBackground;
    };
    const Case cases[] = {
        {0x01, 4, 0}, {0x04, 1, 0}, {0x03, 6, 0}, {0x06, 3, 0}, {0x09, 12, 0},
        {0x0C, 9, 0}, {0x0E, 11, 0}, {0x0F, 15, 0}, {0x10, 0, 4}, {0x40, 0, 1},
        {0x30, 0, 6}, {0x60, 0, 3}, {0x70, 0, 7}, {0x1E, 11, 4},
    };
    Frame frame;
    int column = 1;
    for (const Case& c : cases) frame.Set(column++, 1, 'X', c.Attribute);
    Show(frame);
    column = 1;
    for (const Case& c : cases) {
        VTermScreenCell cell = terminal->Cell(column++, 1);
        EXPECT_EQ(cell.fg.indexed.idx, c.AnsiForeground) << "attribute " << int(c.Attribute);
        EXPECT_EQ(cell.bg.indexed.idx, c.AnsiBackground) << "attribute " << int(c.Attribute);
        EXPECT_FALSE(cell.attrs.bold);
    }
}

TEST_F(PresenterTest, BlinkIsTurnedOnAndOffAgain) {
    Frame frame;
    frame.Text(1, 1, "ab", 0x07);
    frame.Set(2, 1, 'b', 0x87);
    frame.Set(3, 1, 'c', 0x07);
    Show(frame);
    EXPECT_FALSE(terminal->Cell(1, 1).attrs.blink);
    EXPECT_TRUE(terminal->Cell(2, 1).attrs.blink);
    EXPECT_FALSE(terminal->Cell(3, 1).attrs.blink);
}

TEST_F(PresenterTest, RandomChangesFrameAfterFrameAlwaysShowExactly) {
    std::mt19937 random(20240611);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Frame frame = ShownTypicalScreen();
    for (int step = 0; step < 400; ++step) {
        int kind = pick(0, 9);
        int changes = kind == 0 ? 0 : kind < 7 ? pick(1, 12) : pick(50, 2000);
        // Now and then a new screen: cleared to one colour, then written on.
        if (kind == 9) frame.Fill(pick(0, 1) ? ' ' : 0, pick(0, 255));
        for (int i = 0; i < changes; ++i) {
            // Sometimes a run along a row, as text is written.
            int column = pick(1, Columns), row = pick(1, Rows);
            int run = pick(0, 3) == 0 ? pick(1, 20) : 1;
            std::uint8_t attribute = pick(0, 255);
            for (; run > 0 && column <= Columns; --run) frame.Set(column++, row, pick(0, 255), attribute);
        }
        if (pick(0, 3) == 0) {
            frame.CursorColumn = pick(1, Columns);
            frame.CursorRow = pick(1, Rows);
            frame.CursorVisible = pick(0, 4) != 0;
            frame.CursorBlock = pick(0, 1) == 1;
        }
        SCOPED_TRACE("step " + std::to_string(step));
        ShowAndCheck(frame);
        if (HasFailure()) return;
        EXPECT_EQ(RenderFrame(state, frame.View()), "") << "the same frame again";
    }
}

// A board's terminal: code page 437, each colour as the PC's own ANSI
// driver knew it (bright as bold, only a reset ending bold or blink), no
// synchronized update and no cursor style, frame after frame.
TEST_F(PresenterTest, BoardTerminalShowsEveryFrameInItsOwnCodes) {
    TerminalKind kind;
    kind.BoardTerminal = true;
    kind.Characters = Charset::Cp437;
    Start(80, 25, kind);
    std::mt19937 random(24);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Frame frame;
    for (int i = 0; i < Columns * Rows; ++i) frame.Set(i % Columns + 1, i / Columns + 1, 'A' + i % 26, i % 256);
    std::string sent;
    for (int step = 0; step < 200; ++step) {
        for (int i = pick(1, 40); i > 0; --i) frame.Set(pick(1, Columns), pick(1, Rows), pick(33, 126), pick(0, 255));
        frame.CursorVisible = pick(0, 1) == 1;
        std::string bytes = RenderFrame(state, frame.View());
        // The emulator reads UTF-8: the code page's bytes above 127 turned into it.
        std::string utf8;
        for (char c : bytes)
            if (static_cast<std::uint8_t>(c) < 0x80) utf8 += c;
            else AppendCp437AsUtf8(utf8, static_cast<std::uint8_t>(c));
        terminal->Feed(utf8);
        SCOPED_TRACE("step " + std::to_string(step));
        ExpectShows(*terminal, frame, false, true);
        if (HasFailure()) return;
        sent += bytes;
    }
    EXPECT_EQ(sent.find("\x1b[?2026"), std::string::npos);
    EXPECT_EQ(sent.find(" q"), std::string::npos);
    for (const CsiSequence& colours : CsiSequences(sent)) {
        if (colours.Final != 'm') continue;
        std::stringstream list(colours.Parameters);
        for (std::string code; std::getline(list, code, ';');) {
            int n = code.empty() ? 0 : std::stoi(code);
            ASSERT_TRUE(n == 0 || n == 1 || n == 5 || (n >= 30 && n <= 37) || (n >= 40 && n <= 47)) << "SGR " << n;
        }
    }
}

TEST_F(PresenterTest, ScreenFilledWithOneBlankIsErasedNotDrawn) {
    Frame frame = ShownTypicalScreen();
    frame.Fill(' ', 0x40);
    // Something on the cursor's own row: the way there starts where it was.
    frame.Text(30, frame.CursorRow, "Hi", 0x4E);
    std::string bytes = ShowAndCheck(frame);
    EXPECT_TRUE(Contains(bytes, "\x1b[2J"));
    EXPECT_LT(bytes.size(), 60u);

    // Again, with the last column as it was.
    frame = ShownTypicalScreen();
    frame.Fill(' ', 0x40);
    for (int row = 1; row <= Rows; ++row) frame.Set(80, row, ' ', 0x17);
    frame.Text(30, frame.CursorRow, "Hi", 0x4E);
    bytes = ShowAndCheck(frame);
    EXPECT_TRUE(Contains(bytes, "\x1b[2J"));
}

// --- What is not sent -------------------------------------------------------

TEST_F(PresenterTest, NothingIsSentForAnUnchangedFrame) {
    Frame frame = ShownTypicalScreen();
    EXPECT_EQ(Show(frame), "");
    frame.CursorVisible = false;
    Show(frame);
    EXPECT_EQ(Show(frame), "");
}

TEST_F(PresenterTest, ChangesThatCannotBeSeenAreNotSent) {
    Frame frame = TypicalScreen();
    frame.Set(10, 20, FullBlock, 0x14);
    Show(frame);
    struct Case {
        const char* What;
        std::uint8_t Glyph, Attribute;
    };
    const Case invisible[] = {
        {"a blank's foreground", ' ', 0x1C},
        {"a blank's blink", ' ', 0x97},
        {"byte 0 for a space", 0, 0x17},
        {"byte 255 for a space", 0xFF, 0x12},
    };
    for (const Case& c : invisible) {
        frame.Set(40, 24, c.Glyph, c.Attribute);
        EXPECT_EQ(Show(frame), "") << c.What;
    }
    frame.Set(10, 20, FullBlock, 0x54);
    EXPECT_EQ(Show(frame), "") << "the background of a steady full block sent as a blank";
    frame.Set(10, 20, FullBlock, 0xD4);
    EXPECT_NE(Show(frame), "") << "a blinking full block shows its background";
    ExpectShows(*terminal, frame);
}

// A full block that goes as its glyph (a bright one, of no background the
// terminal has) shows its background in the gaps terminals leave at the
// glyph's edges: the erase-all question's row given back shows no red there.
TEST_F(PresenterTest, AFullBlockSentAsItsGlyphGetsItsOwnBackground) {
    Frame frame = TypicalScreen();
    frame.Set(1, 24, FullBlock, 0x08);
    frame.Set(2, 24, 0xB2, 0x08);
    Show(frame);
    Frame question = frame;
    for (int column = 1; column <= Columns; ++column) question.Set(column, 24, ' ', 0x4E);
    Show(question);
    std::string bytes = ShowAndCheck(frame);
    std::size_t block = bytes.find("\xE2\x96\x88");
    ASSERT_NE(block, std::string::npos) << bytes;
    EXPECT_TRUE(Contains(bytes.substr(0, block), "40")) << "the block drawn on the question's red: " << bytes;
}

TEST_F(PresenterTest, UnderTheCursorABlanksForegroundShows) {
    Frame frame = ShownTypicalScreen();
    // A blank whose foreground differs only in what it cannot show.
    frame.Set(60, 14, ' ', 0x1C);
    EXPECT_EQ(Show(frame), "");
    frame.CursorColumn = 60;
    frame.CursorRow = 14;
    std::string bytes = ShowAndCheck(frame);
    EXPECT_TRUE(Contains(bytes, "\x1b[91m")) << "light red, for the cursor drawn in it";
    frame.Set(61, 14, FullBlock, 0x4E);
    frame.CursorColumn = 61;
    ShowAndCheck(frame);
}

TEST_F(PresenterTest, AColourChangeIsSentOnlyWhereTheColourChanges) {
    Frame frame = ShownTypicalScreen();
    frame.Text(18, 8, "Jane Doe", 0x70);
    std::string bytes = ShowAndCheck(frame);
    int colourChanges = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end != std::string::npos && bytes[end] == 'm') ++colourChanges;
    }
    EXPECT_LE(colourChanges, 1);
    EXPECT_FALSE(Contains(bytes, "\x1b[0;")) << "the colours were known";
}

TEST_F(PresenterTest, ATypedCharacterCostsAHandfulOfBytes) {
    Frame frame = ShownTypicalScreen();
    frame.Set(18, 6, 'J', 0x70);
    frame.CursorColumn = 19;
    std::string bytes = ShowAndCheck(frame);
    EXPECT_LE(bytes.size(), 16u);
    EXPECT_FALSE(Contains(bytes, BeginUpdate));
}

TEST_F(PresenterTest, AOneCellChangeAwayFromTheCursorStaysSmall) {
    Frame frame = ShownTypicalScreen();
    frame.Set(60, 15, '*', 0x1E);
    std::string bytes = ShowAndCheck(frame);
    // There and back again, the colour and the glyph.
    EXPECT_LE(bytes.size(), 24u);
}

TEST_F(PresenterTest, ShortHopsAlongARowRewriteOrStepInsteadOfPositioning) {
    Frame frame = ShownTypicalScreen();
    frame.Set(18, 10, 'A', 0x70);
    frame.Set(21, 10, 'B', 0x70);  // two unchanged field cells between
    frame.Set(40, 10, 'C', 0x70);
    frame.CursorColumn = 41;
    frame.CursorRow = 10;
    std::string bytes = ShowAndCheck(frame);
    // One position, then no further absolute moves on the row.
    EXPECT_EQ(bytes.find('H'), bytes.rfind('H'));
}

// --- The cursor -------------------------------------------------------------

TEST_F(PresenterTest, CursorShapesAndVisibility) {
    Frame frame = TypicalScreen();
    struct Case {
        bool Visible, Block;
        const char* Expected;  // the bytes of the change
    };
    const Case cases[] = {
        {true, true, "\x1b[1 q"},          {false, true, "\x1b[?25l"},  {true, true, "\x1b[?25h\x1b[1 q"},
        {true, false, "\x1b[3 q"},         {false, false, "\x1b[?25l"}, {true, false, "\x1b[?25h\x1b[3 q"},
    };
    Show(frame);
    for (const Case& c : cases) {
        frame.CursorVisible = c.Visible;
        frame.CursorBlock = c.Block;
        EXPECT_EQ(Show(frame), c.Expected);
        ExpectShows(*terminal, frame);
    }
}

TEST_F(PresenterTest, TheCursorEndsAtItsPlaceAfterDrawing) {
    Frame frame = ShownTypicalScreen();
    frame.Text(18, 12, "Somewhere", 0x70);
    frame.CursorColumn = 80;
    frame.CursorRow = 25;
    ShowAndCheck(frame);
    frame.CursorColumn = 1;
    frame.CursorRow = 1;
    ShowAndCheck(frame);
}

TEST_F(PresenterTest, LinuxConsoleGetsItsOwnCursorShapes) {
    Start(80, 25, true);
    Frame frame = TypicalScreen();
    std::string first = ShowAndCheck(frame, true);
    EXPECT_TRUE(Contains(first, "\x1b[?2c"));
    EXPECT_FALSE(Contains(first, " q"));
    frame.CursorBlock = true;
    EXPECT_EQ(Show(frame), "\x1b[?6c");
    frame.Text(18, 6, "Linux", 0x70);
    frame.CursorColumn = 23;
    ShowAndCheck(frame, true);
}

// --- Colours and character sets ------------------------------------------------

// A drawing of full blocks, each row of them over the next: the ones whose
// colour the terminal has as a background go as blanks in reverse video (no
// glyph, so no seam between the rows), in fewer bytes than the glyphs; the
// bright ones, which a terminal of eight backgrounds has only as
// foregrounds, as the glyph or its stand-in. A terminal of 256 colours has
// all sixteen backgrounds, and the bright blocks cost it no more bytes.
constexpr std::size_t BlockInUtf8Bytes = 3;

struct BlockTerminal {
    const char* Name;
    bool TrueColour, SixteenBackgrounds;
    Charset Characters;
    std::size_t Glyphs;  // light red blocks sent as a glyph or stand-in
};

TEST_F(PresenterTest, FullBlocksGoAsBlanksWhereTheColourIsABackground) {
    auto count = [](const std::string& bytes, std::string_view glyph) {
        std::size_t found = 0;
        for (std::size_t at = bytes.find(glyph); at != std::string::npos; at = bytes.find(glyph, at + 1)) ++found;
        return found;
    };
    const BlockTerminal terminals[] = {
        {"sixteen colours", false, false, Charset::Utf8, 40},
        {"256 colours", false, true, Charset::Utf8, 0},
        {"24-bit", true, false, Charset::Utf8, 0},
        {"sixteen colours, ASCII", false, false, Charset::Ascii, 40},
        {"256 colours, ASCII", false, true, Charset::Ascii, 0},
    };
    std::size_t eightBackgroundBytes = 0;
    for (const BlockTerminal& t : terminals) {
        SCOPED_TRACE(t.Name);
        TerminalKind kind;
        kind.TrueColour = t.TrueColour;
        kind.SixteenBackgrounds = t.SixteenBackgrounds;
        kind.Characters = t.Characters;
        Start(80, 25, kind);
        Frame frame;
        frame.Fill(' ', 0x07);
        for (int row = 5; row <= 8; ++row) {
            for (int column = 11; column <= 50; ++column) frame.Set(column, row, FullBlock, 0x04);      // red
            for (int column = 51; column <= 60; ++column) frame.Set(column, row, FullBlock, 0x1C);      // light red
        }
        // The checks know the code page's glyphs, not the ASCII stand-ins.
        bool standIns = t.Characters != Charset::Utf8 && t.Glyphs > 0;
        std::string bytes = standIns ? Show(frame) : ShowAndCheck(frame);
        EXPECT_EQ(count(bytes, t.Characters == Charset::Utf8 ? "\xE2\x96\x88" : "#"), t.Glyphs);
        EXPECT_LT(bytes.size(), 50u * 4 * BlockInUtf8Bytes) << "no cheaper than the glyphs alone";
        if (t.Characters != Charset::Utf8) continue;
        if (!t.TrueColour && !t.SixteenBackgrounds) eightBackgroundBytes = bytes.size();
        if (t.SixteenBackgrounds) {
            EXPECT_LE(bytes.size(), eightBackgroundBytes) << "more bytes than the glyphs";
        }
    }
}

// A full block between letters on the same background: the blank that
// stands for it takes its colour as a background and gives it back, with
// no reverse video turned on and off around it.
TEST_F(PresenterTest, AFullBlockAmidTextChangesOneColourThereAndBack) {
    Frame frame = ShownTypicalScreen();
    frame.Text(5, 20, "a b", 0x17);
    frame.Set(6, 20, FullBlock, 0x14);  // red, on the text's blue
    std::string bytes = ShowAndCheck(frame);
    std::vector<std::string> colourChanges;
    for (const CsiSequence& sequence : CsiSequences(bytes))
        if (sequence.Final == 'm') colourChanges.push_back(sequence.Parameters);
    // The letters' colour, the block's background, the letters' background again.
    EXPECT_EQ(colourChanges.size(), 3u) << bytes;
    for (const std::string& parameters : colourChanges) {
        EXPECT_EQ(parameters.find(';'), std::string::npos) << "one colour at a time, not '" << parameters << "'";
        EXPECT_TRUE(parameters != "7" && parameters != "27") << "reverse video turned over";
    }
}

// After a run of full blocks in reverse video, a glyph on the blocks'
// colour goes turned over (reverse video kept, its colours swapped): one
// background code instead of its foreground, its background and reverse
// video off, or the blocks' colour as a background and then the glyph's
// foreground. Not under the cursor, which terminals draw in the
// foreground, and not a blinking glyph.
TEST_F(PresenterTest, AGlyphAfterBlocksInReverseVideoMayGoTurnedOver) {
    struct Case {
        const char* What;
        std::uint8_t ShadeAttribute;
        bool CursorOnShade, Turned;
    };
    const Case cases[] = {
        {"green on red", 0x42, false, true},
        {"the same under the cursor", 0x42, true, false},
        {"the same blinking", 0xC2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TerminalKind kind;
        kind.SixteenBackgrounds = true;
        Start(80, 25, kind);
        Frame frame = ShownTypicalScreen();
        frame.Set(9, 20, 'a', 0x04);                                                            // red on black
        for (int column = 10; column <= 13; ++column) frame.Set(column, 20, FullBlock, 0x04);  // red blocks
        frame.Set(14, 20, 0xB0, c.ShadeAttribute);                                              // a light shade
        frame.CursorColumn = c.CursorOnShade ? 14 : 60;
        frame.CursorRow = c.CursorOnShade ? 20 : 23;
        std::string bytes = ShowAndCheck(frame);
        EXPECT_EQ(static_cast<bool>(terminal->Cell(14, 20).attrs.reverse), c.Turned) << bytes;
        if (c.Turned) {
            EXPECT_TRUE(Contains(bytes, "a\x1b[7m    \x1b[42m\xE2\x96\x91")) << bytes;
        }
        EXPECT_EQ(RenderFrame(state, frame.View()), "") << "the turned glyph taken as it should look";
    }
}

// A hop over a few unchanged blanks writes them again where the colours in
// force show their shade, whatever foreground the blanks had; never over
// the cursor's blank, whose foreground shows. A blank written again is
// known to have its new foreground: the cursor moved onto it later shows
// its own.
TEST_F(PresenterTest, AHopOverBlanksOfTheShadeInForceWritesThemAgain) {
    for (bool cursorOnBlank : {false, true}) {
        SCOPED_TRACE(cursorOnBlank ? "the cursor on the blank" : "the cursor elsewhere");
        Frame frame = ShownTypicalScreen();
        // A blank on blue, drawn under the cursor in its cyan foreground.
        frame.Set(11, 16, ' ', 0x1B);
        frame.CursorColumn = 11;
        frame.CursorRow = 16;
        ShowAndCheck(frame);
        frame.Set(10, 16, 'x', 0x1E);
        frame.Set(12, 16, 'y', 0x1E);  // yellow on blue, on each side of it
        frame.CursorColumn = cursorOnBlank ? 11 : 60;
        std::string bytes = ShowAndCheck(frame);
        EXPECT_EQ(Contains(bytes, "x y"), !cursorOnBlank) << bytes;
        frame.CursorColumn = 11;
        ShowAndCheck(frame);
    }
}

TEST_F(PresenterTest, TwentyFourBitColoursAreTheVgasOwnValues) {
    TerminalKind kind;
    kind.TrueColour = true;
    Start(80, 25, kind);
    Frame frame;
    for (int i = 0; i < Columns * Rows; ++i) frame.Set(i % Columns + 1, i / Columns + 1, 'A' + i % 26, (i * 7 + i / 256) % 256);
    std::string bytes = ShowAndCheck(frame);
    for (int row = 1; row <= Rows; ++row) {
        for (int column = 1; column <= Columns; ++column) {
            VTermScreenCell cell = terminal->Cell(column, row);
            ASSERT_TRUE(VTERM_COLOR_IS_RGB(&cell.fg) && VTERM_COLOR_IS_RGB(&cell.bg)) << column << "," << row;
        }
    }
    // Brown and light grey as the VGA shows them, not as a palette would.
    EXPECT_TRUE(Contains(bytes, "38;2;170;85;0")) << "brown";
    EXPECT_TRUE(Contains(bytes, "38;2;170;170;170")) << "light grey";
    EXPECT_TRUE(Contains(bytes, "48;2;0;0;170")) << "blue background";
    EXPECT_EQ(IndexedColourCodes(bytes), 0) << "an indexed colour sent";

    // A typed key that needs no colour change costs what it costs in 16 colours.
    Frame typed = TypicalScreen();
    typed.Text(18, 6, "Hue", 0x70);
    typed.CursorColumn = 21;
    Frame next = typed;
    next.Text(21, 6, "s", 0x70);
    next.CursorColumn = 22;
    Frame last = next;
    last.Text(22, 6, "!", 0x70);
    last.CursorColumn = 23;
    std::string keys[2];
    for (bool trueColour : {false, true}) {
        PresenterState fresh;
        kind.TrueColour = trueColour;
        ResetPresenter(fresh, 80, 25, kind);
        RenderFrame(fresh, typed.View());
        RenderFrame(fresh, next.View());  // the field's colours set
        keys[trueColour] = RenderFrame(fresh, last.View());
    }
    EXPECT_EQ(keys[true], keys[false]);
    EXPECT_EQ(keys[true], "!");
}

TEST_F(PresenterTest, WithoutTheCodePageLinesAreDecGraphicsAndTheRestStandIns) {
    for (Charset set : {Charset::Ascii, Charset::Latin1}) {
        TerminalKind kind;
        kind.Characters = set;
        Start(80, 25, kind);
        Frame frame;
        frame.Fill(' ', 0x07);
        // A box of double lines around text, blocks and an accented letter.
        const std::uint8_t top[] = {0xC9, 0xCD, 0xCD, 0xBB, ' ', 0xDB, 0xB1, 'a', '_', 'q', 0xC4, 0x82};
        const std::uint8_t middle[] = {0xBA, 'A', '~', 0xBA};
        const std::uint8_t bottom[] = {0xC8, 0xCD, 0xCD, 0xBC};
        for (std::size_t i = 0; i < sizeof top; ++i) frame.Set(3 + static_cast<int>(i), 2, top[i], 0x1F);
        for (std::size_t i = 0; i < sizeof middle; ++i) frame.Set(3 + static_cast<int>(i), 3, middle[i], 0x1F);
        for (std::size_t i = 0; i < sizeof bottom; ++i) frame.Set(3 + static_cast<int>(i), 4, bottom[i], 0x1F);
        std::string bytes = Show(frame);
        std::string accented = set == Charset::Latin1 ? "é" : "e";
        EXPECT_EQ(terminal->RowText(2), "  ┌──┐ #:a_q─" + accented);
        EXPECT_EQ(terminal->RowText(3), "  │A~│");
        EXPECT_EQ(terminal->RowText(4), "  └──┘");
        for (char c : bytes) {
            auto byte = static_cast<std::uint8_t>(c);
            EXPECT_TRUE(byte < 0x80 || (set == Charset::Latin1 && byte >= 0xA0)) << int(byte);
        }
        // The frame ends in ASCII, and so does every later one.
        EXPECT_TRUE(bytes.ends_with(std::string("\x1b(B") + std::string(EndUpdate))) << "set " << int(set);
        frame.Set(8, 3, 0xC4, 0x1F);
        frame.Set(12, 3, 'm', 0x1F);
        std::string change = Show(frame);
        EXPECT_EQ(terminal->RowText(3), "  │A~│ ─   m");
        terminal->Feed("\x1b[6;1Hq");
        EXPECT_EQ(terminal->RowText(6), "q") << "the terminal is left in DEC graphics";
    }
}

// Some terminals draw arrows and a block for + , - . 0 in DEC's set (the
// Linux console's map): those go in ASCII, beside lines or not.
TEST_F(PresenterTest, CharactersThatSomeTerminalsMapInTheLineSetGoInAscii) {
    for (Charset set : {Charset::Ascii, Charset::Latin1}) {
        SCOPED_TRACE(set == Charset::Ascii ? "ASCII" : "Latin-1");
        TerminalKind kind;
        kind.Characters = set;
        Start(80, 25, kind);
        Frame frame;
        frame.Fill(' ', 0x07);
        // Lines around the middle dot and the bullet (stand-ins . in ASCII),
        // the characters themselves, and a line between letters.
        const std::uint8_t row[] = {0xC4, 0xFA, 0xC4, 0xF9, 0xC4, '+', 0xC4, ',', 0xC4, '-',
                                    0xC4, '.',  0xC4, '0',  0xC4, 'A', 0xC4, 'B'};
        for (std::size_t i = 0; i < sizeof row; ++i) frame.Set(3 + static_cast<int>(i), 2, row[i], 0x1F);
        std::string bytes = Show(frame);
        std::string inLines = SentInLineDrawing(bytes);
        for (char c : std::string_view("+,-.0"))
            EXPECT_EQ(inLines.find(c), std::string::npos) << "'" << c << "' sent in DEC's set: " << bytes;
        EXPECT_NE(inLines.find('q'), std::string::npos) << "the lines in DEC's set";
        EXPECT_EQ(terminal->RowText(2), set == Charset::Ascii ? "  ─.─.─+─,─-─.─0─A─B" : "  ─·─.─+─,─-─.─0─A─B");
    }
}

TEST_F(PresenterTest, InCodePage437TheBytesAreTheGlyphsAndTheControlPicturesStandIns) {
    TerminalKind kind;
    kind.Characters = Charset::Cp437;
    Start(80, 25, kind);
    Frame frame;
    frame.Fill(' ', 0x07);
    const std::uint8_t glyphs[] = {0xC9, 0xDB, 0x82, 0x1B, 0x07, 0x0A, 0x7F, 'x'};
    // In white, which no background has: the block goes as its own byte.
    for (std::size_t i = 0; i < sizeof glyphs; ++i) frame.Set(1 + static_cast<int>(i), 1, glyphs[i], 0x0F);
    std::string bytes = RenderFrame(state, frame.View());
    EXPECT_TRUE(Contains(bytes, "\xC9\xDB\x82<o#^x")) << "the code page's bytes, the pictures of controls as stand-ins";
    EXPECT_FALSE(Contains(bytes, "\x07")) << "a bell from a glyph";
}

// --- Smaller and larger terminals -------------------------------------------

TEST_F(PresenterTest, OnA24RowTerminalTheLastRowIsNotDrawn) {
    Start(80, 24);
    Frame frame = TypicalScreen();
    frame.Text(1, 25, "Row twenty-five, to the last column........................................!", 0x4F);
    frame.Text(1, 1, "Top", 0x1F);
    ShowAndCheck(frame);  // rows 1-24, nothing scrolled
    frame.CursorColumn = 5;
    frame.CursorRow = 25;
    std::string bytes = Show(frame);
    EXPECT_FALSE(terminal->CursorVisible) << "a cursor beyond the terminal is hidden";
    EXPECT_EQ(bytes, "\x1b[?25l");
    // Changes on row 25 only: nothing to send.
    frame.Set(40, 25, 'Z', 0x2E);
    EXPECT_EQ(Show(frame), "");
    // Every row of the terminal changed, down to its last column.
    for (int row = 1; row <= 25; ++row) frame.Set(80, row, 'E', 0x1A);
    frame.CursorRow = 24;
    frame.CursorColumn = 80;
    ShowAndCheck(frame);
}

TEST_F(PresenterTest, ALargerTerminalShowsTheScreenAtItsTopLeftOnly) {
    Start(100, 30);
    std::string junk;
    for (int row = 1; row <= 30; ++row) junk += "\x1b[" + std::to_string(row) + "H\x1b[45m" + std::string(100, '#');
    terminal->Feed(junk);
    Frame frame = ShownTypicalScreen();
    ExpectShows(*terminal, frame);
    for (int step = 0; step < 3; ++step) {
        for (int row = 1; row <= Rows; ++row) frame.Set(80, row, 'a' + step, 0x2F);
        ShowAndCheck(frame);
    }
    for (int row = 1; row <= 30; ++row) {
        for (int column = row <= Rows ? 81 : 1; column <= 100; ++column) {
            ASSERT_EQ(terminal->Cell(column, row).chars[0], 0u) << "column " << column << " row " << row;
        }
    }
}

// --- Starting again ---------------------------------------------------------

TEST_F(PresenterTest, AfterInvalidationEverythingIsDrawnAgain) {
    Frame frame = TypicalScreen();
    frame.CursorBlock = true;
    Show(frame);
    // Meanwhile the terminal was used by someone else.
    terminal->Feed("\x1b[0m\x1b[2J\x1b[5;5Hsomething else\x1b[1;31m\x1b[?25l\x1b[4 q");
    InvalidatePresenter(state);
    std::string bytes = ShowAndCheck(frame);
    EXPECT_TRUE(bytes.starts_with(BeginUpdate));
    EXPECT_EQ(Show(frame), "");
}

TEST_F(PresenterTest, WithoutBackgroundEraseEveryCellIsDrawn) {
    Frame frame;
    frame.Fill(' ', 0x10);
    frame.Text(30, 12, "Blue", 0x1F);
    std::string withErase = Show(frame);

    Start(80, 25);
    state.Kind.EraseKeepsColours = false;
    std::string withoutErase = ShowAndCheck(frame);
    EXPECT_LT(withErase.size(), 100u);
    EXPECT_GE(static_cast<int>(std::count(withoutErase.begin(), withoutErase.end(), ' ')), 80 * 25 - 4);
}

// --- The notice -------------------------------------------------------------

TEST(TooSmallNotice, FitsTheTerminalInDefaultColours) {
    struct Case {
        int Columns, Rows;
        bool Whole;  // the notice fits; otherwise it is cut where the rows end
    };
    // 40 x 2: the notice's two lines take every row, the last one too.
    for (Case c : {Case{40, 10, true}, Case{79, 30, true}, Case{40, 2, true}, Case{12, 4, false}, Case{6, 2, false}}) {
        Emulator terminal(c.Columns, c.Rows);
        terminal.Feed("\x1b[44;33m\x1b[2J\x1b[3;3Hold text");
        terminal.Feed(TooSmallNotice(c.Columns, c.Rows));
        std::string text;
        for (int row = 1; row <= c.Rows; ++row) {
            std::string line = terminal.RowText(row);
            if (!line.empty()) text += (text.empty() ? "" : " ") + line;
            for (int column = 1; column <= c.Columns; ++column) {
                VTermScreenCell cell = terminal.Cell(column, row);
                ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << c.Columns << "x" << c.Rows;
            }
        }
        std::string size = std::to_string(c.Columns) + " x " + std::to_string(c.Rows);
        std::string notice = "This program needs a terminal of at least 80 x 24 (now " + size + ")";
        SCOPED_TRACE(size);
        EXPECT_FALSE(Contains(text, "old text"));
        if (c.Whole) {
            EXPECT_EQ(text, notice);
        } else {
            EXPECT_NE(terminal.RowText(c.Rows), "") << "the last row left empty";
            // Cut where the rows end; words may be split at the width.
            std::string squeezed, expected;
            for (char ch : text) if (ch != ' ') squeezed += ch;
            for (char ch : notice) if (ch != ' ') expected += ch;
            EXPECT_TRUE(expected.starts_with(squeezed)) << text;
            EXPECT_FALSE(squeezed.empty());
        }
    }
}

}  // namespace
