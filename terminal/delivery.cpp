// Decoded input into the stand-in PC's keyboard buffer and mouse driver.
#include "terminal/delivery.h"

#include <deque>
#include <string>
#include <utility>

#include "terminal/keydecode.h"
#include "pc/pc.h"

namespace {

KeyDecoder Decoder;

bool PointerKnown = false;
int PointerColumn = 0, PointerRow = 0;

// Events are applied in the order they were sent: a mouse event that came
// after a key still waiting in the keyboard buffer is held until that key has
// been read, as it would have happened after it.
constexpr std::size_t MaxHeldEvents = 4096;
std::deque<DecodedEvent> HeldEvents;

// The characters of a bracketed paste, gathered until its end, when they go
// into the keyboard buffer as one paste. Enough for any field or line
// whatever the paste's refused characters; the rest is dropped.
constexpr std::size_t MostPastedCharacters = std::size_t{4} << 20;
std::string OpenPaste;

TerminalAnswers Answers;

void NoteAnswer(const DecodedEvent& event) {
    ++Answers.Changes;
    switch (event.Answer) {
    case DecodedEvent::DeviceAttributes: Answers.AttributesCame = true; break;
    case DecodedEvent::CursorStyle: Answers.CursorStyle = event.Value; break;
    case DecodedEvent::CursorPosition:
        Answers.PositionRow = event.Mode;
        Answers.PositionColumn = event.Value;
        break;
    case DecodedEvent::DirectColour: Answers.DirectColour = event.Value; break;
    case DecodedEvent::ModeState:
        for (std::size_t i = 0; i < Answers.ModeCount; ++i)
            if (Answers.Modes[i].Mode == event.Mode) {
                Answers.Modes[i].State = event.Value;
                return;
            }
        if (Answers.ModeCount < TerminalAnswers::MostModes) Answers.Modes[Answers.ModeCount++] = {event.Mode, event.Value};
        break;
    }
}

void DeliverMouse(const DecodedEvent& event) {
    if (PointerKnown) MouseMovedBy(event.Column - PointerColumn, event.Row - PointerRow);
    PointerKnown = true;
    PointerColumn = event.Column;
    PointerRow = event.Row;
    if (event.Motion || event.Wheel) return;
    if (event.Button == 0) MouseButton(0, event.Pressed);
    else if (event.Button == 2) MouseButton(1, event.Pressed);
    else if (event.Button == 3 && !event.Pressed) {
        // A legacy report of "a button was released" names no button.
        MouseButton(0, false);
        MouseButton(1, false);
    }
}

// A character the code page lacks is dropped from a paste.
void GatherPasted(const DecodedEvent& event) {
    if (!event.Lacking && OpenPaste.size() < MostPastedCharacters) OpenPaste += static_cast<char>(event.Char);
}

// Typed on its own, a character the code page lacks is text of which
// nothing can be kept: an empty paste, which a field refuses with its tone.
void DeliverKey(const DecodedEvent& event) {
    if (event.Lacking) PushPaste(std::string());
    else PushKeyPair(KeyPair{event.Char, event.Scan});
}

void EndPaste(KeptKeys kept) {
    if (!OpenPaste.empty() && kept == KeptKeys::All) PushPaste(std::move(OpenPaste));
    OpenPaste.clear();
}

void Apply(const DecodedEvent& event, KeptKeys kept) {
    switch (event.Type) {
    case DecodedEvent::Key:
        if (event.Pasted) GatherPasted(event);
        else if (kept == KeptKeys::All) DeliverKey(event);
        break;
    case DecodedEvent::PasteEnd: EndPaste(kept); break;
    case DecodedEvent::Mouse: DeliverMouse(event); break;
    case DecodedEvent::Reply: NoteAnswer(event); break;
    case DecodedEvent::None: break;
    }
}

bool MustWait(const DecodedEvent& event) { return event.Type == DecodedEvent::Mouse && !KeyBufferEmpty(); }

void Deliver(const DecodedEvent* events, int count, KeptKeys kept) {
    for (int i = 0; i < count; ++i) {
        ReleaseHeldEvents(kept);
        if (HeldEvents.empty() && !MustWait(events[i])) Apply(events[i], kept);
        else if (HeldEvents.size() < MaxHeldEvents) HeldEvents.push_back(events[i]);
    }
}

}  // namespace

void ResetDelivery(Charset typedIn) {
    Decoder.Characters = typedIn;
    ResetDecoder(Decoder);
    HeldEvents.clear();
    OpenPaste.clear();
    Answers = TerminalAnswers{};
    PointerKnown = false;
}

const TerminalAnswers& AnswersHeard() { return Answers; }

void AwaitAnswers(bool awaited) { Decoder.AnswersAwaited = awaited; }

void AwaitPosition(bool awaited) { Decoder.PositionAwaited = awaited; }

void DeliverBytes(const std::uint8_t* bytes, std::size_t size, KeptKeys kept) {
    DecodedEvent events[2];
    for (std::size_t i = 0; i < size; ++i) Deliver(events, DecodeByte(Decoder, bytes[i], events), kept);
}

bool ReleaseHeldEvents(KeptKeys kept) {
    bool released = false;
    while (!HeldEvents.empty() && !MustWait(HeldEvents.front())) {
        Apply(HeldEvents.front(), kept);
        HeldEvents.pop_front();
        released = true;
    }
    return released;
}

int DecoderWaitLength(int escWaitMs) { return DecoderWaitMs(Decoder, escWaitMs); }

void ForgetLateKeyTail() { ForgetLateTail(Decoder); }

void SettleDecoder(KeptKeys kept) {
    DecodedEvent events[2];
    Deliver(events, DecodeTimeout(Decoder, events), kept);
}
