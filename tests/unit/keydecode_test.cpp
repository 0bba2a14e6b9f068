// The terminal key decoder: every key of the PC table in the xterm, SS3,
// vt220 and Linux console forms, alone, Esc-prefixed and run together; the
// Esc wait; dropped sequences; UTF-8; pastes; mouse reports. Keys go on to
// their KeyCodes through the key reader's own mapping.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "input/keys.h"
#include "terminal/keydecode.h"
#include "tests/support/pc_probes.h"

namespace {

const std::string E = "\x1b";  // kept apart: "\x1b" and a hex digit would run together

struct Pair {
    int Char;
    int Scan;
    bool operator==(const Pair&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pair& p) { return out << "(" << p.Char << ", " << p.Scan << ")"; }

std::string Printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 27) out += "ESC ";
        else if (c < 32 || c >= 127) out += "\\x" + std::to_string(c) + " ";
        else out += static_cast<char>(c);
    }
    return out;
}

// A decoder fed as the terminal side feeds it.
class Decoder {
public:
    Decoder() { ResetDecoder(State); }

    // Feeds the bytes one at a time, then ends the Esc wait if the decoder
    // still waits, as the caller does when no more bytes come.
    std::vector<DecodedEvent> Feed(const std::string& bytes, bool thenWait = true) {
        std::vector<DecodedEvent> events;
        for (unsigned char c : bytes) {
            DecodedEvent out[2];
            int n = DecodeByte(State, c, out);
            EXPECT_GE(n, 0);
            EXPECT_LE(n, 2);
            events.insert(events.end(), out, out + n);
            EXPECT_LE(State.PendingLength, sizeof State.Pending);
        }
        if (thenWait && DecoderWaiting(State)) Timeout(events);
        return events;
    }

    void Timeout(std::vector<DecodedEvent>& events) {
        DecodedEvent out[2];
        int n = DecodeTimeout(State, out);
        events.insert(events.end(), out, out + n);
        EXPECT_FALSE(DecoderWaiting(State));
    }

    // The keys; a paste's end is no key, nor a character the code page
    // lacks, and they are left out.
    std::vector<Pair> Keys(const std::string& bytes, bool thenWait = true) {
        std::vector<Pair> keys;
        for (const DecodedEvent& e : Feed(bytes, thenWait)) {
            if (e.Type == DecodedEvent::PasteEnd || e.Type == DecodedEvent::Reply || e.Lacking) continue;
            EXPECT_EQ(e.Type, DecodedEvent::Key) << Printable(bytes);
            keys.push_back({e.Char, e.Scan});
        }
        return keys;
    }

    // The typed characters of key events, as a string.
    std::string Text(const std::string& bytes) {
        std::string text;
        for (const Pair& p : Keys(bytes)) text += static_cast<char>(p.Char);
        return text;
    }

    KeyDecoder State;
};

// ---- The key table ----

struct Case {
    std::string Bytes;
    Pair Key;
    int Code;  // the KeyCode the key reader makes of it; 0 when it drops it
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << Printable(c.Bytes) << " -> " << c.Key << " KeyCode " << c.Code;
}

struct Modified {
    std::string Before, After;  // the modifier parameter goes between them
};

// One extended key: its scan codes and KeyCodes alone and with Shift, Ctrl
// and Alt, and the forms terminals send for it.
// A form that itself says which key is held: the column it picks.
struct HeldForm {
    std::string Bytes;
    int Column;
};

struct ExtendedKeyRow {
    const char* Name;
    int Scans[4];  // plain, Shift, Ctrl, Alt
    int Codes[4];
    std::vector<std::string> Plain;
    std::vector<Modified> WithModifier;
    std::vector<HeldForm> Held = {};
};

constexpr int ShiftColumn = 1, CtrlColumn = 2;

const std::vector<ExtendedKeyRow>& ExtendedKeyRows() {
    static const std::vector<ExtendedKeyRow> rows = {
        {"Home", {71, 71, 119, 151}, {199, 199, 247, 0}, {"[H", "OH", "[1~", "[7~"}, {{"[1;", "H"}, {"[1;", "~"}}},
        {"Up", {72, 72, 141, 152}, {200, 200, 0, 0}, {"[A", "OA"}, {{"[1;", "A"}, {"O", "A"}},
         {{"[a", ShiftColumn}, {"Oa", CtrlColumn}}},
        {"PgUp", {73, 73, 132, 153}, {201, 201, 138, 0}, {"[5~"}, {{"[5;", "~"}}},
        {"Left", {75, 75, 115, 155}, {203, 203, 243, 0}, {"[D", "OD"}, {{"[1;", "D"}},
         {{"[d", ShiftColumn}, {"Od", CtrlColumn}}},
        {"Right", {77, 77, 116, 157}, {205, 205, 244, 0}, {"[C", "OC"}, {{"[1;", "C"}},
         {{"[c", ShiftColumn}, {"Oc", CtrlColumn}}},
        {"End", {79, 79, 117, 159}, {207, 207, 245, 0}, {"[F", "OF", "[4~", "[8~"}, {{"[1;", "F"}, {"[4;", "~"}}},
        {"Down", {80, 80, 145, 160}, {208, 208, 0, 0}, {"[B", "OB"}, {{"[1;", "B"}},
         {{"[b", ShiftColumn}, {"Ob", CtrlColumn}}},
        {"PgDn", {81, 81, 118, 161}, {209, 209, 246, 0}, {"[6~"}, {{"[6;", "~"}}},
        {"Ins", {82, 82, 146, 162}, {210, 210, 0, 0}, {"[2~"}, {{"[2;", "~"}}},
        {"Del", {83, 83, 147, 163}, {211, 211, 0, 0}, {"[3~"}, {{"[3;", "~"}}},
        {"F1", {59, 84, 94, 104}, {187, 212, 222, 232}, {"OP", "[11~", "[[A"}, {{"[1;", "P"}, {"O", "P"}, {"[11;", "~"}}},
        {"F2", {60, 85, 95, 105}, {188, 213, 223, 233}, {"OQ", "[12~", "[[B"}, {{"[1;", "Q"}, {"[12;", "~"}}},
        {"F3", {61, 86, 96, 106}, {189, 214, 224, 234}, {"OR", "[13~", "[[C"}, {{"[1;", "R"}, {"[13;", "~"}}},
        {"F4", {62, 87, 97, 107}, {190, 215, 225, 235}, {"OS", "[14~", "[[D"}, {{"[1;", "S"}, {"[14;", "~"}}},
        {"F5", {63, 88, 98, 108}, {191, 216, 226, 236}, {"[15~", "[[E"}, {{"[15;", "~"}}},
        {"F6", {64, 89, 99, 109}, {192, 217, 227, 237}, {"[17~"}, {{"[17;", "~"}}},
        {"F7", {65, 90, 100, 110}, {193, 218, 228, 238}, {"[18~"}, {{"[18;", "~"}}},
        {"F8", {66, 91, 101, 111}, {194, 219, 229, 239}, {"[19~"}, {{"[19;", "~"}}},
        {"F9", {67, 92, 102, 112}, {195, 220, 230, 240}, {"[20~"}, {{"[20;", "~"}}},
        {"F10", {68, 93, 103, 113}, {196, 221, 231, 241}, {"[21~"}, {{"[21;", "~"}}},
        {"F11", {133, 135, 137, 139}, {139, 141, 143, 145}, {"[23~"}, {{"[23;", "~"}}},
        {"F12", {134, 136, 138, 140}, {140, 142, 144, 146}, {"[24~"}, {{"[24;", "~"}}},
    };
    return rows;
}

