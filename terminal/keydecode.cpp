// Terminal bytes into PC key pairs, mouse reports and pasted characters.
//
// A byte outside a sequence is a key at once. An Esc starts a sequence,
// whose bytes wait in Pending until they are known to be complete (a key, a
// mouse report, a paste marker, or something to drop), cut short by a byte
// that cannot belong to them, or ended by the caller's Esc wait. Every new
// byte rereads the pending bytes from their start: they are few.
#include "terminal/keydecode.h"

#include <algorithm>
#include <cstring>

#include "pc/keynames.h"
#include "text/cp437.h"

namespace {


constexpr std::size_t PendingCapacity = sizeof(KeyDecoder::Pending);
constexpr int LargestNumber = 99999;  // a sequence's numbers stop growing here
constexpr std::size_t MostParameters = 4;
constexpr int PasteStart = 200;
constexpr std::uint8_t PasteEndMarker[] = {Ascii::Esc, '[', '2', '0', '1', '~'};

// The mouse report's button byte.
constexpr int MouseButtonBits = 3, MouseMotionBit = 32, MouseWheelBit = 64, MouseExtraButtonBit = 128;
constexpr int NoMouseButton = 3;
constexpr int X10Offset = 32;  // each value of a legacy report comes as a byte 32 higher

const DecodedEvent NoEvent{};

DecodedEvent KeyEvent(std::uint8_t character, std::uint8_t scan) {
    DecodedEvent event;
    event.Type = DecodedEvent::Key;
    event.Char = character;
    event.Scan = scan;
    return event;
}

DecodedEvent ExtendedKey(std::uint8_t scan) { return KeyEvent(0, scan); }

DecodedEvent PasteEndEvent() {
    DecodedEvent event;
    event.Type = DecodedEvent::PasteEnd;
    return event;
}

// ---- Characters and the US keyboard ----

// The US keyboard's character rows, unshifted and shifted, from the scan
// code of their first key.
struct KeyRow {
    const char* Unshifted;
    const char* Shifted;
    std::uint8_t FirstScan;
};
constexpr KeyRow KeyRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 2},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
};

struct KeyPlace {
    std::uint8_t Scan = 0;  // 0: no key types it
    bool Shifted = false;
};

KeyPlace PlaceOf(std::uint8_t c) {
    if (c == Ascii::Space) return {Scan::Space, false};
    for (const KeyRow& row : KeyRows) {
        for (std::size_t i = 0; row.Unshifted[i] != 0; ++i) {
            auto scan = static_cast<std::uint8_t>(row.FirstScan + i);
            if (static_cast<std::uint8_t>(row.Unshifted[i]) == c) return {scan, false};
            if (static_cast<std::uint8_t>(row.Shifted[i]) == c) return {scan, true};
        }
    }
    return {};
}

bool IsLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What the PC gives for an ASCII byte typed on its own. A control byte is
// its key with Ctrl (NUL is Ctrl-2), except the four keys of their own; the
// terminal's Backspace, 127, is the PC's 8.
DecodedEvent TypedAscii(std::uint8_t c) {
    switch (c) {
    case Ascii::Backspace:
    case Ascii::Del: return KeyEvent(Ascii::Backspace, Scan::Backspace);
    case Ascii::Tab: return KeyEvent(Ascii::Tab, Scan::Tab);
    case Ascii::Cr: return KeyEvent(Ascii::Cr, Scan::Enter);
    case Ascii::Esc: return KeyEvent(Ascii::Esc, Scan::Esc);
    }
    if (c < Ascii::Space) return KeyEvent(c, PlaceOf(static_cast<std::uint8_t>(c + Ascii::CtrlOffset)).Scan);
    return KeyEvent(c, PlaceOf(c).Scan);
}

// A character above 127 as its code page 437 byte c, as if typed with Alt
// and the keypad (no scan code); one the code page lacks (-1) is marked so,
// to be refused.
DecodedEvent TypedCp437(int c) {
    if (c < 0) {
        DecodedEvent lacking = KeyEvent(0, 0);
        lacking.Lacking = true;
        return lacking;
    }
    return KeyEvent(static_cast<std::uint8_t>(c), 0);
}

// Alt with the key of byte c, which arrives as Esc and c. Alt with a letter
// of either case, or with an unshifted key of the character rows, is an
// extended key; Alt with anything else is dropped.
DecodedEvent AltWith(std::uint8_t c) {
    switch (c) {
    case Ascii::Esc: return ExtendedKey(Scan::Esc);
    case Ascii::Backspace:
    case Ascii::Del: return ExtendedKey(Scan::Backspace);
    case Ascii::Cr: return ExtendedKey(Scan::Enter);
    case Ascii::Tab: return ExtendedKey(Scan::AltTab);
    case Ascii::Space: return KeyEvent(Ascii::Space, Scan::Space);
    }
    if (c >= 128) return NoEvent;
    KeyPlace place = PlaceOf(c);
    if (place.Scan == 0 || (place.Shifted && !IsLetter(c))) return NoEvent;
    if (place.Scan <= Scan::LastDigitRowKey) return ExtendedKey(static_cast<std::uint8_t>(place.Scan + Scan::AltDigitRowOffset));
    return ExtendedKey(place.Scan);
}

