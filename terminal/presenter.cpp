// The PC screen as terminal output: only the cells that look different from
// what the terminal shows are sent, with the shortest cursor moves and colour
// changes that do the job.
#include "terminal/presenter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "text/cp437.h"
#include "text/palette.h"

namespace {

// More cells than this and the frame goes in one synchronized update, so that
// the terminal shows it at once instead of drawing it before the user's eyes.
constexpr int SynchronizedUpdateCells = 8;
// From this many changed cells on, erasing the screen first may be cheaper.
constexpr int EraseWorthTrying = 200;
// Rewriting a few unchanged cells can be cheaper than a cursor move.
constexpr int MostCellsRewritten = 4;

constexpr std::uint8_t FullBlock = 0xDB;
constexpr int ForegroundBits = 0x0F;
constexpr int BackgroundBits = 0x70;
constexpr int BlinkBit = 0x80;
constexpr int AllBits = 0xFF;
constexpr int UnknownAttribute = -1;

constexpr int BlinkOn = 5, BlinkOff = 25;

constexpr int ShapeUnknown = -1, ShapeHidden = 0, ShapeUnderline = 1, ShapeBlock = 2;

constexpr std::string_view Csi = "\x1b[";
constexpr std::string_view EraseScreen = "\x1b[2J";
constexpr std::string_view BeginUpdate = "\x1b[?2026h";
constexpr std::string_view EndUpdate = "\x1b[?2026l";
constexpr std::string_view HideCursor = "\x1b[?25l";
constexpr std::string_view ShowCursor = "\x1b[?25h";
// Blinking like the PC's cursor; the Linux console has its own sequences.
constexpr std::string_view BlinkingBlock = "\x1b[1 q";
constexpr std::string_view BlinkingUnderline = "\x1b[3 q";
constexpr std::string_view ConsoleBlock = "\x1b[?6c";
constexpr std::string_view ConsoleUnderline = "\x1b[?2c";
// DEC's special graphics set in and out of G0; it has its own glyphs from
// '_' on.
constexpr std::string_view LineDrawingIn = "\x1b(0";
constexpr std::string_view LineDrawingOut = "\x1b(B";
constexpr char LineDrawingFirst = '_';
constexpr std::uint8_t AsciiDelete = 0x7F;

// --- What a cell shows ------------------------------------------------------

// Bytes 0, 32 and 255 all show as an empty cell.
bool IsBlank(std::uint8_t glyph) { return glyph == 0 || glyph == ' ' || glyph == 0xFF; }

// The parts of the attribute that can be seen in a cell: a blank shows only
// its background, a steady full block only its foreground. Under the cursor
// everything shows: terminals draw the cursor in the cell's foreground, and
// a block cursor shows the glyph in reverse.
int VisibleBits(std::uint8_t glyph, int attribute, bool underCursor) {
    if (underCursor) return AllBits;
    if (IsBlank(glyph)) return BackgroundBits;
    if (glyph == FullBlock && (attribute & BlinkBit) == 0) return ForegroundBits | BlinkBit;
    return AllBits;
}

// Equal for two cells exactly when they look the same on the terminal.
int Look(std::uint8_t glyph, int attribute, bool underCursor) {
    int shownGlyph = IsBlank(glyph) ? ' ' : glyph;
    return shownGlyph << 8 | (attribute & VisibleBits(glyph, attribute, underCursor));
}

// Cells are 2 bytes: the glyph, then the attribute.
bool LookAlike(const std::uint8_t* shown, const std::uint8_t* wanted, bool underCursor) {
    if (shown[0] == wanted[0] && shown[1] == wanted[1]) return true;
    return Look(shown[0], shown[1], underCursor) == Look(wanted[0], wanted[1], underCursor);
}

// Which set a glyph's bytes need switched in: DEC's line-drawing set, ASCII,
// or either (the two share space to '^').
enum class SetNeeded { Either, Ascii, Lines };

SetNeeded GlyphBytes(const PresenterState& state, std::uint8_t glyph, std::string& bytes) {
    if (IsBlank(glyph)) glyph = ' ';
    Charset set = state.Kind.Characters;
    bool sharedSets = set == Charset::Utf8 || set == Charset::Cp437;
    // Printable ASCII is itself in every set: the common case, kept short.
    if (glyph >= ' ' && glyph < AsciiDelete) {
        bytes += static_cast<char>(glyph);
        return sharedSets || glyph < LineDrawingFirst ? SetNeeded::Either : SetNeeded::Ascii;
    }
    std::size_t start = bytes.size();
    AppendGlyph(bytes, glyph, set);
    if (sharedSets) return SetNeeded::Either;
    if (GlyphIsLineDrawing(glyph, set)) return SetNeeded::Lines;
    bool shared = std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(),
                              [](char c) { return c >= ' ' && c < LineDrawingFirst; });
    return shared ? SetNeeded::Either : SetNeeded::Ascii;
}

