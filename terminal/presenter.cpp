// The PC screen as terminal output: only the cells that look different from
// what the terminal shows are sent, with the shortest cursor moves and colour
// changes that do the job.
#include "terminal/presenter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "terminal/monochrome.h"
#include "terminal/sequences.h"
#include "text/cell.h"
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

constexpr int UnknownAttribute = -1;

constexpr int BlinkOn = 5, BlinkOff = 25;

constexpr int ShapeUnknown = -1, ShapeHidden = 0, ShapeUnderline = 1, ShapeBlock = 2;

using sequence::Csi;
// DEC's special graphics have their own glyphs from '_' on; some terminals
// (the Linux console's map, and emulators that follow it) draw arrows and a
// block for these too, so they go in ASCII only.
constexpr char LineDrawingFirst = '_';
constexpr std::string_view MappedInLineDrawing = "+,-.0";
constexpr std::uint8_t AsciiDelete = 0x7F;

// Whether a byte shows as itself whichever of the two sets is in.
bool SameInBothSets(char c) {
    return c >= ' ' && c < LineDrawingFirst && MappedInLineDrawing.find(c) == std::string_view::npos;
}

// --- What a cell shows ------------------------------------------------------

// The terminal's colours as this unit keeps them (as Shown has them):
// foreground, background, blink and reverse video, which draws a blank in
// its foreground's colour; bold and underline only on a terminal without
// colours, where foreground and background stay 0.
constexpr int ColourForeground = 0x00F, ColourBackground = 0x0F0, ColourBlink = 0x100, ColourReverse = 0x200;
constexpr int ColourBold = 0x400, ColourUnderline = 0x800;
constexpr int AllColourBits =
    ColourForeground | ColourBackground | ColourBlink | ColourReverse | ColourBold | ColourUnderline;
constexpr int EightColours = 8;
constexpr int ReverseOn = 7, ReverseOff = 27;

int ColoursOf(int attribute) {
    return (attribute & ForegroundBits) | (attribute & BackgroundBits) | ((attribute & BlinkBit) ? ColourBlink : 0);
}

// A cell as the terminal gets it: the glyph sent, its colours, and which of
// them show (the rest are left as the terminal has them). A blank shows
// one colour only, its shade, whether as its background or, in reverse
// video, as its foreground: either way will do.
struct TerminalCell {
    std::uint8_t Glyph;
    int Colours;
    int Visible;
    int Shade = -1;  // a blank's one colour; -1: not a blank, or under the cursor
    // A glyph that may go turned over, in reverse video (see WaysToShow).
    bool Turnable = false;
};

constexpr int ForegroundOf(int colours) { return colours & ColourForeground; }
constexpr int BackgroundOf(int colours) { return (colours & ColourBackground) >> 4; }
// The colour a blank shows with these colours.
constexpr int ShadeOf(int colours) { return (colours & ColourReverse) ? ForegroundOf(colours) : BackgroundOf(colours); }

// Whether the terminal has this colour as a background: the eight, or all
// sixteen in 24-bit colour and on terminals of sixteen colours or more.
bool HasBackground(const PresenterState& state, int colour) {
    return colour < EightColours || state.Kind.TrueColour || state.Kind.SixteenBackgrounds;
}

// A board's terminal, taking colours as the PC's ANSI driver did.
bool BoardColours(const PresenterState& state) { return state.Kind.BoardTerminal && !state.Kind.TrueColour; }

// What the terminal is sent for a PC cell. A steady full block goes as a
// blank in reverse video, its colour shown as a background, wherever the
// terminal has that background (see HasBackground): no seam between the
// rows of a drawing, a solid colour where the set has no block, and a
// colour change of a few bytes. A block that goes as its glyph gets its
// own background as every glyph does: terminals draw the glyph with gaps
// at its edges, where the background shows. Under the cursor every colour
// shows: terminals draw the cursor in the cell's foreground, and a block
// cursor shows the glyph in reverse.
// On a terminal without colours, the cell as the table of monochrome.h
// has it: every attribute shows.
TerminalCell MonoShownAs(std::uint8_t glyph, int attribute) {
    MonoStyle style = MonoStyleOf(glyph, attribute);
    int colours = (style.Reverse ? ColourReverse : 0) | (style.Bold ? ColourBold : 0) |
                  (style.Underline ? ColourUnderline : 0) | (style.Blink ? ColourBlink : 0);
    return {style.Blank ? BlankGlyph : glyph, colours, AllColourBits};
}