// ---- Extended keys ----

enum class Extended : std::uint8_t {
    Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12
};

// The scan codes of an extended key alone and with each key held beside it.
struct ExtendedScans {
    std::uint8_t Alone, Shift, Ctrl, Alt;
};
// F1 to F10 follow one another in each of their runs; F11 and F12 go in
// pairs.
constexpr ExtendedScans FunctionKey(int n) {
    auto at = [n](std::uint8_t first, std::uint8_t firstHigh) {
        return static_cast<std::uint8_t>(n <= 10 ? first + n - 1 : firstHigh + n - 11);
    };
    return {at(Scan::F1, Scan::F11), at(Scan::ShiftF1, Scan::ShiftF11), at(Scan::CtrlF1, Scan::CtrlF11),
            at(Scan::AltF1, Scan::AltF11)};
}
// The keys of the editing block and the arrows give the same code with Shift.
constexpr ExtendedScans ExtendedKeys[] = {
    {Scan::Home, Scan::Home, Scan::CtrlHome, Scan::AltHome},
    {Scan::Up, Scan::Up, Scan::CtrlUp, Scan::AltUp},
    {Scan::PgUp, Scan::PgUp, Scan::CtrlPgUp, Scan::AltPgUp},
    {Scan::Left, Scan::Left, Scan::CtrlLeft, Scan::AltLeft},
    {Scan::Right, Scan::Right, Scan::CtrlRight, Scan::AltRight},
    {Scan::End, Scan::End, Scan::CtrlEnd, Scan::AltEnd},
    {Scan::Down, Scan::Down, Scan::CtrlDown, Scan::AltDown},
    {Scan::PgDn, Scan::PgDn, Scan::CtrlPgDn, Scan::AltPgDn},
    {Scan::Ins, Scan::Ins, Scan::CtrlIns, Scan::AltIns},
    {Scan::Del, Scan::Del, Scan::CtrlDel, Scan::AltDel},
    FunctionKey(1), FunctionKey(2), FunctionKey(3), FunctionKey(4),  FunctionKey(5),  FunctionKey(6),
    FunctionKey(7), FunctionKey(8), FunctionKey(9), FunctionKey(10), FunctionKey(11), FunctionKey(12),
};
enum class Modifier { None, Shift, Ctrl, Alt };

// xterm's modifier parameter is 1 plus bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta
// (taken as Alt). With several held, the PC lets Alt win, then Ctrl.
Modifier ModifierOfParameter(int parameter) {
    int bits = parameter > 0 ? parameter - 1 : 0;
    if (bits & (2 | 8)) return Modifier::Alt;
    if (bits & 4) return Modifier::Ctrl;
    if (bits & 1) return Modifier::Shift;
    return Modifier::None;
}

DecodedEvent ExtendedEvent(Extended key, Modifier held) {
    const ExtendedScans& scans = ExtendedKeys[static_cast<std::size_t>(key)];
    switch (held) {
    case Modifier::Shift: return ExtendedKey(scans.Shift);
    case Modifier::Ctrl: return ExtendedKey(scans.Ctrl);
    case Modifier::Alt: return ExtendedKey(scans.Alt);
    case Modifier::None: break;
    }
    return ExtendedKey(scans.Alone);
}

// Keys named by the final letter of a CSI or SS3 sequence, and the key the
// letter itself says is held, after each of the two introducers.
struct LetterName {
    std::uint8_t Final;
    Extended Key;
    Modifier HeldInCsi = Modifier::None;
    Modifier HeldInSs3 = Modifier::None;
};
constexpr LetterName LetterKeys[] = {
    {'A', Extended::Up},   {'B', Extended::Down}, {'C', Extended::Right}, {'D', Extended::Left},
    {'H', Extended::Home}, {'F', Extended::End},  {'P', Extended::F1},    {'Q', Extended::F2},
    {'R', Extended::F3},   {'S', Extended::F4},
    // rxvt's arrows with a small letter: Shift after CSI, Ctrl after SS3.
    {'a', Extended::Up, Modifier::Shift, Modifier::Ctrl},
    {'b', Extended::Down, Modifier::Shift, Modifier::Ctrl},
    {'c', Extended::Right, Modifier::Shift, Modifier::Ctrl},
    {'d', Extended::Left, Modifier::Shift, Modifier::Ctrl},
};