bool InSet(const PresenterState& state, SetNeeded needed) {
    return needed == SetNeeded::Either || (needed == SetNeeded::Lines) == state.LineDrawing;
}

void SwitchLineDrawing(std::string& out, PresenterState& state, bool on) {
    if (state.LineDrawing == on) return;
    out += on ? LineDrawingIn : LineDrawingOut;
    state.LineDrawing = on;
}

// The glyph's bytes, after a switch of the set where they need one.
void PutGlyph(std::string& out, PresenterState& state, std::uint8_t glyph) {
    std::size_t start = out.size();
    SetNeeded needed = GlyphBytes(state, glyph, out);
    if (InSet(state, needed)) return;
    std::string switched;
    SwitchLineDrawing(switched, state, needed == SetNeeded::Lines);
    out.insert(start, switched);
}

int DrawnColumns(const PresenterState& state) { return std::min(ScreenColumns, state.TerminalColumns); }
int DrawnRows(const PresenterState& state) { return std::min(PcScreenRows, state.TerminalRows); }

const std::uint8_t* FrameRow(const ScreenFrame& frame, int row) { return frame.Cells + (row - 1) * RowBytes; }

// --- Colours ----------------------------------------------------------------

void AddColour(std::string& codes, const PresenterState& state, int attribute, int bits) {
    bool background = bits == BackgroundBits;
    int colour = background ? (attribute & BackgroundBits) >> 4 : attribute & ForegroundBits;
    AppendSgrColour(codes, colour, background, state.Kind.TrueColour);
}

void AddCode(std::string& codes, int code) {
    if (!codes.empty()) codes += ';';
    codes += std::to_string(code);
}

// A board's terminal takes colours as the PC's own ANSI driver did: a
// bright foreground is the dark one made bold, and only the reset of all
// ends bold or blink.
constexpr int BrightBit = 0x08;
constexpr int BoldOn = 1;

void SetBoardColours(std::string& out, PresenterState& state, std::uint8_t glyph, int attribute, bool underCursor) {
    bool known = state.Attribute != UnknownAttribute;
    int differing = known ? (state.Attribute ^ attribute) & VisibleBits(glyph, attribute, underCursor) : 0xFF;
    if (differing == 0) return;
    int next = known ? state.Attribute ^ differing : attribute;
    int ended = known ? state.Attribute & ~next & (BrightBit | BlinkBit) : BrightBit | BlinkBit;
    std::string codes;
    if (ended != 0) {
        codes = "0";
        differing = 0xFF;
    }
    if ((differing & next & BrightBit) != 0) AddCode(codes, BoldOn);
    if ((differing & next & BlinkBit) != 0) AddCode(codes, BlinkOn);
    if ((differing & ForegroundBits & ~BrightBit) != 0) AppendSgrColour(codes, next & 7, false, false);
    if ((differing & BackgroundBits) != 0) AppendSgrColour(codes, (next & BackgroundBits) >> 4, true, false);
    if (!codes.empty()) {
        out += Csi;
        out += codes;
        out += 'm';
    }
    state.Attribute = next;
}