TerminalCell ShownAs(const PresenterState& state, std::uint8_t glyph, int attribute, bool underCursor) {
    if (state.Kind.NoColour) return MonoShownAs(glyph, attribute);
    int colours = ColoursOf(attribute);
    int foreground = attribute & ForegroundBits;
    if (ShowsOnlyForeground(glyph, attribute) && HasBackground(state, foreground) && !BoardColours(state)) {
        colours |= ColourReverse;
        if (underCursor) return {BlankGlyph, colours, AllColourBits};
        return {BlankGlyph, colours, ColourForeground | ColourReverse, foreground};
    }
    if (IsBlank(glyph)) {
        if (underCursor) return {BlankGlyph, colours, AllColourBits};
        return {BlankGlyph, colours, ColourBackground | ColourReverse, BackgroundOf(colours)};
    }
    // Not under the cursor, which terminals draw in the foreground; not a
    // blinking glyph, as terminals differ in what blinks in reverse video.
    bool turnable = !underCursor && HasBackground(state, foreground) && (attribute & BlinkBit) == 0;
    return {glyph, colours, AllColourBits, -1, turnable && !BoardColours(state)};
}

// A glyph's colours turned over: in reverse video, its foreground given as
// the background and its background as the foreground, the same picture.
constexpr int TurnedOver(int colours) {
    return (colours & ~(ColourForeground | ColourBackground)) | ColourReverse | BackgroundOf(colours) |
           (ForegroundOf(colours) << 4);
}

// Equal for two cells exactly when they look the same on the terminal (a
// glyph turned over looks as it does in its own colours).
bool LookAlike(const ShownCell& shown, const TerminalCell& wanted) {
    if (wanted.Shade >= 0) return shown.Glyph == BlankGlyph && ShadeOf(shown.Colours) == wanted.Shade;
    auto same = [&](int colours) { return ((shown.Colours ^ colours) & wanted.Visible) == 0; };
    bool turned = wanted.Turnable && same(TurnedOver(wanted.Colours));
    return shown.Glyph == wanted.Glyph && (same(wanted.Colours) || turned);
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
        return sharedSets || SameInBothSets(static_cast<char>(glyph)) ? SetNeeded::Either : SetNeeded::Ascii;
    }
    std::size_t start = bytes.size();
    AppendGlyph(bytes, glyph, set);
    if (sharedSets) return SetNeeded::Either;
    if (GlyphIsLineDrawing(glyph, set)) return SetNeeded::Lines;
    bool shared = std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(), SameInBothSets);
    return shared ? SetNeeded::Either : SetNeeded::Ascii;
}

bool InSet(const PresenterState& state, SetNeeded needed) {
    return needed == SetNeeded::Either || (needed == SetNeeded::Lines) == state.LineDrawing;
}