// xterm's modifier parameter and which of the four columns it picks: Alt
// wins over Ctrl, Ctrl over Shift, and Meta counts as Alt.
struct ModifierCase {
    int Parameter;
    int Column;
};
constexpr ModifierCase ModifierCases[] = {
    {1, 0},  // nothing held
    {2, 1},  // Shift
    {3, 3},  // Alt
    {4, 3},  // Alt and Shift
    {5, 2},  // Ctrl
    {6, 2},  // Ctrl and Shift
    {7, 3},  // Ctrl and Alt
    {8, 3},  // all three
    {9, 3},  // Meta
};

// rxvt's numbered keys end in ^ with Ctrl, $ with Shift and @ with both
// (where Ctrl wins, as with xterm's parameter 6), instead of ~.
const HeldForm RxvtEndings[] = {{"^", CtrlColumn}, {"$", ShiftColumn}, {"@", CtrlColumn}};

// The forms that say themselves which key is held: the row's own, and each
// numbered form with rxvt's endings.
std::vector<HeldForm> HeldForms(const ExtendedKeyRow& row) {
    std::vector<HeldForm> forms = row.Held;
    for (const std::string& form : row.Plain) {
        if (form.back() != '~') continue;
        for (const HeldForm& ending : RxvtEndings)
            forms.push_back({form.substr(0, form.size() - 1) + ending.Bytes, ending.Column});
    }
    return forms;
}

std::vector<Case> ExtendedKeyCases() {
    std::vector<Case> cases;
    for (const ExtendedKeyRow& row : ExtendedKeyRows()) {
        for (const std::string& form : row.Plain) {
            cases.push_back({E + form, {0, row.Scans[0]}, row.Codes[0]});
            // Some terminals send Alt with a key as Esc and the key's sequence.
            cases.push_back({E + E + form, {0, row.Scans[3]}, row.Codes[3]});
        }
        for (const HeldForm& form : HeldForms(row)) {
            cases.push_back({E + form.Bytes, {0, row.Scans[form.Column]}, row.Codes[form.Column]});
            cases.push_back({E + E + form.Bytes, {0, row.Scans[3]}, row.Codes[3]});
        }
        for (const Modified& form : row.WithModifier) {
            for (const ModifierCase& m : ModifierCases) {
                cases.push_back({E + form.Before + std::to_string(m.Parameter) + form.After,
                                 {0, row.Scans[m.Column]},
                                 row.Codes[m.Column]});
            }
        }
    }
    return cases;
}

// The Linux console's and rxvt's shifted function keys, Shift-Tab, and the
// keypad in application mode.
std::vector<Case> OtherSequenceCases() {
    return {
        {E + "[25~", {0, 86}, 214}, {E + "[26~", {0, 87}, 215}, {E + "[28~", {0, 88}, 216},
        {E + "[29~", {0, 89}, 217}, {E + "[31~", {0, 90}, 218}, {E + "[32~", {0, 91}, 219},
        {E + "[33~", {0, 92}, 220}, {E + "[34~", {0, 93}, 221}, {E + "[25;5~", {0, 96}, 224},
        // rxvt's Shift-F3 to Shift-F10 with its endings: Shift stays, Ctrl wins.
        {E + "[25$", {0, 86}, 214}, {E + "[34$", {0, 93}, 221}, {E + "[25^", {0, 96}, 224},
        {E + "[34@", {0, 103}, 231}, {E + E + "[29^", {0, 109}, 237},
        {E + "[Z", {0, 15}, 143},   {E + "OM", {13, 28}, 13},   {E + "Oj", {'*', 9}, '*'},
        {E + "Ok", {'+', 13}, '+'}, {E + "Ol", {',', 51}, ','}, {E + "Om", {'-', 12}, '-'},
        {E + "On", {'.', 52}, '.'}, {E + "Oo", {'/', 53}, '/'}, {E + "Op", {'0', 11}, '0'},
        {E + "Ot", {'4', 5}, '4'},  {E + "Oy", {'9', 10}, '9'}, {E + "OX", {'=', 13}, '='},
        {E + E + "OM", {0, 28}, 0},  // Alt with the keypad's Enter
    };
}