// Brings the terminal's colours to those of attribute, as far as a cell of
// this glyph shows them; the parts it cannot show are left as they are.
void SetColours(std::string& out, PresenterState& state, std::uint8_t glyph, int attribute, bool underCursor) {
    if (state.Kind.BoardTerminal && !state.Kind.TrueColour) {
        SetBoardColours(out, state, glyph, attribute, underCursor);
        return;
    }
    std::string codes;
    int next = attribute;
    if (state.Attribute == UnknownAttribute) {
        // A reset first: bold, underline or reverse may be left on.
        codes = "0";
        AddColour(codes, state, attribute, ForegroundBits);
        AddColour(codes, state, attribute, BackgroundBits);
        if (attribute & BlinkBit) AddCode(codes, BlinkOn);
    } else {
        int differing = (state.Attribute ^ attribute) & VisibleBits(glyph, attribute, underCursor);
        if (differing == 0) return;
        next = state.Attribute ^ differing;
        if (differing & ForegroundBits) AddColour(codes, state, attribute, ForegroundBits);
        if (differing & BackgroundBits) AddColour(codes, state, attribute, BackgroundBits);
        if (differing & BlinkBit) AddCode(codes, (attribute & BlinkBit) ? BlinkOn : BlinkOff);
    }
    out += Csi;
    out += codes;
    out += 'm';
    state.Attribute = next;
}

// --- Cursor moves -----------------------------------------------------------

std::string CursorPosition(int column, int row) {
    std::string move(Csi);
    if (row > 1) move += std::to_string(row);
    if (column > 1) move += ';' + std::to_string(column);
    return move + 'H';
}

std::string RelativeMove(int count, char direction) {
    std::string move(Csi);
    if (count > 1) move += std::to_string(count);
    return move + direction;
}

void KeepShorter(std::string& best, std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
}

// The unchanged cells from column `from` up to `to` written again over
// themselves, when they are in the terminal's current colours.
bool RewriteCells(const PresenterState& state, int row, int from, int to, std::string& text) {
    if (!state.Valid || state.Attribute == UnknownAttribute || to - from > MostCellsRewritten) return false;
    for (int column = from; column < to; ++column) {
        const std::uint8_t* cell = state.Shown[row - 1][column - 1];
        if (cell[1] != state.Attribute || !InSet(state, GlyphBytes(state, cell[0], text))) return false;
    }
    return true;
}

// The shortest way along the row from column `from` to column `to`.
std::string MoveAlongRow(const PresenterState& state, int row, int from, int to) {
    if (from == to) return {};
    if (to == from - 1) return "\b";
    if (to < from) return RelativeMove(from - to, 'D');
    std::string best = RelativeMove(to - from, 'C');
    std::string rewritten;
    if (RewriteCells(state, row, from, to, rewritten)) KeepShorter(best, std::move(rewritten));
    return best;
}

// The shortest bytes that take the terminal cursor to column, row. A row
// known without its column is the cursor left at the right edge: a carriage
// return still works from there, whether the terminal wrapped or not.
std::string CheapestMove(const PresenterState& state, int column, int row) {
    if (state.Row == row && state.Column == column) return {};
    std::string best = CursorPosition(column, row);
    if (state.Row == 0) return best;
    if (row == state.Row) {
        KeepShorter(best, "\r" + MoveAlongRow(state, row, 1, column));
        if (state.Column != 0) KeepShorter(best, MoveAlongRow(state, row, state.Column, column));
    } else if (column == state.Column) {
        KeepShorter(best, row > state.Row ? RelativeMove(row - state.Row, 'B') : RelativeMove(state.Row - row, 'A'));
    }
    // The row below is on the terminal, so this line feed never scrolls.
    if (row == state.Row + 1) {
        KeepShorter(best, "\r\n" + MoveAlongRow(state, row, 1, column));
    }
    return best;
}

void MoveCursor(std::string& out, PresenterState& state, int column, int row) {
    out += CheapestMove(state, column, row);
    state.Column = column;
    state.Row = row;
}

// --- Cells ------------------------------------------------------------------

void PutCell(std::string& out, PresenterState& state, int column, int row, const std::uint8_t* cell,
             bool underCursor) {
    MoveCursor(out, state, column, row);
    SetColours(out, state, cell[0], cell[1], underCursor);
    PutGlyph(out, state, cell[0]);
    // What the terminal has: the colours a cell does not show may differ.
    state.Shown[row - 1][column - 1][0] = cell[0];
    state.Shown[row - 1][column - 1][1] = static_cast<std::uint8_t>(state.Attribute);
    // Auto-wrap is off, yet where the cursor stays after the last column is
    // not something to build on.
    state.Column = column < state.TerminalColumns ? column + 1 : 0;
}