void SwitchLineDrawing(std::string& out, PresenterState& state, bool on) {
    if (state.LineDrawing == on) return;
    out += on ? sequence::LineDrawingIn : sequence::LineDrawingOut;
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

void AddColour(std::string& codes, const PresenterState& state, int colours, bool background) {
    int colour = background ? (colours & ColourBackground) >> 4 : colours & ColourForeground;
    AppendSgrColour(codes, colour, background, state.Kind.TrueColour);
}

void AddCode(std::string& codes, int code) {
    if (!codes.empty()) codes += ';';
    codes += std::to_string(code);
}

// A board's terminal takes colours as the PC's own ANSI driver did: a
// bright foreground is the dark one made bold, and only the reset of all
// ends bold or blink. It gets no reverse video (see ShownAs).
constexpr int BrightBit = 0x08;
constexpr int BoldOn = 1;

void SetBoardColours(std::string& out, PresenterState& state, const TerminalCell& cell) {
    bool known = state.Attribute != UnknownAttribute;
    int differing = known ? (state.Attribute ^ cell.Colours) & cell.Visible : AllColourBits;
    if (differing == 0) return;
    int next = known ? state.Attribute ^ differing : cell.Colours;
    int ended = known ? state.Attribute & ~next & (BrightBit | ColourBlink) : BrightBit | ColourBlink;
    std::string codes;
    if (ended != 0) {
        codes = "0";
        differing = AllColourBits;
    }
    if ((differing & next & BrightBit) != 0) AddCode(codes, BoldOn);
    if ((differing & next & ColourBlink) != 0) AddCode(codes, BlinkOn);
    if ((differing & ColourForeground & ~BrightBit) != 0) AppendSgrColour(codes, next & 7, false, false);
    if ((differing & ColourBackground) != 0) AppendSgrColour(codes, BackgroundOf(next), true, false);
    if (!codes.empty()) {
        out += Csi;
        out += codes;
        out += 'm';
    }
    state.Attribute = next;
}

// A terminal without colours gets attributes only, each set and ended by
// its own code.
struct MonoCode {
    int Bit, On, Off;
};
constexpr MonoCode MonoCodes[] = {
    {ColourBold, 1, 22}, {ColourUnderline, 4, 24}, {ColourBlink, BlinkOn, BlinkOff}, {ColourReverse, ReverseOn, ReverseOff}};

void SetMonoAttributes(std::string& out, PresenterState& state, const TerminalCell& cell) {
    bool known = state.Attribute != UnknownAttribute;
    // Unknown: a reset first, then what is on.
    std::string codes = known ? "" : "0";
    int differing = known ? (state.Attribute ^ cell.Colours) & cell.Visible : cell.Colours;
    if (known && differing == 0) return;
    for (const MonoCode& code : MonoCodes)
        if (differing & code.Bit) AddCode(codes, (cell.Colours & code.Bit) ? code.On : code.Off);
    out += Csi;
    out += codes;
    out += 'm';
    state.Attribute = known ? state.Attribute ^ differing : cell.Colours;
}

// The SGR parameters that take the terminal from colours `from` to `to`;
// from unknown colours a reset first (bold, underline or reverse may be
// left on), then every colour that is on.
std::string ColourCodes(const PresenterState& state, int from, int to) {
    std::string codes;
    if (from == UnknownAttribute) {
        codes = "0";
        from = ~to & (ColourForeground | ColourBackground);
    }
    int differing = from ^ to;
    if (differing & ColourForeground) AddColour(codes, state, to, false);
    if (differing & ColourBackground) AddColour(codes, state, to, true);
    if (differing & ColourBlink) AddCode(codes, (to & ColourBlink) ? BlinkOn : BlinkOff);
    if (differing & ColourReverse) AddCode(codes, (to & ColourReverse) ? ReverseOn : ReverseOff);
    return codes;
}

// The bytes of one colour's code as AddColour gives it, from a table made
// once of the codes themselves.
std::size_t ColourCodeBytes(const PresenterState& state, int colour, bool background) {
    constexpr int Colours = 16;
    static const auto lengths = [] {
        std::array<std::uint8_t, 4 * Colours> table{};
        for (std::size_t i = 0; i < table.size(); ++i) {
            std::string codes;
            AppendSgrColour(codes, static_cast<int>(i) % Colours, (i / Colours) & 1, (i / Colours) & 2);
            table[i] = static_cast<std::uint8_t>(codes.size());
        }
        return table;
    }();
    return lengths[static_cast<std::size_t>(colour + Colours * ((background ? 1 : 0) + (state.Kind.TrueColour ? 2 : 0)))];
}

std::size_t CodeBytes(int code) { return code < 10 ? 1 : 2; }

// The bytes of the change ColourCodes gives: none where the colours stay.
std::size_t ChangeBytes(const PresenterState& state, int from, int to) {
    if (from == to) return 0;
    if (from == UnknownAttribute) return Csi.size() + ColourCodes(state, from, to).size() + 1;
    int differing = from ^ to;
    std::size_t codes = 0, bytes = Csi.size() + 1;
    auto add = [&](std::size_t length) {
        bytes += length + (codes++ > 0 ? 1 : 0);
    };
    if (differing & ColourForeground) add(ColourCodeBytes(state, ForegroundOf(to), false));
    if (differing & ColourBackground) add(ColourCodeBytes(state, BackgroundOf(to), true));
    if (differing & ColourBlink) add(CodeBytes((to & ColourBlink) ? BlinkOn : BlinkOff));
    if (differing & ColourReverse) add(CodeBytes((to & ColourReverse) ? ReverseOn : ReverseOff));
    return bytes;
}

void PutColours(std::string& out, PresenterState& state, int colours) {
    if (colours == state.Attribute) return;
    out += Csi;
    out += ColourCodes(state, state.Attribute, colours);
    out += 'm';
    state.Attribute = colours;
}

// A board's blank: its shade as the background, the rest left as the
// terminal has it (the board gets no reverse video).
TerminalCell BoardBlank(const PresenterState& state, TerminalCell cell) {
    if (cell.Shade < 0 || state.Attribute == UnknownAttribute) return cell;
    cell.Colours = (state.Attribute & ~ColourBackground) | (cell.Shade << 4);
    cell.Visible = AllColourBits;
    return cell;
}

// Brings the terminal's colours to those the cell shows: on a terminal of
// colours, exactly the cell's own, as PlanColours chose them.
void SetColours(std::string& out, PresenterState& state, const TerminalCell& cell) {
    if (state.Kind.NoColour) {
        SetMonoAttributes(out, state, cell);
    } else if (BoardColours(state)) {
        SetBoardColours(out, state, BoardBlank(state, cell));
    } else {
        PutColours(out, state, cell.Colours);
    }
}

// --- Planning a row's colours -----------------------------------------------

// One way of showing a cell: the colour bits it fixes, and their values.
struct ColourWay {
    int Fixed, Colours;
};
constexpr int MostWays = 2;

// The ways the terminal can show a cell: a blank's shade as the background
// (where the terminal has it as one) or, in reverse video, as the
// foreground; a glyph in its own colours, or turned over where it may be.
int WaysToShow(const PresenterState& state, const TerminalCell& cell, ColourWay (&ways)[MostWays]) {
    int count = 0;
    if (cell.Shade >= 0) {
        if (HasBackground(state, cell.Shade)) ways[count++] = {ColourBackground | ColourReverse, cell.Shade << 4};
        ways[count++] = {ColourForeground | ColourReverse, cell.Shade | ColourReverse};
        return count;
    }
    ways[count++] = {cell.Visible, cell.Colours & cell.Visible};
    if (cell.Turnable) ways[count++] = {cell.Visible, TurnedOver(cell.Colours)};
    return count;
}

// Colours a cell may be drawn in, and which of the cell before's led there.
struct ColourChoice {
    std::uint16_t Colours;
    std::uint8_t From;
};
constexpr int MostChoices = 8;

// Keeps colours reached at a cost among a cell's choices: the cheapest way
// to each, and when there are too many, the cheapest ones.
void Consider(ColourChoice* choices, std::size_t* costs, int& count, int colours, std::size_t cost, int from) {
    int at = 0;
    while (at < count && choices[at].Colours != colours) ++at;
    if (at == count && count == MostChoices) at = static_cast<int>(std::max_element(costs, costs + count) - costs);
    else if (at == count) costs[count++] = cost + 1;
    if (costs[at] <= cost) return;
    choices[at] = {static_cast<std::uint16_t>(colours), static_cast<std::uint8_t>(from)};
    costs[at] = cost;
}

// Chooses the colours of a row's cells to be drawn, in order, so that the
// colour changes along them take the fewest bytes from the terminal's
// colours now: each cell is made exactly one of its ways. A terminal
// without colours and a board's keep their own cells.
void PlanColours(const PresenterState& state, TerminalCell* cells, int count) {
    if (count == 0 || state.Kind.NoColour || BoardColours(state)) return;
    ColourChoice choices[ScreenColumns][MostChoices];
    int counts[ScreenColumns] = {};
    std::size_t costs[MostChoices] = {}, next[MostChoices];
    for (int i = 0; i < count; ++i) {
        ColourWay ways[MostWays];
        int wayCount = WaysToShow(state, cells[i], ways);
        for (int from = 0; from < (i == 0 ? 1 : counts[i - 1]); ++from) {
            int now = i == 0 ? state.Attribute : choices[i - 1][from].Colours;
            int kept = now == UnknownAttribute ? cells[i].Colours : now;
            for (int way = 0; way < wayCount; ++way) {
                int colours = (kept & ~ways[way].Fixed) | ways[way].Colours;
                Consider(choices[i], next, counts[i], colours, costs[from] + ChangeBytes(state, now, colours), from);
            }
        }
        std::copy(next, next + counts[i], costs);
    }
    int choice = static_cast<int>(std::min_element(costs, costs + counts[count - 1]) - costs);
    for (int i = count - 1; i >= 0; --i) {
        cells[i] = {cells[i].Glyph, choices[i][choice].Colours, AllColourBits};
        choice = choices[i][choice].From;
    }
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

// A way for the cursor: its bytes, and where they write cells over again
// (from that column up to the one the cursor goes to; 0: nowhere).
struct CursorWay {
    std::string Bytes;
    int RewrittenFrom = 0;
};

void KeepShorter(CursorWay& best, CursorWay candidate) {
    if (candidate.Bytes.size() < best.Bytes.size()) best = std::move(candidate);
}

CursorWay After(std::string_view prefix, CursorWay way) {
    way.Bytes.insert(0, prefix);
    return way;
}

// What the terminal has at a cell; in an erase's trial, every cell erased.
const ShownCell& ShownAt(const PresenterState& state, int column, int row) {
    return state.ErasedTrial ? state.ErasedCell : state.Shown[row - 1][column - 1];
}

// Whether the cells from column `from` up to `to`, which look as they
// should, can be written over again in the terminal's current colours and
// still look so: each as the row being drawn wants it (wanted, by column),
// or where that is not at hand, each in exactly the colours it has.
bool RewriteCells(const PresenterState& state, const TerminalCell* wanted, int row, int from, int to,
                  std::string& text) {
    if (!state.Valid || state.Attribute == UnknownAttribute || to - from > MostCellsRewritten) return false;
    for (int column = from; column < to; ++column) {
        const ShownCell& shown = ShownAt(state, column, row);
        ShownCell again{shown.Glyph, static_cast<std::uint16_t>(state.Attribute)};
        bool looks = wanted ? LookAlike(again, wanted[column - 1]) : shown.Colours == state.Attribute;
        if (!looks || !InSet(state, GlyphBytes(state, shown.Glyph, text))) return false;
    }
    return true;
}

// The shortest way along the row from column `from` to column `to`.
CursorWay MoveAlongRow(const PresenterState& state, const TerminalCell* wanted, int row, int from, int to) {
    if (from == to) return {};
    if (to == from - 1) return {"\b"};
    if (to < from) return {RelativeMove(from - to, 'D')};
    CursorWay best{RelativeMove(to - from, 'C')};
    CursorWay rewritten{{}, from};
    if (RewriteCells(state, wanted, row, from, to, rewritten.Bytes)) KeepShorter(best, std::move(rewritten));
    return best;
}

// The shortest bytes that take the terminal cursor to column, row. A row
// known without its column is the cursor left at the right edge: a carriage
// return still works from there, whether the terminal wrapped or not.
CursorWay CheapestMove(const PresenterState& state, const TerminalCell* wanted, int column, int row) {
    if (state.Row == row && state.Column == column) return {};
    CursorWay best{CursorPosition(column, row)};
    if (state.Row == 0) return best;
    if (row == state.Row) {
        KeepShorter(best, After("\r", MoveAlongRow(state, wanted, row, 1, column)));
        if (state.Column != 0) KeepShorter(best, MoveAlongRow(state, wanted, row, state.Column, column));
    } else if (column == state.Column) {
        KeepShorter(best, {row > state.Row ? RelativeMove(row - state.Row, 'B') : RelativeMove(state.Row - row, 'A')});
    }
    // The row below is on the terminal, so this line feed never scrolls.
    if (row == state.Row + 1) {
        KeepShorter(best, After("\r\n", MoveAlongRow(state, wanted, row, 1, column)));
    }
    return best;
}

// Moves the cursor; wanted: the cells of the row, as it is being drawn.
void MoveCursor(std::string& out, PresenterState& state, int column, int row, const TerminalCell* wanted = nullptr) {
    CursorWay way = CheapestMove(state, wanted, column, row);
    out += way.Bytes;
    for (int at = way.RewrittenFrom; at > 0 && at < column && !state.ErasedTrial; ++at)
        state.Shown[row - 1][at - 1].Colours = static_cast<std::uint16_t>(state.Attribute);
    state.Column = column;
    state.Row = row;
}

// --- Cells ------------------------------------------------------------------

void PutCell(std::string& out, PresenterState& state, int column, int row, const TerminalCell& cell,
             const TerminalCell* rowWanted) {
    MoveCursor(out, state, column, row, rowWanted);
    SetColours(out, state, cell);
    PutGlyph(out, state, cell.Glyph);
    // What the terminal has: the colours a cell does not show may differ.
    if (!state.ErasedTrial) state.Shown[row - 1][column - 1] = {cell.Glyph, static_cast<std::uint16_t>(state.Attribute)};
    // Auto-wrap is off, yet where the cursor stays after the last column is
    // not something to build on.
    state.Column = column < state.TerminalColumns ? column + 1 : 0;
}

bool CursorShown(const PresenterState& state, const ScreenFrame& frame) {
    return frame.CursorVisible && frame.CursorColumn >= 1 && frame.CursorColumn <= DrawnColumns(state) &&
           frame.CursorRow >= 1 && frame.CursorRow <= DrawnRows(state);
}

// A row of the frame just as it was drawn last, the cursor not in it: most
// rows are, and need no look at their cells.
bool RowAsDrawn(const PresenterState& state, const ScreenFrame& frame, int row, bool cursorShown) {
    if (!state.Valid || !state.RowDrawn[row - 1] || (cursorShown && row == frame.CursorRow)) return false;
    std::size_t width = static_cast<std::size_t>(DrawnColumns(state) * CellBytes);
    return std::memcmp(state.Drawn[row - 1], FrameRow(frame, row), width) == 0;
}

void KeepDrawnRow(PresenterState& state, const ScreenFrame& frame, int row) {
    std::memcpy(state.Drawn[row - 1], FrameRow(frame, row), sizeof state.Drawn[row - 1]);
    state.RowDrawn[row - 1] = true;
}

// Draws the cells that look different from what the terminal shows, or all
// of them when it is not known; gives the number drawn.
int DrawChangedCells(std::string& out, PresenterState& state, const ScreenFrame& frame) {
    int drawn = 0;
    bool cursorShown = CursorShown(state, frame);
    for (int row = 1; row <= DrawnRows(state); ++row) {
        if (RowAsDrawn(state, frame, row, cursorShown)) continue;
        const std::uint8_t* cells = FrameRow(frame, row);
        // Every cell as the row wants it, and those to draw in order.
        TerminalCell wanted[ScreenColumns], changed[ScreenColumns];
        std::uint8_t columns[ScreenColumns];
        int count = 0;
        for (int column = 1; column <= DrawnColumns(state); ++column) {
            const std::uint8_t* cell = cells + (column - 1) * CellBytes;
            bool underCursor = cursorShown && column == frame.CursorColumn && row == frame.CursorRow;
            wanted[column - 1] = ShownAs(state, cell[0], cell[1], underCursor);
            if (state.Valid && LookAlike(ShownAt(state, column, row), wanted[column - 1])) continue;
            changed[count] = wanted[column - 1];
            columns[count++] = static_cast<std::uint8_t>(column);
        }
        PlanColours(state, changed, count);
        for (int i = 0; i < count; ++i) PutCell(out, state, columns[i], row, changed[i], wanted);
        drawn += count;
        KeepDrawnRow(state, frame, row);
    }
    return drawn;
}

// --- Erasing ----------------------------------------------------------------

// The colours to erase with: the background of most blanks, and the foreground most used on it, so that the text after
// the erase rarely needs a colour change.
int EraseColours(const PresenterState& state, const ScreenFrame& frame) {
    constexpr int Colours = 16;
    int blanks[Colours] = {};
    int foregrounds[Colours][Colours] = {};
    for (int row = 1; row <= DrawnRows(state); ++row) {
        const std::uint8_t* cells = FrameRow(frame, row);
        for (int column = 0; column < DrawnColumns(state); ++column) {
            TerminalCell cell = ShownAs(state, cells[column * CellBytes], cells[column * CellBytes + 1], false);
            int background = BackgroundOf(cell.Colours);
            if (cell.Shade >= 0) ++blanks[cell.Shade];
            else ++foregrounds[background][cell.Colours & ColourForeground];
        }
    }
    int background = static_cast<int>(std::max_element(blanks, blanks + Colours) - blanks);
    const int* used = foregrounds[background];
    int foreground = static_cast<int>(std::max_element(used, used + Colours) - used);
    return background << 4 | foreground;
}

// Erases the screen. A terminal that erases with the current background
// leaves every cell a known blank; one that erases with its default colours
// leaves nothing known, but at least nothing of what was there before.
void Erase(std::string& out, PresenterState& state, const ScreenFrame& frame) {
    std::fill(std::begin(state.RowDrawn), std::end(state.RowDrawn), false);
    if (state.Kind.EraseKeepsColours) {
        int colours = EraseColours(state, frame);
        state.Attribute = UnknownAttribute;
        SetColours(out, state, {BlankGlyph, colours, AllColourBits});  // unknown colours: all are set
        ShownCell blank{BlankGlyph, static_cast<std::uint16_t>(colours)};
        state.ErasedCell = blank;
        if (!state.ErasedTrial)
            for (auto& row : state.Shown) std::fill(std::begin(row), std::end(row), blank);
        state.Valid = true;
    } else {
        out += sequence::ResetColours;
        state.Attribute = UnknownAttribute;
        state.Valid = false;
    }
    out += sequence::EraseScreen;
}

// An erase, then the cells that differ from it. Counted as a large change:
// the whole screen goes blank for a moment otherwise.
int EraseAndDraw(std::string& out, PresenterState& state, const ScreenFrame& frame) {
    Erase(out, state, frame);
    int drawn = DrawChangedCells(out, state, frame);
    state.Valid = true;
    return std::max(drawn, SynchronizedUpdateCells + 1);
}

// Where the terminal's cursor, colours and character set stand.
struct TerminalPen {
    int Column, Row, Attribute;
    bool LineDrawing;
};

TerminalPen PenOf(const PresenterState& state) { return {state.Column, state.Row, state.Attribute, state.LineDrawing}; }

void PutPen(PresenterState& state, const TerminalPen& pen) {
    state.Column = pen.Column;
    state.Row = pen.Row;
    state.Attribute = pen.Attribute;
    state.LineDrawing = pen.LineDrawing;
}

// The changed cells, or an erase and a redraw where that is shorter. The
// erase is first tried for its bytes alone, on the state itself (a copy of
// the state would take three pages of stack): the trial takes every cell
// as erased and keeps nothing of what it draws, so that what the state
// knows of the cells stays as the changed cells left it.
int DrawDifferences(std::string& out, PresenterState& state, const ScreenFrame& frame) {
    TerminalPen before = PenOf(state);
    int drawn = DrawChangedCells(out, state, frame);
    if (drawn < EraseWorthTrying || !state.Kind.EraseKeepsColours) return drawn;
    TerminalPen afterChanges = PenOf(state);
    PutPen(state, before);
    std::string trial;
    state.ErasedTrial = true;
    EraseAndDraw(trial, state, frame);
    state.ErasedTrial = false;
    if (trial.size() >= out.size()) {
        PutPen(state, afterChanges);
        return drawn;
    }
    PutPen(state, before);
    out.clear();
    return EraseAndDraw(out, state, frame);
}

// --- The hardware cursor ----------------------------------------------------

int WantedShape(const PresenterState& state, const ScreenFrame& frame) {
    if (!CursorShown(state, frame)) return ShapeHidden;
    return frame.CursorBlock ? ShapeBlock : ShapeUnderline;
}

void SetShape(std::string& out, PresenterState& state, int shape) {
    if (shape == state.ShapeShown) return;
    if (shape == ShapeHidden) {
        out += sequence::HideCursor;
    } else {
        if (state.ShapeShown == ShapeHidden || state.ShapeShown == ShapeUnknown) out += sequence::ShowCursor;
        bool block = shape == ShapeBlock;
        if (state.Kind.BoardTerminal) {
            // the caller's own cursor, whatever its shape
        } else if (state.Kind.LinuxConsole) {
            out += block ? sequence::ConsoleBlock : sequence::ConsoleUnderline;
        } else {
            out += block ? sequence::BlinkingBlock : sequence::BlinkingUnderline;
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
    // Made afresh in place: a fresh state assigned would be built on the
    // stack first, three pages that then stay with the process.
    std::destroy_at(&state);
    std::construct_at(&state);
    state.TerminalColumns = terminalColumns;
    state.TerminalRows = terminalRows;
    state.Kind = kind;
}

void InvalidatePresenter(PresenterState& state) {
    state.Valid = false;
    state.LineDrawing = false;  // as after the give-back, which switches ASCII in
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
    std::string update(sequence::BeginUpdate);
    update += out;
    update += sequence::EndUpdate;
    return update;
}

std::string TooSmallNotice(int terminalColumns, int terminalRows) {
    std::string out(sequence::ResetColours);
    out += sequence::EraseScreen;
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

ScreenFrame DisplayedFrame() {
    const HardwareCursor& cursor = Cursor();
    ScreenFrame frame;
    frame.Cells = DisplayedCells();
    frame.CursorColumn = cursor.Column;
    frame.CursorRow = cursor.Row;
    frame.CursorVisible = (cursor.StartLine & CursorOffBit) == 0;
    frame.CursorBlock = cursor.StartLine < CellHeight() / 2;
    return frame;
}