// Keys named by the number of a CSI n ~ sequence (or of rxvt's other
// endings): xterm's, the vt220's and rxvt's, and the Linux console's and
// rxvt's Shift-F3 to Shift-F10.
struct NumberName {
    int Parameter;
    Extended Key;
    bool Shifted = false;
};
constexpr NumberName NumberKeys[] = {
    {1, Extended::Home},       {2, Extended::Ins},        {3, Extended::Del},        {4, Extended::End},
    {5, Extended::PgUp},       {6, Extended::PgDn},       {7, Extended::Home},       {8, Extended::End},
    {11, Extended::F1},        {12, Extended::F2},        {13, Extended::F3},        {14, Extended::F4},
    {15, Extended::F5},        {17, Extended::F6},        {18, Extended::F7},        {19, Extended::F8},
    {20, Extended::F9},        {21, Extended::F10},       {23, Extended::F11},       {24, Extended::F12},
    {25, Extended::F3, true},  {26, Extended::F4, true},  {28, Extended::F5, true},  {29, Extended::F6, true},
    {31, Extended::F7, true},  {32, Extended::F8, true},  {33, Extended::F9, true},  {34, Extended::F10, true},
};

// The endings of a numbered key's sequence and the key each says is held:
// xterm's and the vt220's ~ (which may carry xterm's modifier parameter),
// and rxvt's ^ with Ctrl, $ with Shift and @ with both, where Ctrl wins as
// it does with xterm's parameter.
struct NumberEnding {
    std::uint8_t Final;
    Modifier Held;
};
constexpr std::uint8_t PlainNumberEnding = '~';
constexpr NumberEnding NumberEndings[] = {
    {PlainNumberEnding, Modifier::None}, {'^', Modifier::Ctrl}, {'$', Modifier::Shift}, {'@', Modifier::Ctrl},
};

// The Linux console's F1 to F5: Esc [ [ and a letter from A.
constexpr std::uint8_t LinuxFirstFunctionKey = 'A', LinuxLastFunctionKey = 'E';

const LetterName* FindLetterKey(std::uint8_t final) {
    for (const LetterName& name : LetterKeys)
        if (name.Final == final) return &name;
    return nullptr;
}

const NumberName* FindNumberKey(int number) {
    for (const NumberName& name : NumberKeys)
        if (name.Parameter == number) return &name;
    return nullptr;
}

const NumberEnding* FindNumberEnding(std::uint8_t final) {
    for (const NumberEnding& ending : NumberEndings)
        if (ending.Final == final) return &ending;
    return nullptr;
}

// With several keys held the PC lets Alt win, then Ctrl, then Shift: the
// order of Modifier.
Modifier Stronger(Modifier a, Modifier b) { return a > b ? a : b; }

// ---- Reading the pending sequence ----

// How far the pending bytes have come.
enum class Step {
    More,  // unfinished: wait for the next byte
    Complete,  // whole: clear them and report the event, if any
    Cut,   // the last byte does not belong: report the event, if any, and read that byte afresh
};

struct Reading {
    Step Progress = Step::More;
    DecodedEvent Event{};
    bool OpensPaste = false;
    bool ClosesPaste = false;
};

Reading More() { return {}; }
Reading Complete(const DecodedEvent& event = NoEvent) { return {Step::Complete, event}; }
Reading Cut(const DecodedEvent& event = NoEvent) { return {Step::Cut, event}; }

// The pending bytes after the Esc, or after both Escs of an Alt-prefixed
// sequence.
struct Sequence {
    const std::uint8_t* Bytes;  // from the introducer: [, O, ] ...
    std::size_t Length;
    bool AltPrefix;
    bool Overlong;  // it filled Pending, which lost its middle: it is dropped
    bool PositionAwaited;
};

Sequence SequenceOf(const KeyDecoder& decoder) {
    bool alt = decoder.PendingLength >= 2 && decoder.Pending[1] == Ascii::Esc;
    std::size_t start = alt ? 2 : 1;
    return {decoder.Pending + start, decoder.PendingLength - start, alt, decoder.PendingLength == PendingCapacity,
            decoder.PositionAwaited};
}

bool IsParameterByte(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }  // numbers, separators, intermediates
bool IsFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

struct Parameters {
    int Values[MostParameters] = {};
    std::size_t Count = 0;
    std::uint8_t Private = 0;  // a leading <, =, > or ?
    bool Valid = true;         // false for intermediates, sub-parameters or too many numbers
};

// The bytes between a sequence's introducer and its final byte: numbers
// separated by semicolons, perhaps after a private marker. An empty number
// is 0.
Parameters ReadParameters(const std::uint8_t* bytes, std::size_t length) {
    Parameters p;
    std::size_t i = 0;
    if (length > 0 && bytes[0] >= '<' && bytes[0] <= '?') p.Private = bytes[i++];
    if (i == length) return p;
    p.Count = 1;
    for (; i < length; ++i) {
        std::uint8_t b = bytes[i];
        if (b >= '0' && b <= '9') {
            int& value = p.Values[p.Count - 1];
            value = std::min(value * 10 + (b - '0'), LargestNumber);
        } else if (b == ';' && p.Count < MostParameters) {
            ++p.Count;
        } else {
            p.Valid = false;
            break;
        }
    }
    return p;
}