// Bytes typed alone, as today's terminals send them.
std::vector<Case> TypedCases() {
    return {
        {"\x7f", {8, 14}, 8},  // Backspace
        {"\x08", {8, 14}, 8},  // Ctrl-H
        {"\r", {13, 28}, 13},  {"\n", {10, 36}, 10},  {"\t", {9, 15}, 9},   {"\x01", {1, 30}, 1},
        {"\x1a", {26, 44}, 26}, {"\x11", {17, 16}, 17}, {"\x1c", {28, 43}, 28}, {"\x1d", {29, 27}, 29},
        {"\x1e", {30, 7}, 30},  {"\x1f", {31, 12}, 31},  {std::string(1, '\0'), {0, 3}, 0},  // Ctrl-2
        {"a", {'a', 30}, 'a'},  {"A", {'A', 30}, 'A'},  {"m", {'m', 50}, 'm'}, {"1", {'1', 2}, '1'},
        {"!", {'!', 2}, '!'},   {"0", {'0', 11}, '0'},  {" ", {' ', 57}, ' '}, {"~", {'~', 41}, '~'},
        {"\\", {'\\', 43}, '\\'}, {"?", {'?', 53}, '?'}, {"=", {'=', 13}, '='},
    };
}

// Esc and one more byte: Alt with that key.
std::vector<Case> AltCases() {
    return {
        {E + "q", {0, 16}, 144}, {E + "Q", {0, 16}, 144}, {E + "w", {0, 17}, 145}, {E + "p", {0, 25}, 153},
        {E + "a", {0, 30}, 158}, {E + "S", {0, 31}, 159}, {E + "l", {0, 38}, 166}, {E + "z", {0, 44}, 172},
        {E + "m", {0, 50}, 178}, {E + "M", {0, 50}, 178}, {E + "1", {0, 120}, 248}, {E + "8", {0, 127}, 255},
        {E + "9", {0, 128}, 134}, {E + "0", {0, 129}, 135}, {E + "-", {0, 130}, 136}, {E + "=", {0, 131}, 137},
        {E + E, {0, 1}, 0},       // Alt-Esc, after the wait
        {E + "\x7f", {0, 14}, 0}, {E + "\x08", {0, 14}, 0}, {E + "\r", {0, 28}, 0}, {E + "\t", {0, 165}, 0},
        {E + "[", {0, 26}, 0},  // after the wait
        {E + "]", {0, 27}, 0},  // after the wait
        {E + ";", {0, 39}, 0},  {E + "'", {0, 40}, 0},  {E + "`", {0, 41}, 0},  {E + "\\", {0, 43}, 0},
        {E + ",", {0, 51}, 0},  {E + ".", {0, 52}, 0},  {E + "/", {0, 53}, 0},  {E + " ", {' ', 57}, ' '},
        {E + "O", {0, 24}, 152},  // Alt-O, after the wait
        {E + "P", {0, 25}, 153},  // Alt-P, after the wait
        {E + "X", {0, 45}, 173},
    };
}

