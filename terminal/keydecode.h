// Decodes the bytes a terminal sends into what a PC keyboard and mouse would
// have given: key pairs (a character, or 0 and a BIOS scan code), mouse
// reports, and pasted text as characters without any control byte. A pure state machine: it
// reads no file and keeps no clock; its caller says when the Esc wait is over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/cp437.h"
#include "text/utf8.h"

struct DecodedEvent {
    // PasteEnd: the end of a bracketed paste, whose characters came before it
    // as keys marked Pasted. Reply: the terminal's answer to a question about
    // its own state, never a key.
    enum Kind : std::uint8_t { None, Key, Mouse, PasteEnd, Reply } Type = None;
    // Key: the PC pair.
    std::uint8_t Char = 0;
    std::uint8_t Scan = 0;
    // Mouse: an SGR report. Column and Row from 1 as the terminal counts them.
    int Column = 0, Row = 0;
    int Button = 0;        // 0 left, 1 middle, 2 right, 3 none (motion only)
    bool Pressed = false;  // a press (true) or a release (false); motion reports false
    bool Motion = false;   // a movement report
    bool Wheel = false;    // a wheel report, which a PC mouse does not have
    bool Pasted = false;   // a key that came inside a bracketed paste
    bool Lacking = false;  // a typed character that the code page lacks: no pair, only a refusal
    // Reply: which answer; for a mode, its number and state as DECRPM gives
    // it (0 unknown, 1 set, 2 reset, 3 always set, 4 always reset); for the
    // cursor, its DECSCUSR style; for the colours (DirectColour), 1 when
    // the direct-colour probe came back as itself, else 0; for the cursor's
    // position, the row in Mode and the column in Value.
    enum ReplyKind : std::uint8_t {
        ModeState, CursorStyle, DeviceAttributes, DirectColour, CursorPosition
    } Answer = ModeState;
    int Mode = 0;
    int Value = 0;
};

// The foreground that the start-up questions set and ask back (DECRQSS for
// SGR): a terminal that keeps 24-bit colour gives it back as these values.
struct ProbeColour {
    int Red, Green, Blue;
};
constexpr ProbeColour DirectColourProbe{1, 2, 3};

struct KeyDecoder {
    // Bytes of an unfinished sequence; one that grows too long is dropped.
    std::uint8_t Pending[64] = {};
    std::size_t PendingLength = 0;
    bool InPaste = false;      // between the bracketed-paste markers
    Utf8Reader Character;      // a UTF-8 character begun
    // What the terminal types characters in: UTF-8, or one byte each.
    Charset Characters = Charset::Utf8;
    // The terminal was asked of its state and has not said all yet (its
    // device attributes come last): an answer cut between two reads after
    // its Esc [ or Esc P is waited on longer than a key's sequence.
    bool AnswersAwaited = false;
    // The cursor's position was asked (CSI 6 n) and has not come: until it
    // does, CSI row ; column R is that answer, not a key.
    bool PositionAwaited = false;
    // The wait ran out on an Esc alone, which went as the Esc key: a key's
    // tail that comes next, late (a CSI or SS3 sequence without its Esc),
    // is dropped whole rather than typed as text. The caller clears it
    // (ForgetLateTail) when the next byte comes long after.
    bool LateTailAwaited = false;
    bool DroppingTail = false;  // the pending bytes are such a tail
};

constexpr int EscWaitMs = 30;  // a lone Esc is told from an Alt prefix after this

// Back to the start; the character set stays.
void ResetDecoder(KeyDecoder& decoder);

// Feeds one byte. Returns how many events it completed (0, 1 or 2) into out.
int DecodeByte(KeyDecoder& decoder, std::uint8_t byte, DecodedEvent out[2]);

// A paste whose end marker never comes (a stray start marker) ends after
// this long without a byte, so that the keys after it are keys again.
constexpr int PasteStallMs = 250;

// How long Esc [ or Esc P is waited on while answers are awaited.
constexpr int AnswerStallMs = 500;

// How long the caller waits for more bytes before calling DecodeTimeout:
// escWaitMs (the line's, EscWaitMs on a local terminal) while an Esc or a
// sequence is unfinished (AnswerStallMs for what may be an answer's start),
// PasteStallMs inside a paste, -1 when nothing waits.
int DecoderWaitMs(const KeyDecoder& decoder, int escWaitMs = EscWaitMs);

// The wait is over: a lone Esc becomes the Esc key, anything else unfinished
// is dropped, an open paste ends (PasteEnd). Returns the events completed into out.
int DecodeTimeout(KeyDecoder& decoder, DecodedEvent out[2]);

// How long after an Esc taken alone its late tail is looked for, on a line
// whose Esc wait is escWaitMs: twice the wait on a line that waits longer
// than a local terminal (a network's); none on a local terminal, whose
// sequences never come late, so that Esc and then "OK" typed is Esc, O, K.
constexpr int LateTailWindowMs(int escWaitMs) { return escWaitMs > EscWaitMs ? 2 * escWaitMs : 0; }
// The next byte came later than the late-tail window after the last one.
void ForgetLateTail(KeyDecoder& decoder);