bool CursorShown(const PresenterState& state, const ScreenFrame& frame) {
    return frame.CursorVisible && frame.CursorColumn >= 1 && frame.CursorColumn <= DrawnColumns(state) &&
           frame.CursorRow >= 1 && frame.CursorRow <= DrawnRows(state);
}

// Draws the cells that look different from what the terminal shows, or all
// of them when it is not known; gives the number drawn.
int DrawChangedCells(std::string& out, PresenterState& state, const ScreenFrame& frame) {
    int drawn = 0;
    int width = DrawnColumns(state) * CellBytes;
    bool cursorShown = CursorShown(state, frame);
    for (int row = 1; row <= DrawnRows(state); ++row) {
        const std::uint8_t* cells = FrameRow(frame, row);
        // Most rows are the same to the byte.
        if (state.Valid && std::memcmp(state.Shown[row - 1], cells, static_cast<std::size_t>(width)) == 0) continue;
        for (int column = 1; column <= DrawnColumns(state); ++column) {
            const std::uint8_t* cell = cells + (column - 1) * CellBytes;
            const std::uint8_t* shown = state.Shown[row - 1][column - 1];
            bool underCursor = cursorShown && column == frame.CursorColumn && row == frame.CursorRow;
            if (state.Valid && LookAlike(shown, cell, underCursor)) continue;
            PutCell(out, state, column, row, cell, underCursor);
            ++drawn;
        }
    }
    return drawn;
}

// --- Erasing ----------------------------------------------------------------

// The colours to erase with: the background of most blank cells, and the
// foreground most used on it, so that the text after the erase rarely needs
// a colour change.
int EraseAttribute(const PresenterState& state, const ScreenFrame& frame) {
    int blanks[8] = {};
    int foregrounds[8][16] = {};
    for (int row = 1; row <= DrawnRows(state); ++row) {
        const std::uint8_t* cells = FrameRow(frame, row);
        for (int column = 0; column < DrawnColumns(state); ++column) {
            std::uint8_t glyph = cells[column * CellBytes];
            int attribute = cells[column * CellBytes + 1];
            int background = (attribute & BackgroundBits) >> 4;
            if (IsBlank(glyph)) {
                ++blanks[background];
            } else {
                ++foregrounds[background][attribute & ForegroundBits];
            }
        }
    }
    int background = static_cast<int>(std::max_element(blanks, blanks + 8) - blanks);
    const int* used = foregrounds[background];
    int foreground = static_cast<int>(std::max_element(used, used + 16) - used);
    return background << 4 | foreground;
}

// Erases the screen. A terminal that erases with the current background
// leaves every cell a known blank; one that erases with its default colours
// leaves nothing known, but at least nothing of what was there before.
void Erase(std::string& out, PresenterState& state, const ScreenFrame& frame) {
    if (state.Kind.EraseKeepsColours) {
        int attribute = EraseAttribute(state, frame);
        state.Attribute = UnknownAttribute;
        SetColours(out, state, ' ', attribute, false);  // unknown colours: all are set
        for (auto& row : state.Shown) {
            for (auto& cell : row) {
                cell[0] = ' ';
                cell[1] = static_cast<std::uint8_t>(attribute);
            }
        }
        state.Valid = true;
    } else {
        out += Csi;
        out += "0m";
        state.Attribute = UnknownAttribute;
        state.Valid = false;
    }
    out += EraseScreen;
}

// An erase, then the cells that differ from it. Counted as a large change:
// the whole screen goes blank for a moment otherwise.
int EraseAndDraw(std::string& out, PresenterState& state, const ScreenFrame& frame) {
    Erase(out, state, frame);
    int drawn = DrawChangedCells(out, state, frame);
    state.Valid = true;
    return std::max(drawn, SynchronizedUpdateCells + 1);
}