std::vector<Case> AllCases() {
    std::vector<Case> all;
    for (auto list : {ExtendedKeyCases(), OtherSequenceCases(), TypedCases(), AltCases()})
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

TEST(KeyDecoderTable, EveryFormGivesItsPairAndKeyCode) {
    for (const Case& c : AllCases()) {
        Decoder d;
        std::vector<Pair> keys = d.Keys(c.Bytes);
        ASSERT_EQ(keys.size(), 1u) << c;
        EXPECT_EQ(keys[0], c.Key) << c;
        int code = keys[0].Char != 0 ? keys[0].Char : ScanToKeyCode(static_cast<std::uint8_t>(keys[0].Scan));
        EXPECT_EQ(code, c.Code) << c;
    }
}

// The cases whose last byte completes them, without the Esc wait.
std::vector<Case> CasesCompleteByThemselves() {
    std::vector<Case> complete;
    for (const Case& c : AllCases()) {
        Decoder d;
        if (d.Feed(c.Bytes, false).size() == 1 && !DecoderWaiting(d.State)) complete.push_back(c);
    }
    return complete;
}

TEST(KeyDecoderTable, OnlyEscAndTheAmbiguousPrefixesWaitForTheEscWait) {
    std::vector<std::string> waiting;
    for (const Case& c : AllCases()) {
        Decoder d;
        d.Feed(c.Bytes, false);
        if (DecoderWaiting(d.State)) waiting.push_back(c.Bytes);
    }
    EXPECT_EQ(waiting, (std::vector<std::string>{E + E, E + "[", E + "]", E + "O", E + "P"}));
}

TEST(KeyDecoderTable, KeysRunTogetherComeOutInOrderAsEachEnds) {
    std::vector<Case> cases = CasesCompleteByThemselves();
    std::string stream;
    std::vector<std::size_t> ends;  // the byte count at which each key is complete
    for (const Case& c : cases) {
        stream += c.Bytes;
        ends.push_back(stream.size());
    }

    Decoder whole;
    std::vector<Pair> keys = whole.Keys(stream);
    ASSERT_EQ(keys.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(keys[i], cases[i].Key) << cases[i];

    // Split anywhere, the first part gives exactly the keys it holds whole.
    for (std::size_t split = 0; split <= stream.size(); ++split) {
        Decoder d;
        std::vector<Pair> first = d.Keys(stream.substr(0, split), false);
        std::size_t whole_keys = 0;
        while (whole_keys < ends.size() && ends[whole_keys] <= split) ++whole_keys;
        ASSERT_EQ(first.size(), whole_keys) << "split at " << split;
        std::vector<Pair> rest = d.Keys(stream.substr(split));
        first.insert(first.end(), rest.begin(), rest.end());
        ASSERT_EQ(first, keys) << "split at " << split;
    }
}

// ---- Esc alone and the Alt prefix ----

TEST(KeyDecoderEsc, LoneEscWaitsAndBecomesTheEscKeyWhenTheWaitEnds) {
    Decoder d;
    EXPECT_TRUE(d.Feed(E, false).empty());
    EXPECT_TRUE(DecoderWaiting(d.State));
    std::vector<DecodedEvent> events;
    d.Timeout(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Type, DecodedEvent::Key);
    EXPECT_EQ((Pair{events[0].Char, events[0].Scan}), (Pair{27, 1}));
    EXPECT_EQ(ScanToKeyCode(1), 0);  // but as a character it is the Esc key
}

TEST(KeyDecoderEsc, TheWaitSeparatesEscFromTheNextKey) {
    Decoder d;
    EXPECT_EQ(d.Keys(E), (std::vector<Pair>{{27, 1}}));
    EXPECT_EQ(d.Keys("a"), (std::vector<Pair>{{'a', 30}}));
    EXPECT_EQ(d.Keys(E + "a"), (std::vector<Pair>{{0, 30}}));
}

// A key's tail that comes after the wait took its Esc as the Esc key is
// dropped whole, never typed: the Esc stays the Esc key, and the byte
// after the tail is itself. A tail cut again is waited on and dropped too.
TEST(KeyDecoderEsc, ALateTailIsDroppedWhole) {
    for (std::string tail : {"[B", "[21~", "[Z", "OP", "[1;5C", "["}) {
        Decoder d;
        EXPECT_EQ(d.Keys(E), (std::vector<Pair>{{27, 1}})) << Printable(tail);
        EXPECT_TRUE(d.Keys(tail).empty()) << Printable(tail);
        EXPECT_EQ(d.Keys("k"), (std::vector<Pair>{{'k', 37}})) << Printable(tail);
    }
    Decoder cut;
    cut.Keys(E);
    EXPECT_TRUE(cut.Keys("[2", false).empty());
    EXPECT_TRUE(cut.Keys("1~ab").size() == 2);
}

// What is no tail, or comes after the caller said the tail is no longer
// awaited, is typed; only the byte right after the Esc can begin a tail.
TEST(KeyDecoderEsc, OnlyTheNextByteSoonAfterBeginsALateTail) {
    Decoder forgotten;
    forgotten.Keys(E);
    ForgetLateTail(forgotten.State);
    EXPECT_EQ(forgotten.Keys("[B"), (std::vector<Pair>{{'[', 26}, {'B', 48}}));
    Decoder text;
    text.Keys(E);
    EXPECT_EQ(text.Keys("x[B"), (std::vector<Pair>{{'x', 45}, {'[', 26}, {'B', 48}}));
    // Alt with a letter is no lone Esc: nothing is awaited after it.
    Decoder alt;
    alt.Keys(E + "d");
    EXPECT_EQ(alt.Keys("[B"), (std::vector<Pair>{{'[', 26}, {'B', 48}}));
}

TEST(KeyDecoderEsc, NothingWaitingMeansTheWaitGivesNothing) {
    Decoder d;
    EXPECT_FALSE(DecoderWaiting(d.State));
    std::vector<DecodedEvent> events;
    d.Timeout(events);
    EXPECT_TRUE(events.empty());
    d.Feed("x");
    EXPECT_FALSE(DecoderWaiting(d.State));
}

TEST(KeyDecoderEsc, AltEscFollowedByAnotherKeyGivesBothFromOneByte) {
    Decoder d;
    d.Feed(E + E, false);
    DecodedEvent out[2];
    ASSERT_EQ(DecodeByte(d.State, 'a', out), 2);
    EXPECT_EQ((Pair{out[0].Char, out[0].Scan}), (Pair{0, 1}));
    EXPECT_EQ((Pair{out[1].Char, out[1].Scan}), (Pair{'a', 30}));
    EXPECT_EQ(d.Keys(E + E + E), (std::vector<Pair>{{0, 1}, {27, 1}}));
}

TEST(KeyDecoderEsc, EscWithAnyOtherCharacterIsDroppedWhole) {
    for (std::string second : {"!", "{", "_", "^", "\x01", "\x0a", ":", "\"", "|", "+"}) {
        Decoder d;
        EXPECT_TRUE(d.Keys(E + second).empty()) << Printable(second);
        EXPECT_EQ(d.Keys("k"), (std::vector<Pair>{{'k', 37}})) << Printable(second);
    }
}

// ---- Sequences that name no key ----

TEST(KeyDecoderDropped, UnknownSequencesAndAnswersLeaveNothingBehind) {
    const std::string dropped[] = {
        E + "[I",                      // focus in
        E + "[O",                      // focus out
        E + "[?1;2c",                  // device attributes
        E + "[>0;276;0c",              // secondary device attributes
        E + "[12;40R",                 // a cursor position report
        E + "[1;1;5A",                 // too many numbers for a key
        E + "[99~",                    // no such key
        E + "[201~",                   // a paste's end with no paste
        E + "[27;5;9~",                // a modified key report
        E + "[1;5X",                   // a final that names nothing
        E + "[1:2A",                   // sub-parameters
        E + "[1 A",                    // an intermediate byte
        E + "[=5u",                    // a private marker we do not know
        E + "[[Z",                     // the Linux console's form past F5
        E + "Oe",                      // SS3 with a letter that names nothing
        E + "[2;1$y",                  // a mode report: its $ is not rxvt's Shift ending
        E + "O5j",                     // a keypad character with a modifier
        E + "O?P",                     // a private marker in SS3
        E + "]11;rgb:0000/0000/0000\a",  // OSC ended by BEL
        E + "]0;title" + E + "\\",       // OSC ended by ST
        E + "P1$r0m" + E + "\\",         // DCS
        E + "_Gi=1;OK" + E + "\\",       // APC
        E + "^note" + E + "\\",          // PM
        E + "]0;bell\a",
        E + "[" + std::string(200, '1') + "A",          // longer than the pending buffer
        E + "[" + std::string(62, '0') + "1;5A",        // a key, but longer than the buffer
        E + "]" + std::string(500, 'x') + E + "\\",     // a long string
        E + "]" + std::string(500, 'x') + "\a",
    };
    for (const std::string& bytes : dropped) {
        Decoder d;
        std::vector<DecodedEvent> events = d.Feed(bytes + "z", false);
        std::erase_if(events, [](const DecodedEvent& e) { return e.Type == DecodedEvent::Reply; });
        EXPECT_TRUE(events.size() == 1) << Printable(bytes);
        Decoder again;
        std::vector<Pair> keys = again.Keys(bytes + "z");
        EXPECT_EQ(keys, (std::vector<Pair>{{'z', 44}})) << Printable(bytes);
        EXPECT_LE(again.State.PendingLength, sizeof again.State.Pending);
    }
}

// The terminal's answers about its own state are recognised, whenever they
// come, and are never keys.
TEST(KeyDecoderReplies, TheTerminalsAnswersAreRecognised) {
    struct Case {
        std::string Bytes;
        DecodedEvent::ReplyKind Answer;
        int Mode, Value;
    };
    const Case cases[] = {
        {E + "[?1036;1$y", DecodedEvent::ModeState, 1036, 1},
        {E + "[?7;2$y", DecodedEvent::ModeState, 7, 2},
        {E + "[?2004;0$y", DecodedEvent::ModeState, 2004, 0},
        {E + "[?1006;4$y", DecodedEvent::ModeState, 1006, 4},
        {E + "[?1;2c", DecodedEvent::DeviceAttributes, 0, 0},
        {E + "[?64;1;2;6;9;15;18;21;22c", DecodedEvent::DeviceAttributes, 0, 0},
        {E + "P1$r2 q" + E + "\\", DecodedEvent::CursorStyle, 0, 2},
        {E + "P1$r0 q" + E + "\\", DecodedEvent::CursorStyle, 0, 0},
        // The direct-colour probe (1, 2, 3) told back in each form, or not.
        {E + "P1$r0;38:2::1:2:3m" + E + "\\", DecodedEvent::DirectColour, 0, 1},
        {E + "P1$r0;38:2:1:2:3m" + E + "\\", DecodedEvent::DirectColour, 0, 1},
        {E + "P1$r38;2;1;2;3m" + E + "\\", DecodedEvent::DirectColour, 0, 1},
        {E + "P1$r0;38:2::0:0:0m" + E + "\\", DecodedEvent::DirectColour, 0, 0},
        {E + "P1$r0;38:5:16m" + E + "\\", DecodedEvent::DirectColour, 0, 0},
        {E + "P1$r2m" + E + "\\", DecodedEvent::DirectColour, 0, 0},
        {E + "P1$r0m" + E + "\\", DecodedEvent::DirectColour, 0, 0},
    };
    for (const Case& c : cases) {
        Decoder d;
        std::vector<DecodedEvent> events = d.Feed(c.Bytes + "z");
        ASSERT_EQ(events.size(), 2u) << Printable(c.Bytes);
        EXPECT_EQ(events[0].Type, DecodedEvent::Reply) << Printable(c.Bytes);
        EXPECT_EQ(events[0].Answer, c.Answer) << Printable(c.Bytes);
        EXPECT_EQ(events[0].Mode, c.Mode) << Printable(c.Bytes);
        EXPECT_EQ(events[0].Value, c.Value) << Printable(c.Bytes);
        EXPECT_EQ(events[1].Type, DecodedEvent::Key);
        EXPECT_EQ(events[1].Char, 'z');
    }
}

// While answers are awaited, what may be an answer's start waits longer
// than a key's sequence, so that one cut between reads is still read
// whole; the device attributes, the last answer, end the wait.
TEST(KeyDecoderReplies, AnAnswersStartWaitsLongerWhileAnswersAreAwaited) {
    Decoder d;
    d.State.AnswersAwaited = true;
    d.Feed(E + "[", false);
    EXPECT_EQ(DecoderWaitMs(d.State), AnswerStallMs);
    std::vector<DecodedEvent> events = d.Feed("?1036;1$y", false);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Type, DecodedEvent::Reply);
    d.Feed(E + "P", false);
    EXPECT_EQ(DecoderWaitMs(d.State), AnswerStallMs);
    d.Feed("1$r2 q" + E + "\\" + E + "[?1;2c", false);
    EXPECT_FALSE(d.State.AnswersAwaited);
    d.Feed(E + "[", false);
    EXPECT_EQ(DecoderWaitMs(d.State), EscWaitMs);
    Decoder lone;
    lone.State.AnswersAwaited = true;
    lone.Feed(E, false);
    EXPECT_EQ(DecoderWaitMs(lone.State), EscWaitMs) << "the Esc key is not held up";
    EXPECT_EQ(lone.Keys(""), (std::vector<Pair>{{27, 1}}));
}

// The cursor's position, asked by a door for its caller's size, is an
// answer only while it is awaited, once: else CSI 1 ; 2 R is Shift-F3.
TEST(KeyDecoderReplies, AnAwaitedCursorPositionIsAnAnswerOnce) {
    Decoder d;
    d.State.PositionAwaited = true;
    d.Feed(E + "[", false);
    EXPECT_EQ(DecoderWaitMs(d.State), AnswerStallMs) << "cut between reads, it is still read whole";
    std::vector<DecodedEvent> events = d.Feed("43;132R");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Type, DecodedEvent::Reply);
    EXPECT_EQ(events[0].Answer, DecodedEvent::CursorPosition);
    EXPECT_EQ(events[0].Mode, 43);
    EXPECT_EQ(events[0].Value, 132);
    EXPECT_FALSE(d.State.PositionAwaited);
    Decoder unasked;
    std::vector<Pair> shiftF3 = unasked.Keys(E + "[1;2R");
    Decoder again;
    EXPECT_EQ(again.Keys(E + "[1;2R"), shiftF3);
    EXPECT_EQ(shiftF3.size(), 1u);
    // Not a position: a key or nothing, but never an answer.
    Decoder near;
    near.State.PositionAwaited = true;
    for (const DecodedEvent& e : near.Feed(E + "[24R" + E + "[?24;80R" + E + "[24;80;1R"))
        EXPECT_NE(e.Type, DecodedEvent::Reply);
    EXPECT_TRUE(near.State.PositionAwaited);
}