DecodedEvent MouseEvent(int button, int column, int row, bool pressForm) {
    // Buttons past the wheel's are no PC mouse's.
    if (column < 1 || row < 1 || (button & MouseExtraButtonBit)) return NoEvent;
    DecodedEvent event;
    event.Type = DecodedEvent::Mouse;
    event.Column = column;
    event.Row = row;
    event.Button = button & MouseButtonBits;
    event.Motion = (button & MouseMotionBit) != 0;
    event.Wheel = (button & MouseWheelBit) != 0;
    event.Pressed = pressForm && !event.Motion;
    return event;
}

// CSI < b ; x ; y, ended by M for a press or a movement and m for a release.
DecodedEvent SgrMouse(const Parameters& p, std::uint8_t final) {
    if (p.Count != 3 || (final != 'M' && final != 'm')) return NoEvent;
    return MouseEvent(p.Values[0], p.Values[1], p.Values[2], final == 'M');
}

// The held key of a lettered sequence: none, xterm's 1;m, or the bare m of
// some terminals' SS3 forms. Anything else (a cursor position report, say)
// names no key.
bool LetterModifier(const Parameters& p, Modifier& held) {
    if (p.Count == 0) held = Modifier::None;
    else if (p.Count == 1) held = ModifierOfParameter(p.Values[0]);
    else if (p.Count == 2 && p.Values[0] == 1) held = ModifierOfParameter(p.Values[1]);
    else return false;
    return true;
}

enum class Introducer { Csi, Ss3 };

DecodedEvent LetterSequence(std::uint8_t final, const Parameters& p, bool altPrefix, Introducer introducer) {
    const LetterName* name = FindLetterKey(final);
    Modifier held = Modifier::None;
    if (name == nullptr || !LetterModifier(p, held)) return NoEvent;
    held = Stronger(held, introducer == Introducer::Csi ? name->HeldInCsi : name->HeldInSs3);
    return ExtendedEvent(name->Key, altPrefix ? Modifier::Alt : held);
}

Reading NumberedSequence(const Parameters& p, const NumberEnding& ending, bool altPrefix) {
    if (ending.Final == PlainNumberEnding && p.Count == 1 && p.Values[0] == PasteStart) {
        Reading reading = Complete();
        reading.OpensPaste = true;
        return reading;
    }
    const NumberName* name = p.Count == 1 || p.Count == 2 ? FindNumberKey(p.Values[0]) : nullptr;
    if (name == nullptr) return Complete();
    Modifier held = Stronger(ending.Held, ModifierOfParameter(p.Count == 2 ? p.Values[1] : 1));
    if (name->Shifted) held = Stronger(held, Modifier::Shift);
    return Complete(ExtendedEvent(name->Key, altPrefix ? Modifier::Alt : held));
}

// rxvt ends its Shift forms with $, elsewhere an intermediate byte that
// more would follow: after a number alone it ends the sequence.
bool EndsNumberedKey(const Sequence& s) {
    constexpr std::size_t Shortest = 3;  // [, a digit, the ending
    if (s.Length < Shortest || FindNumberEnding(s.Bytes[s.Length - 1]) == nullptr) return false;
    for (std::size_t i = 1; i + 1 < s.Length; ++i)
        if (s.Bytes[i] < '0' || s.Bytes[i] > '9') return false;
    return true;
}

DecodedEvent ReplyEvent(DecodedEvent::ReplyKind answer, int mode, int value) {
    DecodedEvent event;
    event.Type = DecodedEvent::Reply;
    event.Answer = answer;
    event.Mode = mode;
    event.Value = value;
    return event;
}

// Reads a number from bytes[at] on; false when none is there.
bool ReadNumber(const std::uint8_t* bytes, std::size_t length, std::size_t& at, int& value) {
    std::size_t start = at;
    value = 0;
    for (; at < length && bytes[at] >= '0' && bytes[at] <= '9'; ++at) value = std::min(value * 10 + (bytes[at] - '0'), LargestNumber);
    return at > start;
}

// The cursor's position (CSI row ; column R), while it is awaited.
DecodedEvent PositionReply(const Sequence& s) {
    std::size_t at = 1, end = s.Length - 1;
    int row = 0, column = 0;
    if (!ReadNumber(s.Bytes, end, at, row) || at >= end || s.Bytes[at++] != ';') return NoEvent;
    if (!ReadNumber(s.Bytes, end, at, column) || at != end) return NoEvent;
    return ReplyEvent(DecodedEvent::CursorPosition, row, column);
}

