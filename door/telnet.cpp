// The telnet framing of a door's socket. Each byte is looked up by the
// decoder's state and the byte's class; the table says what it does and
// where the decoder goes.
#include "door/telnet.h"

namespace {

enum class ByteClass : std::uint8_t { Other, Iac, Cr, Nul, Lf, Verb, Sb, Se, Ayt, Count };

ByteClass ClassOf(std::uint8_t byte) {
    switch (byte) {
    case Telnet::Iac: return ByteClass::Iac;
    case '\r': return ByteClass::Cr;
    case 0: return ByteClass::Nul;
    case '\n': return ByteClass::Lf;
    case Telnet::Will: case Telnet::Wont: case Telnet::Do: case Telnet::Dont: return ByteClass::Verb;
    case Telnet::Sb: return ByteClass::Sb;
    case Telnet::Se: return ByteClass::Se;
    case Telnet::AreYouThere: return ByteClass::Ayt;
    default: return ByteClass::Other;
    }
}

enum class Action : std::uint8_t { None, Type, KeepVerb, Negotiate, SubStart, SubByte, SubEnd, Answer };

struct Step {
    Action Do;
    TelnetState Next;
};

using S = TelnetState;
using A = Action;
constexpr std::size_t StateCount = 6;
constexpr std::size_t ClassCount = static_cast<std::size_t>(ByteClass::Count);

// Rows: the states in TelnetState's order. Columns: Other, IAC, CR, NUL,
// LF, a verb, SB, SE, AYT. A NUL alone is the protocol's no-operation, and
// the NUL or LF after a CR is the CR's own tail; IAC IAC is a typed FFh.
// Outside a command, the bytes of SE and AYT are characters like others.
constexpr Step Table[StateCount][ClassCount] = {
    // Data
    {{A::Type, S::Data}, {A::None, S::Command}, {A::Type, S::AfterCr}, {A::None, S::Data},
     {A::Type, S::Data}, {A::Type, S::Data}, {A::Type, S::Data}, {A::Type, S::Data}, {A::Type, S::Data}},
    // AfterCr
    {{A::Type, S::Data}, {A::None, S::Command}, {A::Type, S::AfterCr}, {A::None, S::Data},
     {A::None, S::Data}, {A::Type, S::Data}, {A::Type, S::Data}, {A::Type, S::Data}, {A::Type, S::Data}},
    // Command: the byte after an IAC
    {{A::None, S::Data}, {A::Type, S::Data}, {A::None, S::Data}, {A::None, S::Data},
     {A::None, S::Data}, {A::KeepVerb, S::Option}, {A::SubStart, S::Sub}, {A::None, S::Data},
     {A::Answer, S::Data}},
    // Option: the byte after a verb
    {{A::Negotiate, S::Data}, {A::Negotiate, S::Data}, {A::Negotiate, S::Data}, {A::Negotiate, S::Data},
     {A::Negotiate, S::Data}, {A::Negotiate, S::Data}, {A::Negotiate, S::Data}, {A::Negotiate, S::Data},
     {A::Negotiate, S::Data}},
    // Sub: inside a subnegotiation
    {{A::SubByte, S::Sub}, {A::None, S::SubIac}, {A::SubByte, S::Sub}, {A::SubByte, S::Sub},
     {A::SubByte, S::Sub}, {A::SubByte, S::Sub}, {A::SubByte, S::Sub}, {A::SubByte, S::Sub},
     {A::SubByte, S::Sub}},
    // SubIac: an IAC inside a subnegotiation; anything but SE or IAC ends it too
    {{A::SubEnd, S::Data}, {A::SubByte, S::Sub}, {A::SubEnd, S::Data}, {A::SubEnd, S::Data},
     {A::SubEnd, S::Data}, {A::SubEnd, S::Data}, {A::SubEnd, S::Data}, {A::SubEnd, S::Data},
     {A::SubEnd, S::Data}},
};

// The options the door takes on its own side and asks of the caller's.
bool OursSupported(std::uint8_t option) {
    return option == Telnet::Echo || option == Telnet::SuppressGoAhead || option == Telnet::Binary;
}
bool TheirsSupported(std::uint8_t option) {
    return option == Telnet::WindowSize || option == Telnet::SuppressGoAhead || option == Telnet::Binary;
}

void Say(std::string& replies, std::uint8_t verb, std::uint8_t option) {
    replies += static_cast<char>(Telnet::Iac);
    replies += static_cast<char>(verb);
    replies += static_cast<char>(option);
}

// One side's answer to a request to enable or disable an option: an agreed
// state is never answered again, and an answer to the door's own question
// gets no answer back, so that two ends never loop.
void Agree(OptionState& state, bool enable, bool supported, std::uint8_t yes, std::uint8_t no, std::uint8_t option,
           std::string& replies) {
    if (enable) {
        if (!supported) {
            Say(replies, no, option);
        } else {
            if (state == OptionState::Off) Say(replies, yes, option);
            state = OptionState::On;
        }
        return;
    }
    if (state == OptionState::On) Say(replies, no, option);
    state = OptionState::Off;
}

void Negotiate(TelnetDecoder& decoder, std::uint8_t option, std::string& replies) {
    switch (decoder.Verb) {
    case Telnet::Do:
    case Telnet::Dont:
        Agree(decoder.Ours[option], decoder.Verb == Telnet::Do, OursSupported(option), Telnet::Will, Telnet::Wont,
              option, replies);
        break;
    default:
        Agree(decoder.Theirs[option], decoder.Verb == Telnet::Will, TheirsSupported(option), Telnet::Do,
              Telnet::Dont, option, replies);
        break;
    }
}

// NAWS: the option and four bytes, the width and the height, high byte first.
constexpr std::size_t WindowSizeLength = 5;

void EndSub(TelnetDecoder& decoder) {
    if (decoder.SubOverflowed || decoder.SubLength != WindowSizeLength || decoder.Sub[0] != Telnet::WindowSize) return;
    int columns = decoder.Sub[1] << 8 | decoder.Sub[2];
    int rows = decoder.Sub[3] << 8 | decoder.Sub[4];
    if (columns == 0 || rows == 0) return;  // "unknown", as a client may say
    decoder.Columns = columns;
    decoder.Rows = rows;
    decoder.SizeChanged = true;
}

void KeepSubByte(TelnetDecoder& decoder, std::uint8_t byte) {
    if (decoder.SubLength < TelnetDecoder::SubRoom) decoder.Sub[decoder.SubLength++] = byte;
    else decoder.SubOverflowed = true;
}

}  // namespace

