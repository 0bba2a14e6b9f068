// The way from the terminal's bytes to the stand-in PC: decoded into key
// pairs, pastes and mouse reports, applied to the keyboard buffer and the mouse
// driver in the order they were sent. Shared by the terminal and by the
// headless stand-in that tests use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "terminal/keydecode.h"
#include "text/cp437.h"

// Whether decoded keys and pastes reach the keyboard buffer: while the
// screen cannot be seen none is taken, since it would act blind.
enum class KeptKeys { All, None };

// What the terminal said of its own state, whenever its answers came; they
// are never keys.
struct TerminalAnswers {
    bool AttributesCame = false;  // the primary device attributes: every earlier answer is in
    int CursorStyle = -1;         // DECSCUSR's parameter; -1: not told
    int DirectColour = -1;        // the direct-colour probe came back: 1 yes, 0 no, -1 not told
    static constexpr std::size_t MostModes = 16;
    struct ModeAnswer {
        int Mode = 0;
        int State = 0;  // DECRPM's: 1 set, 2 reset, 3 always set, 4 always reset
    } Modes[MostModes];
    std::size_t ModeCount = 0;
    int PositionRow = 0, PositionColumn = 0;  // the cursor's asked position; 0: not told
    std::uint64_t Changes = 0;  // counts every answer that came
};
const TerminalAnswers& AnswersHeard();
// The terminal has been asked (or, with false, is no longer waited on): an
// answer cut short between reads is then waited on longer than a key.
void AwaitAnswers(bool awaited);
// The cursor's position has been asked (or, with false, is no longer
// waited on): until it comes, its answer is taken as such, not as a key.
void AwaitPosition(bool awaited);

// Forgets any unfinished sequence, held event and pointer position; typed
// characters are read in the given character set from now on.
void ResetDelivery(Charset typedIn = Charset::Utf8);

// Decodes bytes and applies what they complete.
void DeliverBytes(const std::uint8_t* bytes, std::size_t size, KeptKeys kept);

// Applies the events held behind a key that has since been read. True when
// at least one was applied.
bool ReleaseHeldEvents(KeptKeys kept);

// How long to wait for more bytes before SettleDecoder (-1: nothing waits),
// an Esc waiting escWaitMs for the rest of its sequence.
int DecoderWaitLength(int escWaitMs = EscWaitMs);
// The wait is over: a lone Esc becomes the Esc key, an open paste ends.
void SettleDecoder(KeptKeys kept);
// The next bytes come later than the late-tail window after the last
// (LateTailWindowMs): they are no late tail of the key an Esc began.
void ForgetLateKeyTail();