// The terminal's answers that come as CSI sequences: a mode's state
// (CSI ? mode ; state $ y), the primary device attributes (CSI ? ... c)
// and an awaited cursor position. Returns a None event for anything else.
DecodedEvent CsiReply(const Sequence& s) {
    if (s.AltPrefix || s.Length < 3) return NoEvent;
    if (s.PositionAwaited && s.Bytes[s.Length - 1] == 'R') return PositionReply(s);
    if (s.Bytes[1] != '?') return NoEvent;
    std::uint8_t final = s.Bytes[s.Length - 1];
    if (final == 'c') return ReplyEvent(DecodedEvent::DeviceAttributes, 0, 0);
    if (final != 'y' || s.Bytes[s.Length - 2] != '$') return NoEvent;
    std::size_t at = 2, end = s.Length - 2;
    int mode = 0, state = 0;
    if (!ReadNumber(s.Bytes, end, at, mode) || at >= end || s.Bytes[at++] != ';') return NoEvent;
    if (!ReadNumber(s.Bytes, end, at, state) || at != end) return NoEvent;
    return ReplyEvent(DecodedEvent::ModeState, mode, state);
}

Reading CsiFinished(const Sequence& s) {
    DecodedEvent reply = CsiReply(s);
    if (reply.Type == DecodedEvent::Reply) return Complete(reply);
    std::uint8_t final = s.Bytes[s.Length - 1];
    Parameters p = ReadParameters(s.Bytes + 1, s.Length - 2);
    if (!p.Valid) return Complete();
    if (p.Private == '<') return Complete(SgrMouse(p, final));
    if (p.Private != 0) return Complete();
    if (const NumberEnding* ending = FindNumberEnding(final)) return NumberedSequence(p, *ending, s.AltPrefix);
    if (final == 'Z') return Complete(ExtendedKey(Scan::ShiftTab));
    return Complete(LetterSequence(final, p, s.AltPrefix, Introducer::Csi));
}

// Esc [ [ and one letter.
Reading ReadLinuxFunctionKey(const Sequence& s) {
    if (s.Length == 2) return More();
    std::uint8_t letter = s.Bytes[2];
    if (letter >= LinuxFirstFunctionKey && letter <= LinuxLastFunctionKey) {
        auto key = static_cast<Extended>(static_cast<int>(Extended::F1) + (letter - LinuxFirstFunctionKey));
        return Complete(ExtendedEvent(key, s.AltPrefix ? Modifier::Alt : Modifier::None));
    }
    if (IsParameterByte(letter) || IsFinalByte(letter)) return Complete();
    return Cut();
}

// Esc [ M and three bytes: button, column and row, each 32 higher.
Reading ReadX10Mouse(const Sequence& s) {
    constexpr std::size_t ReportLength = 5;  // [ M b x y
    if (s.Length > 2 && s.Bytes[s.Length - 1] < X10Offset) return Cut();
    if (s.Length < ReportLength) return More();
    int button = s.Bytes[2] - X10Offset;
    bool pressForm = (button & MouseButtonBits) != NoMouseButton || (button & MouseWheelBit);
    return Complete(MouseEvent(button, s.Bytes[3] - X10Offset, s.Bytes[4] - X10Offset, pressForm));
}

Reading ReadCsi(const Sequence& s) {
    if (s.Length == 1) return More();
    if (!s.Overlong && s.Bytes[1] == '[') return ReadLinuxFunctionKey(s);
    if (!s.Overlong && s.Bytes[1] == 'M') return ReadX10Mouse(s);
    std::uint8_t last = s.Bytes[s.Length - 1];
    if (!s.Overlong && EndsNumberedKey(s)) return CsiFinished(s);
    if (IsParameterByte(last)) return More();
    if (!IsFinalByte(last)) return Cut();
    if (s.Overlong) return Complete();
    return CsiFinished(s);
}

// The keypad's characters in application mode: SS3 M is Enter, SS3 j to y
// are * + , - . / and the digits (each 64 above its character), SS3 X is =.
int KeypadCharacter(std::uint8_t final) {
    constexpr std::uint8_t KeypadOffset = 64;
    if (final == 'M') return Ascii::Cr;
    if (final == 'X') return '=';
    if (final >= 'j' && final <= 'y') return final - KeypadOffset;
    return -1;
}

Reading ReadSs3(const Sequence& s) {
    if (s.Length == 1) return More();
    std::uint8_t last = s.Bytes[s.Length - 1];
    if (IsParameterByte(last)) return More();
    if (!IsFinalByte(last)) return Cut();
    if (s.Overlong) return Complete();
    Parameters p = ReadParameters(s.Bytes + 1, s.Length - 2);
    if (!p.Valid || p.Private != 0) return Complete();
    int keypad = KeypadCharacter(last);
    if (keypad >= 0 && p.Count == 0) {
        auto c = static_cast<std::uint8_t>(keypad);
        return Complete(s.AltPrefix ? AltWith(c) : TypedAscii(c));
    }
    return Complete(LetterSequence(last, p, s.AltPrefix, Introducer::Ss3));
}