// What looks like an answer but is not one gives no answer, and no key.
TEST(KeyDecoderReplies, NearAnswersAreDropped) {
    for (const std::string& bytes : {E + "P0$r" + E + "\\", E + "P1$r q" + E + "\\", E + "P1$r2;x1m" + E + "\\",
                                     E + "[?1036$y", E + "[?1036;1;2$y", E + "[1036;1$y"}) {
        Decoder d;
        std::vector<DecodedEvent> events = d.Feed(bytes + "z");
        ASSERT_EQ(events.size(), 1u) << Printable(bytes);
        EXPECT_EQ(events[0].Type, DecodedEvent::Key) << Printable(bytes);
    }
}

TEST(KeyDecoderDropped, AnEscInsideAStringEndsItAndGoesWithIt) {
    Decoder d;
    EXPECT_EQ(d.Text(E + "]0;title" + E + "qz"), "z");
}

TEST(KeyDecoderDropped, AnUnfinishedSequenceIsDroppedWhenTheWaitEnds) {
    for (std::string bytes : {E + "[1;5", E + "[<0;10", E + "]0;title", E + "[M!", E + E + "[", E + "[[",
                              E + "O5", E + "[" + std::string(100, '9')}) {
        Decoder d;
        EXPECT_TRUE(d.Feed(bytes).empty()) << Printable(bytes);
        EXPECT_EQ(d.Text("z"), "z") << Printable(bytes);
    }
}

