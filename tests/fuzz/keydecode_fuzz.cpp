// Arbitrary terminal bytes into the key decoder, in the character set that
// the first byte picks (a cursor position awaited or not), with the Esc
// wait ending wherever the input says so: the decoder never outgrows its
// buffer, never reports a key, a mouse report or an answer that cannot be,
// never lets a control character through a paste, and always recovers; a
// key's tail that comes after the wait took its Esc alone is never typed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "terminal/keydecode.h"
#include "tests/support/pc_probes.h"

namespace {

// This byte value in the input ends the Esc wait instead of being fed;
// this one says the next byte comes long after (no late tail awaited).
constexpr std::uint8_t WaitEnds = 0xFF, LongAfter = 0xFE;

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckEvents(const DecodedEvent* events, int count) {
    Require(count >= 0 && count <= 2);
    for (int i = 0; i < count; ++i) {
        const DecodedEvent& e = events[i];
        if (e.Type == DecodedEvent::Key && e.Lacking) {
            Require(e.Char == 0 && e.Scan == 0);  // a character the code page lacks: no pair at all
        } else if (e.Type == DecodedEvent::Key) {
            Require(e.Char != 0 || e.Scan >= 1);
            Require(!e.Pasted || e.Char >= 32);  // a paste is never a command
        } else if (e.Type == DecodedEvent::PasteEnd) {
            continue;
        } else if (e.Type == DecodedEvent::Reply) {
            Require(e.Answer <= DecodedEvent::CursorPosition);
            Require(e.Mode >= 0 && e.Value >= 0);
        } else {
            Require(e.Type == DecodedEvent::Mouse);
            Require(e.Column >= 1 && e.Row >= 1);
            Require(e.Button >= 0 && e.Button <= 3);
            Require(!(e.Pressed && e.Motion));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr Charset Sets[] = {Charset::Utf8, Charset::Cp437, Charset::Latin1, Charset::Ascii};
    KeyDecoder decoder;
    decoder.Characters = Sets[data[0] % 4];
    ResetDecoder(decoder);
    Require(decoder.Characters == Sets[data[0] % 4]);
    decoder.PositionAwaited = (data[0] & 4) != 0;  // as a door asks its caller's size
    DecodedEvent events[2];
    for (std::size_t i = 1; i < size; ++i) {
        int count = 0;
        if (data[i] == WaitEnds) {
            count = DecodeTimeout(decoder, events);
            Require(!DecoderWaiting(decoder));
        } else if (data[i] == LongAfter) {
            ForgetLateTail(decoder);
        } else {
            count = DecodeByte(decoder, data[i], events);
        }
        CheckEvents(events, count);
        Require(decoder.PendingLength <= sizeof decoder.Pending);
        Require(decoder.Character.Left >= 0 && decoder.Character.Left <= 3);
    }

    // Whatever came before, once the wait is over a typed letter is itself.
    CheckEvents(events, DecodeTimeout(decoder, events));
    int count = DecodeByte(decoder, 'z', events);
    Require(count == 1 && events[0].Type == DecodedEvent::Key && events[0].Char == 'z');
    // An Esc the wait takes alone, and its tail after: the tail types nothing.
    DecodeByte(decoder, 0x1B, events);
    count = DecodeTimeout(decoder, events);
    Require(count == 1 && events[0].Char == 0x1B);
    for (std::uint8_t tail : {'[', '2', '1', '~'}) Require(DecodeByte(decoder, tail, events) == 0);
    return 0;
}