// OSC, DCS, APC and PM: strings that run to BEL or to Esc \. An Esc with
// anything else after it ends the string too, and goes with it.
bool IsStringIntroducer(std::uint8_t b) { return b == ']' || b == 'P' || b == '_' || b == '^'; }

// The cursor's style as a DCS answer gives it: P 1 $ r style SP q, then
// Esc \. Returns a None event for any other string.
DecodedEvent CursorStyleReply(const Sequence& s) {
    constexpr std::uint8_t Answer[] = {'P', '1', '$', 'r'};
    if (s.AltPrefix || s.Overlong || s.Length < sizeof Answer + 4 || s.Bytes[s.Length - 1] != '\\') return NoEvent;
    if (!std::equal(Answer, Answer + sizeof Answer, s.Bytes)) return NoEvent;
    std::size_t at = sizeof Answer, end = s.Length - 2;  // up to the string terminator
    int style = 0;
    if (!ReadNumber(s.Bytes, end, at, style) || end - at != 2 || s.Bytes[at] != ' ' || s.Bytes[at + 1] != 'q')
        return NoEvent;
    return ReplyEvent(DecodedEvent::CursorStyle, 0, style);
}

// The terminal's colours as a DCS answer gives them: P 1 $ r, the SGR
// parameters, m, then Esc \. The answer to the direct-colour probe says yes
// when the probe's foreground comes back as itself: 38, 2, then (after an
// empty colour-space field in the colon form, or none) the probe's red,
// green and blue. Returns a None event for any other string.
DecodedEvent DirectColourReply(const Sequence& s) {
    constexpr std::uint8_t Answer[] = {'P', '1', '$', 'r'};
    if (s.AltPrefix || s.Overlong || s.Length < sizeof Answer + 3 || s.Bytes[s.Length - 1] != '\\') return NoEvent;
    std::size_t end = s.Length - 2;  // up to the string terminator
    if (!std::equal(Answer, Answer + sizeof Answer, s.Bytes) || s.Bytes[end - 1] != 'm') return NoEvent;
    // The fields, each a number or empty (-1), however separated.
    constexpr std::size_t MostFields = 24;
    int fields[MostFields];
    std::size_t count = 0;
    for (std::size_t at = sizeof Answer; at < end - 1 && count < MostFields;) {
        int value = -1;
        if (!ReadNumber(s.Bytes, end - 1, at, value)) value = -1;
        fields[count++] = value;
        if (at < end - 1 && s.Bytes[at] != ';' && s.Bytes[at] != ':') return NoEvent;
        ++at;
    }
    auto probeAt = [&](std::size_t i) {
        return i + 3 <= count && fields[i] == DirectColourProbe.Red && fields[i + 1] == DirectColourProbe.Green &&
               fields[i + 2] == DirectColourProbe.Blue;
    };
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (fields[i] != 38 || fields[i + 1] != 2) continue;
        bool probe = probeAt(i + 2) || (i + 2 < count && fields[i + 2] == -1 && probeAt(i + 3));
        return ReplyEvent(DecodedEvent::DirectColour, 0, probe ? 1 : 0);
    }
    return ReplyEvent(DecodedEvent::DirectColour, 0, 0);
}

DecodedEvent StateStringReply(const Sequence& s) {
    DecodedEvent cursor = CursorStyleReply(s);
    return cursor.Type == DecodedEvent::Reply ? cursor : DirectColourReply(s);
}

Reading ReadControlString(const Sequence& s) {
    if (s.Length == 1) return More();
    bool afterEsc = s.Length >= 3 && s.Bytes[s.Length - 2] == Ascii::Esc;
    if (afterEsc) return Complete(StateStringReply(s));
    if (s.Bytes[s.Length - 1] == Ascii::Bel) return Complete();
    return More();
}

// ---- Sequences inside a paste ----