TEST(KeyDecoderDropped, AByteThatCannotBelongCutsTheSequenceAndIsReadAfresh) {
    struct CutCase {
        std::string Bytes;
        std::vector<Pair> Keys;
    };
    const CutCase cases[] = {
        {E + "[1;\r", {{13, 28}}},
        {E + "[1;5" + E + "[A", {{0, 72}}},
        {E + "[1" + E, {{27, 1}}},
        {E + "O" + E + "OP", {{0, 59}}},
        {E + "[[\t", {{9, 15}}},
        {E + "[2\xc3\xa9", {{0x82, 0}}},  // then a UTF-8 character
        {E + "[M!\x01", {{1, 30}}},         // a legacy mouse report cut short
    };
    for (const CutCase& c : cases) {
        Decoder d;
        EXPECT_EQ(d.Keys(c.Bytes), c.Keys) << Printable(c.Bytes);
    }
}

TEST(KeyDecoderDropped, ResetForgetsAnUnfinishedSequence) {
    Decoder d;
    d.Feed(E + "[1;", false);
    ResetDecoder(d.State);
    EXPECT_FALSE(DecoderWaiting(d.State));
    EXPECT_EQ(d.Text("5A"), "5A");
}

// ---- UTF-8 ----

TEST(KeyDecoderUtf8, CharactersBecomeTheirCodePageBytes) {
    struct Utf8Case {
        std::string Bytes;
        int Cp437;
    };
    const Utf8Case cases[] = {
        {"\xc3\xa9", 0x82},          // é
        {"\xc3\xa4", 0x84},          // ä
        {"\xc3\x87", 0x80},          // Ç
        {"\xc2\xa0", 0xFF},          // no-break space
        {"\xe2\x96\x91", 0xB0},      // light shade
        {"\xe2\x95\x94", 0xC9},      // double box corner
        {"\xcf\x80", 0xE3},          // pi
        {"\xe2\x88\x9a", 0xFB},      // square root
    };
    for (const Utf8Case& c : cases) {
        Decoder d;
        EXPECT_EQ(d.Keys(c.Bytes), (std::vector<Pair>{{c.Cp437, 0}})) << Printable(c.Bytes);
    }
}

// A character the code page lacks is marked, to be refused with the tone;
// a broken form is no character and is dropped.
TEST(KeyDecoderUtf8, CharactersOutsideTheCodePageAreMarkedAndBrokenFormsDropped) {
    const std::string lacking[] = {
        "\xe2\x82\xac",          // the euro sign
        "\xf0\x9f\x98\x80",      // an emoji
        "\xe3\x81\x82",          // hiragana
    };
    for (const std::string& bytes : lacking) {
        Decoder d;
        std::vector<DecodedEvent> events = d.Feed(bytes);
        ASSERT_EQ(events.size(), 1u) << Printable(bytes);
        EXPECT_EQ(events[0].Type, DecodedEvent::Key) << Printable(bytes);
        EXPECT_TRUE(events[0].Lacking) << Printable(bytes);
        EXPECT_EQ(d.Text("z"), "z") << Printable(bytes);
    }
    const std::string dropped[] = {
        "\xa9",                  // a continuation byte alone
        "\xc0\x80",              // an overlong NUL
        "\xc1\xbf",              // an overlong DEL
        "\xe0\x80\x80",          // an overlong NUL in three bytes
        "\xe0\x83\xa9",          // an overlong é in three bytes
        "\xf0\x80\x80\x80",      // an overlong NUL in four bytes
        "\xed\xa0\x80",          // a surrogate
        "\xf4\x90\x80\x80",      // past U+10FFFF
        "\xf5\x80\x80\x80",      // a lead byte UTF-8 never uses
        "\xff",
        "\xc3",                  // cut short by the wait
        // The code page's pictures of its control bytes are no keys: with
        // their bytes 1, 8 and 13, the inverse bullet would be Backspace
        // and the note Enter.
        "\xe2\x98\xba",          // white smiling face, byte 1
        "\xe2\x97\x98",          // inverse bullet, byte 8
        "\xe2\x99\xaa",          // eighth note, byte 13
        "\xe2\x86\x90",          // leftwards arrow, byte 27 (Esc)
    };
    for (const std::string& bytes : dropped) {
        Decoder d;
        EXPECT_TRUE(d.Keys(bytes).empty()) << Printable(bytes);
        EXPECT_EQ(d.Text("z"), "z") << Printable(bytes);
    }
}

TEST(KeyDecoderUtf8, ACharacterCutShortGivesWayToTheNextByte) {
    Decoder d;
    EXPECT_EQ(d.Text("\xc3z"), "z");
    EXPECT_EQ(d.Text("\xe2\x96" "a\xc3\xa9"), "a\x82");
    EXPECT_EQ(d.Keys("\xe2\x96" + E + "[A"), (std::vector<Pair>{{0, 72}}));
}

TEST(KeyDecoderUtf8, APartCharacterKeepsTheDecoderWaiting) {
    Decoder d;
    d.Feed("\xe2\x96", false);
    EXPECT_TRUE(DecoderWaiting(d.State));
    EXPECT_EQ(d.Keys("\x91"), (std::vector<Pair>{{0xB0, 0}}));
    EXPECT_FALSE(DecoderWaiting(d.State));
}

// ---- Pastes ----

const std::string PasteStart = E + "[200~";
const std::string PasteEnd = E + "[201~";

// A paste is text, never a command: no line end becomes Enter, no tab Tab.
TEST(KeyDecoderPaste, LineEndsAndTabsAreDropped) {
    Decoder d;
    EXPECT_EQ(d.Text(PasteStart + "one\r\ntwo\nthree\rfour\r\r\n\tend" + PasteEnd), "onetwothreefourend");
}