std::string OpenTelnet(TelnetDecoder& decoder) {
    std::string opening;
    for (std::uint8_t option : {Telnet::Echo, Telnet::SuppressGoAhead, Telnet::Binary}) {
        Say(opening, Telnet::Will, option);
        decoder.Ours[option] = OptionState::Asked;
    }
    for (std::uint8_t option : {Telnet::Binary, Telnet::WindowSize}) {
        Say(opening, Telnet::Do, option);
        decoder.Theirs[option] = OptionState::Asked;
    }
    return opening;
}

std::size_t UnframeTelnet(TelnetDecoder& decoder, const std::uint8_t* bytes, std::size_t size, std::uint8_t* typed,
                          std::string& replies) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t byte = bytes[i];
        const Step& step =
            Table[static_cast<std::size_t>(decoder.State)][static_cast<std::size_t>(ClassOf(byte))];
        switch (step.Do) {
        case Action::None: break;
        case Action::Type: typed[count++] = byte; break;
        case Action::KeepVerb: decoder.Verb = byte; break;
        case Action::Negotiate: Negotiate(decoder, byte, replies); break;
        case Action::SubStart:
            decoder.SubLength = 0;
            decoder.SubOverflowed = false;
            break;
        case Action::SubByte: KeepSubByte(decoder, byte); break;
        case Action::SubEnd: EndSub(decoder); break;
        case Action::Answer:
            replies += AreYouThereAnswer;
            decoder.AnsweredAreYouThere = true;
            break;
        }
        decoder.State = step.Next;
    }
    return count;
}

std::string FrameForTelnet(std::string_view output, bool binary) {
    std::string framed;
    framed.reserve(output.size());
    for (std::size_t i = 0; i < output.size(); ++i) {
        char c = output[i];
        framed += c;
        if (static_cast<std::uint8_t>(c) == Telnet::Iac) framed += c;
        bool bareCr = c == '\r' && (i + 1 == output.size() || output[i + 1] != '\n');
        if (bareCr && !binary) framed += '\0';
    }
    return framed;
}