// Inside a paste an escape sequence is no key and no text: it is dropped
// whole, as the standard delimits it, and only the paste's end marker means
// anything. A byte that no sequence may hold (a control byte, a byte from
// 128 up) cuts the sequence short, and is read afresh.
bool IsIntermediateByte(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsEscapeFinalByte(std::uint8_t b) { return b >= 0x30 && b <= 0x7E; }
// The strings: OSC, DCS, APC, PM and SOS.
bool IsPastedStringIntroducer(std::uint8_t b) { return IsStringIntroducer(b) || b == 'X'; }

// CSI: parameters and intermediates, then a final byte.
Reading ReadPastedCsi(const KeyDecoder& decoder, const std::uint8_t* bytes, std::size_t length) {
    std::uint8_t last = bytes[length - 1];
    if (length == 1 || IsParameterByte(last)) return More();
    if (!IsFinalByte(last)) return Cut();
    bool overlong = decoder.PendingLength == PendingCapacity;
    if (!overlong && decoder.PendingLength == sizeof PasteEndMarker &&
        std::equal(PasteEndMarker, PasteEndMarker + sizeof PasteEndMarker, decoder.Pending)) {
        Reading reading = Complete();
        reading.ClosesPaste = true;
        return reading;
    }
    return Complete();
}

// A string runs to BEL or to the string terminator, Esc \; its Esc ends
// it, and is read afresh (the terminator is a sequence of its own).
Reading ReadPastedString(const std::uint8_t* bytes, std::size_t length) {
    std::uint8_t last = bytes[length - 1];
    if (length > 1 && last == Ascii::Bel) return Complete();
    if (length > 1 && last == Ascii::Esc) return Cut();
    return More();
}

Reading ReadPastedSequence(const KeyDecoder& decoder) {
    const std::uint8_t* bytes = decoder.Pending + 1;  // after the Esc
    std::size_t length = decoder.PendingLength - 1;
    if (length == 0) return More();
    std::uint8_t first = bytes[0], last = bytes[length - 1];
    if (first == '[') return ReadPastedCsi(decoder, bytes, length);
    if (IsPastedStringIntroducer(first)) return ReadPastedString(bytes, length);
    // SS2 and SS3 take the one character after them.
    if (first == 'N' || first == 'O') {
        if (length == 1) return More();
        return last >= Ascii::Space && last < Ascii::Del ? Complete() : Cut();
    }
    // Intermediates, then a final byte; or a final byte alone.
    if (IsIntermediateByte(last)) return More();
    if (IsEscapeFinalByte(last)) return Complete();
    return Cut();
}

Reading ReadPending(const KeyDecoder& decoder) {
    if (decoder.InPaste) return ReadPastedSequence(decoder);
    Sequence s = SequenceOf(decoder);
    if (s.Length == 0) return More();  // Esc, or Esc Esc
    if (s.Bytes[0] == '[') return ReadCsi(s);
    if (s.Bytes[0] == 'O') return ReadSs3(s);
    // Esc Esc and no sequence: Alt-Esc, and the byte after it is a key of its own.
    if (s.AltPrefix) return Cut(AltWith(Ascii::Esc));
    if (IsStringIntroducer(s.Bytes[0])) return ReadControlString(s);
    return Complete(AltWith(s.Bytes[0]));
}

// A sequence that outgrows Pending keeps its introducer and its latest
// bytes, which are enough to find where it ends.
void AppendPending(KeyDecoder& decoder, std::uint8_t byte) {
    if (decoder.PendingLength < PendingCapacity) {
        decoder.Pending[decoder.PendingLength++] = byte;
        return;
    }
    std::size_t kept = decoder.Pending[1] == Ascii::Esc ? 3 : 2;
    std::memmove(decoder.Pending + kept, decoder.Pending + kept + 1, PendingCapacity - kept - 1);
    decoder.Pending[PendingCapacity - 1] = byte;
}

// What the Esc wait makes of an unfinished sequence: Esc alone is the Esc
// key; Esc and one more byte is Alt with that byte (Alt-Esc, Alt-[, Alt-O,
// Alt-], Alt-P); anything longer is dropped.
DecodedEvent KeyAtTimeout(const KeyDecoder& decoder) {
    if (decoder.PendingLength == 1) return TypedAscii(Ascii::Esc);
    if (decoder.PendingLength == 2) return AltWith(decoder.Pending[1]);
    return NoEvent;
}

// ---- UTF-8 ----

// A byte of a UTF-8 terminal from 128 up: part of a character, which is
// its code page byte when whole. A character cut short is dropped, and the
// byte that cut it is read afresh (the caller's part).
DecodedEvent ReadUtf8(KeyDecoder& decoder, std::uint8_t byte, bool& readAfresh) {
    char32_t code = 0;
    Utf8Step step = ReadUtf8Byte(decoder.Character, byte, code);
    readAfresh = step == Utf8Step::BrokenBefore;
    return step == Utf8Step::Character ? TypedCp437(UnicodeToCp437(code)) : NoEvent;
}

// ---- Bytes outside a sequence ----

// A paste is text, never a command: its control bytes (line ends and tabs
// among them) go.
DecodedEvent PastedAscii(std::uint8_t byte) {
    if (byte < Ascii::Space || byte == Ascii::Del) return NoEvent;
    return TypedAscii(byte);
}

DecodedEvent ReadGroundByte(KeyDecoder& decoder, std::uint8_t byte) {
    if (decoder.Character.Left > 0) {
        bool readAfresh = false;
        DecodedEvent event = ReadUtf8(decoder, byte, readAfresh);
        if (!readAfresh) return event;
    }
    if (byte == Ascii::Esc) {
        decoder.Pending[0] = byte;
        decoder.PendingLength = 1;
        return NoEvent;
    }
    if (byte >= 0x80 && decoder.Characters == Charset::Utf8) {
        bool readAfresh = false;
        return ReadUtf8(decoder, byte, readAfresh);  // a lead byte, or one dropped
    }
    // A terminal of one byte a character.
    if (byte >= 0x80) return TypedCp437(TypedByteToCp437(byte, decoder.Characters));
    if (decoder.InPaste) return PastedAscii(byte);
    return TypedAscii(byte);
}

void Put(DecodedEvent out[2], int& count, const DecodedEvent& event) {
    if (event.Type != DecodedEvent::None) out[count++] = event;
}

}  // namespace