// The changed cells, or an erase and a redraw where that is shorter.
int DrawDifferences(std::string& out, PresenterState& state, const ScreenFrame& frame) {
    int column = state.Column, row = state.Row;
    int drawn = DrawChangedCells(out, state, frame);
    if (drawn < EraseWorthTrying || !state.Kind.EraseKeepsColours) return drawn;
    // The erase forgets every cell: only where the cursor was matters.
    PresenterState erased = state;
    erased.Column = column;
    erased.Row = row;
    std::string redraw;
    int redrawn = EraseAndDraw(redraw, erased, frame);
    if (redraw.size() >= out.size()) return drawn;
    out.swap(redraw);
    state = erased;
    return redrawn;
}

// --- The hardware cursor ----------------------------------------------------

int WantedShape(const PresenterState& state, const ScreenFrame& frame) {
    if (!CursorShown(state, frame)) return ShapeHidden;
    return frame.CursorBlock ? ShapeBlock : ShapeUnderline;
}

void SetShape(std::string& out, PresenterState& state, int shape) {
    if (shape == state.ShapeShown) return;
    if (shape == ShapeHidden) {
        out += HideCursor;
    } else {
        if (state.ShapeShown == ShapeHidden || state.ShapeShown == ShapeUnknown) out += ShowCursor;
        bool block = shape == ShapeBlock;
        if (state.Kind.BoardTerminal) {
            // the caller's own cursor, whatever its shape
        } else if (state.Kind.LinuxConsole) {
            out += block ? ConsoleBlock : ConsoleUnderline;
        } else {
            out += block ? BlinkingBlock : BlinkingUnderline;
        }
    }
    state.ShapeShown = shape;
}

void PlaceHardwareCursor(std::string& out, PresenterState& state, const ScreenFrame& frame) {
    int shape = WantedShape(state, frame);
    if (shape != ShapeHidden) MoveCursor(out, state, frame.CursorColumn, frame.CursorRow);
    SetShape(out, state, shape);
}

// --- The notice -------------------------------------------------------------

// Splits text into lines of at most width characters, at spaces where it
// can, through a word where it must.
std::string NextLine(std::string_view& text, int width) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::size_t length = std::min(text.size(), static_cast<std::size_t>(width));
    if (length < text.size()) {
        std::size_t space = text.substr(0, length + 1).rfind(' ');
        if (space != std::string_view::npos && space > 0) length = space;
    }
    std::string line(text.substr(0, length));
    text.remove_prefix(length);
    return line;
}

}  // namespace

void ResetPresenter(PresenterState& state, int terminalColumns, int terminalRows, const TerminalKind& kind) {
    state = PresenterState{};
    state.TerminalColumns = terminalColumns;
    state.TerminalRows = terminalRows;
    state.Kind = kind;
}

void InvalidatePresenter(PresenterState& state) {
    state.Valid = false;
    state.Column = 0;
    state.Row = 0;
    state.Attribute = UnknownAttribute;
    state.ShapeShown = ShapeUnknown;
}

std::string RenderFrame(PresenterState& state, const ScreenFrame& frame) {
    if (frame.Cells == nullptr) return {};
    std::string out;
    int drawn = state.Valid ? DrawDifferences(out, state, frame) : EraseAndDraw(out, state, frame);
    PlaceHardwareCursor(out, state, frame);
    // Between frames the terminal is in ASCII, for whatever else it is sent.
    SwitchLineDrawing(out, state, false);
    if (drawn <= SynchronizedUpdateCells || state.Kind.BoardTerminal) return out;
    std::string update(BeginUpdate);
    update += out;
    update += EndUpdate;
    return update;
}

std::string TooSmallNotice(int terminalColumns, int terminalRows) {
    std::string out(Csi);
    out += "0m";
    out += EraseScreen;
    if (terminalColumns < 1) return out;
    std::string notice = "This program needs a terminal of at least " + std::to_string(MinimumTerminalColumns) +
                         " x " + std::to_string(MinimumTerminalRows) + " (now " + std::to_string(terminalColumns) +
                         " x " + std::to_string(terminalRows) + ")";
    std::string_view rest = notice;
    for (int row = 1; row <= terminalRows && !rest.empty(); ++row) {
        out += CursorPosition(1, row);
        out += NextLine(rest, terminalColumns);
    }
    return out;
}