TEST(KeyDecoderPaste, PastedCharactersHaveTheirKeysScanCodes) {
    Decoder d;
    EXPECT_EQ(d.Keys(PasteStart + "a\r\tB" + PasteEnd), (std::vector<Pair>{{'a', 30}, {'B', 48}}));
}

// The pasted characters are marked, and the end marker, or the wait of a
// paste whose end never comes, closes the paste.
TEST(KeyDecoderPaste, ThePasteEndsWithAnEventOfItsOwn) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const Case& c : {Case{"end marker", PasteStart + "ab" + PasteEnd + "c"},
                          Case{"the wait", PasteStart + "ab"}}) {
        Decoder d;
        std::vector<DecodedEvent> events = d.Feed(c.bytes);
        bool marker = c.bytes.back() == 'c';
        ASSERT_EQ(events.size(), marker ? 4u : 3u) << c.name;
        EXPECT_TRUE(events[0].Pasted && events[1].Pasted) << c.name;
        EXPECT_EQ(events[1].Char, 'b') << c.name;
        EXPECT_EQ(events[2].Type, DecodedEvent::PasteEnd) << c.name;
        if (marker) {
            EXPECT_EQ(events[3].Type, DecodedEvent::Key);
            EXPECT_FALSE(events[3].Pasted);
        }
    }
}

TEST(KeyDecoderPaste, ControlBytesAreDroppedAndUtf8IsMapped) {
    Decoder d;
    EXPECT_EQ(d.Text(PasteStart + "a\x01\x7f\x08" + std::string(1, '\0') + "b\xc3\xa9\xe2\x82\xac" "c" + PasteEnd),
              "ab\x82" "c");
}

// A pasted escape sequence is dropped whole, as the standard delimits it,
// and the text around it is kept; a byte that no sequence holds cuts it
// short and is read afresh.
TEST(KeyDecoderPaste, AnEscapeSequenceIsDroppedWhole) {
    struct Case {
        const char* Name;
        std::string Pasted;
        std::string Text;
    };
    const Case cases[] = {
        {"colour", "a" + E + "[31mb", "ab"},
        {"a key with its modifier", "a" + E + "[1;5Cb", "ab"},
        {"a title ended by BEL", "a" + E + "]0;t\ab", "ab"},
        {"a title ended by the string terminator", "a" + E + "]0;t" + E + "\\b", "ab"},
        {"a device control string", "a" + E + "P1$r2 q" + E + "\\b", "ab"},
        {"an application program command", "a" + E + "_x;y" + E + "\\b", "ab"},
        {"SS3 and its character", "a" + E + "OPb", "ab"},
        {"SS2 and its character", "a" + E + "Nxb", "ab"},
        {"a character set's switch", "a" + E + "(0b", "ab"},
        {"a two-byte escape", "a" + E + "7b", "ab"},
        {"an intermediate in a CSI", "a" + E + "[2 qb", "ab"},
        {"near the end marker", "a" + E + "[201xb" + E + "[20~c", "abc"},
        {"cut by a line end", "a" + E + "[3\rb", "ab"},
        {"cut by a character from 128 up", "a" + E + "[\xc3\xa9" "b", "a\x82" "b"},
        {"Esc Esc", "a" + E + E + "[31mb", "ab"},
    };
    for (const Case& c : cases) {
        Decoder d;
        EXPECT_EQ(d.Text(PasteStart + c.Pasted + PasteEnd + "z"), c.Text + "z") << c.Name;
        EXPECT_FALSE(d.State.InPaste) << c.Name;
    }
}

// A string that the paste never ends still gives way to the paste's end.
TEST(KeyDecoderPaste, TheEndMarkerEndsAnUnfinishedString) {
    Decoder d;
    std::vector<DecodedEvent> events = d.Feed(PasteStart + "a" + E + "]0;title" + PasteEnd + "z");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Char, 'a');
    EXPECT_TRUE(events[0].Pasted);
    EXPECT_EQ(events[1].Type, DecodedEvent::PasteEnd);
    EXPECT_EQ(events[2].Char, 'z');
    EXPECT_FALSE(events[2].Pasted);
}

// A stray start marker must not swallow every later key: the paste ends at
// the wait, and what follows is read as keys again.
TEST(KeyDecoderPaste, APasteWhoseEndNeverComesEndsAtTheWait) {
    Decoder d;
    EXPECT_TRUE(d.Keys(PasteStart + "a" + E).size() == 1);  // the wait ran out after the Esc
    EXPECT_FALSE(d.State.InPaste);
    EXPECT_EQ(d.Keys(E + "[21~"), (std::vector<Pair>{{0, 68}}));
}

TEST(KeyDecoderPaste, InsideAPasteTheWaitIsLongerThanTheEscWait) {
    KeyDecoder decoder;
    DecodedEvent out[2];
    for (char c : PasteStart + "ab") DecodeByte(decoder, static_cast<std::uint8_t>(c), out);
    EXPECT_EQ(DecoderWaitMs(decoder), PasteStallMs);
    EXPECT_GT(PasteStallMs, EscWaitMs);
    KeyDecoder idle;
    EXPECT_EQ(DecoderWaitMs(idle), -1);
}

TEST(KeyDecoderPaste, KeysAfterThePasteAreKeysAgain) {
    Decoder d;
    EXPECT_EQ(d.Keys(PasteStart + "x\r" + PasteEnd + "\n" + E + "[A"), (std::vector<Pair>{{'x', 45}, {10, 36}, {0, 72}}));
}

TEST(KeyDecoderPaste, AnEmptyPasteGivesNothing) {
    Decoder d;
    EXPECT_TRUE(d.Keys(PasteStart + PasteEnd).empty());
    EXPECT_FALSE(d.State.InPaste);
}

// ---- Mouse reports ----

struct MouseCase {
    std::string Bytes;
    int Column, Row, Button;
    bool Pressed, Motion, Wheel;
};

std::ostream& operator<<(std::ostream& out, const MouseCase& c) { return out << Printable(c.Bytes); }