void ResetDecoder(KeyDecoder& decoder) {
    Charset characters = decoder.Characters;
    decoder = KeyDecoder{};
    decoder.Characters = characters;
}

namespace {

// The byte after an Esc that went as the Esc key: '[' or 'O' begins the
// late tail of the key whose Esc it was, read on as a sequence of its own
// and dropped once whole.
bool BeginsLateTail(KeyDecoder& decoder, std::uint8_t byte) {
    bool tail = decoder.LateTailAwaited && decoder.PendingLength == 0 && !decoder.InPaste &&
                decoder.Character.Left == 0 && (byte == '[' || byte == 'O');
    decoder.LateTailAwaited = false;
    if (!tail) return false;
    decoder.Pending[0] = Ascii::Esc;
    decoder.Pending[1] = byte;
    decoder.PendingLength = 2;
    decoder.DroppingTail = true;
    return true;
}

int DecodeOneByte(KeyDecoder& decoder, std::uint8_t byte, DecodedEvent out[2]) {
    int count = 0;
    if (BeginsLateTail(decoder, byte)) return 0;
    if (decoder.PendingLength == 0) {
        Put(out, count, ReadGroundByte(decoder, byte));
        return count;
    }
    AppendPending(decoder, byte);
    Reading reading = ReadPending(decoder);
    if (reading.Progress == Step::More) return 0;
    decoder.PendingLength = 0;
    if (decoder.DroppingTail) reading.Event = NoEvent;
    decoder.DroppingTail = false;
    if (reading.OpensPaste) decoder.InPaste = true;
    if (reading.ClosesPaste) {
        decoder.InPaste = false;
        Put(out, count, PasteEndEvent());
    }
    Put(out, count, reading.Event);
    // The device attributes come after every other answer.
    if (reading.Event.Type == DecodedEvent::Reply && reading.Event.Answer == DecodedEvent::DeviceAttributes)
        decoder.AnswersAwaited = false;
    if (reading.Event.Type == DecodedEvent::Reply && reading.Event.Answer == DecodedEvent::CursorPosition)
        decoder.PositionAwaited = false;
    if (reading.Progress == Step::Cut) Put(out, count, ReadGroundByte(decoder, byte));
    return count;
}

// Pending bytes that an answer may have begun with, while answers are awaited.
bool MayBeAnswer(const KeyDecoder& decoder) {
    return (decoder.AnswersAwaited || decoder.PositionAwaited) && decoder.PendingLength >= 2 &&
           decoder.Pending[0] == Ascii::Esc &&
           (decoder.Pending[1] == '[' || decoder.Pending[1] == 'P');
}

}  // namespace

int DecodeByte(KeyDecoder& decoder, std::uint8_t byte, DecodedEvent out[2]) {
    // A key completed by a byte that came while a paste was open is pasted.
    bool pasting = decoder.InPaste;
    int count = DecodeOneByte(decoder, byte, out);
    for (int i = 0; i < count; ++i) out[i].Pasted = pasting && out[i].Type == DecodedEvent::Key;
    return count;
}

void ForgetLateTail(KeyDecoder& decoder) { decoder.LateTailAwaited = false; }

int DecoderWaitMs(const KeyDecoder& decoder, int escWaitMs) {
    if (decoder.InPaste) return PasteStallMs;
    if (MayBeAnswer(decoder)) return AnswerStallMs;
    return decoder.PendingLength > 0 || decoder.Character.Left > 0 ? escWaitMs : -1;
}

int DecodeTimeout(KeyDecoder& decoder, DecodedEvent out[2]) {
    int count = 0;
    bool loneEsc = decoder.PendingLength == 1 && !decoder.InPaste;
    if (decoder.PendingLength > 0 && !decoder.InPaste && !decoder.DroppingTail) Put(out, count, KeyAtTimeout(decoder));
    if (loneEsc) decoder.LateTailAwaited = true;
    decoder.DroppingTail = false;
    if (decoder.InPaste) Put(out, count, PasteEndEvent());
    decoder.PendingLength = 0;
    decoder.Character = Utf8Reader{};
    decoder.InPaste = false;
    return count;
}