std::string X10(int button, int column, int row) {
    return E + "[M" + static_cast<char>(button + 32) + static_cast<char>(column + 32) + static_cast<char>(row + 32);
}

TEST(KeyDecoderMouse, ReportsGiveButtonPlaceAndKind) {
    const MouseCase cases[] = {
        {E + "[<0;10;5M", 10, 5, 0, true, false, false},       // left press
        {E + "[<0;10;5m", 10, 5, 0, false, false, false},      // left release
        {E + "[<1;2;3M", 2, 3, 1, true, false, false},         // middle
        {E + "[<2;80;25M", 80, 25, 2, true, false, false},     // right
        {E + "[<2;80;25m", 80, 25, 2, false, false, false},
        {E + "[<32;3;4M", 3, 4, 0, false, true, false},        // dragged with the left button
        {E + "[<35;3;4M", 3, 4, 3, false, true, false},        // moved with no button
        {E + "[<64;7;8M", 7, 8, 0, true, false, true},         // wheel up
        {E + "[<65;7;8M", 7, 8, 1, true, false, true},         // wheel down
        {E + "[<4;1;1M", 1, 1, 0, true, false, false},         // Shift held: ignored
        {E + "[<26;1;1M", 1, 1, 2, true, false, false},        // Ctrl and Alt held: ignored
        {E + "[<0;300;120M", 300, 120, 0, true, false, false}, // a large terminal
        {E + E + "[<0;4;4M", 4, 4, 0, true, false, false},     // behind an Alt prefix
        {X10(0, 1, 1), 1, 1, 0, true, false, false},
        {X10(2, 40, 12), 40, 12, 2, true, false, false},
        {X10(3, 40, 12), 40, 12, 3, false, false, false},      // a release names no button
        {X10(32, 5, 6), 5, 6, 0, false, true, false},
        {X10(35, 5, 6), 5, 6, 3, false, true, false},
        {X10(64, 5, 6), 5, 6, 0, true, false, true},
        {X10(0, 223, 100), 223, 100, 0, true, false, false},   // the largest column the legacy form carries
    };
    for (const MouseCase& c : cases) {
        Decoder d;
        std::vector<DecodedEvent> events = d.Feed(c.Bytes);
        ASSERT_EQ(events.size(), 1u) << c;
        const DecodedEvent& e = events[0];
        EXPECT_EQ(e.Type, DecodedEvent::Mouse) << c;
        EXPECT_EQ(e.Column, c.Column) << c;
        EXPECT_EQ(e.Row, c.Row) << c;
        EXPECT_EQ(e.Button, c.Button) << c;
        EXPECT_EQ(e.Pressed, c.Pressed) << c;
        EXPECT_EQ(e.Motion, c.Motion) << c;
        EXPECT_EQ(e.Wheel, c.Wheel) << c;
    }
}

TEST(KeyDecoderMouse, ReportsWithoutAPlaceOrOfOtherButtonsAreDropped) {
    const std::string dropped[] = {
        E + "[<0;0;5M",  E + "[<0;5;0M", E + "[<0;5M", E + "[<0;1;2;3M", E + "[<0;1;2X",
        E + "[<128;1;1M",  // a button beyond the wheel's
        X10(0, 0, 5),      // column 0
        E + "[<;;M",
    };
    for (const std::string& bytes : dropped) {
        Decoder d;
        EXPECT_EQ(d.Text(bytes + "z"), "z") << Printable(bytes);
    }
}

TEST(KeyDecoderMouse, ReportsAmongKeysKeepTheirOrder) {
    Decoder d;
    std::vector<DecodedEvent> events = d.Feed("a" + E + "[<0;2;3M" + E + "OP" + X10(3, 4, 5) + "b");
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].Char, 'a');
    EXPECT_EQ(events[1].Type, DecodedEvent::Mouse);
    EXPECT_EQ(events[2].Scan, 59);
    EXPECT_EQ(events[3].Type, DecodedEvent::Mouse);
    EXPECT_EQ(events[3].Column, 4);
    EXPECT_EQ(events[4].Char, 'b');
}

}  // namespace

// ---- Terminals of one byte a character ----

TEST(KeyDecoderSingleByteSets, EachByteIsACharacterOfTheTerminalsSet) {
    struct Case {
        Charset Set;
        std::string Bytes;
        std::vector<Pair> Keys;
    };
    const Case cases[] = {
        {Charset::Latin1, "\xe9", {{0x82, 0}}},
        // Two Latin-1 letters that UTF-8 would read as one broken character.
        {Charset::Latin1, "\xe4\xe9", {{0x84, 0}, {0x82, 0}}},
        {Charset::Latin1, "\xc9t\xe9", {{0x90, 0}, {'t', 20}, {0x82, 0}}},
        {Charset::Latin1, "\xd7", {}},  // the multiplication sign: not in the code page
        {Charset::Latin1, "\x85", {}},  // a C1 control
        {Charset::Cp437, "\x82\xdb", {{0x82, 0}, {0xDB, 0}}},
        {Charset::Ascii, "\xe9", {}},
        {Charset::Latin1, E + "[A\xe9", {{0, 72}, {0x82, 0}}},
    };
    for (const Case& c : cases) {
        Decoder d;
        d.State.Characters = c.Set;
        EXPECT_EQ(d.Keys(c.Bytes, false), c.Keys) << Printable(c.Bytes);
        EXPECT_FALSE(DecoderWaiting(d.State)) << "a byte above 127 is whole: " << Printable(c.Bytes);
        EXPECT_EQ(d.Text("z"), "z");
    }
}

TEST(KeyDecoderSingleByteSets, PastedTextIsReadInTheSetAndResetKeepsIt) {
    Decoder d;
    d.State.Characters = Charset::Latin1;
    ResetDecoder(d.State);
    std::vector<DecodedEvent> events = d.Feed(PasteStart + "\xe9" + PasteEnd);
    ASSERT_EQ(events.size(), 2u);  // the character, and the paste's end
    EXPECT_EQ(events[0].Char, 0x82);
    EXPECT_TRUE(events[0].Pasted);
    EXPECT_EQ(events[1].Type, DecodedEvent::PasteEnd);
    EXPECT_EQ(d.State.Characters, Charset::Latin1);
}
