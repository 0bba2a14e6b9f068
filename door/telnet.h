// The telnet protocol as a door on a bare socket speaks it: the caller's
// bytes unframed into what was typed (negotiations and subnegotiations never
// typed keys, IAC IAC one FFh, CR NUL and CR LF one CR), the window size
// taken from NAWS, the answers to the caller's negotiations and to Are You
// There, and the door's own output framed. A pure table-driven state machine: no file, no clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Telnet {
constexpr std::uint8_t Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, AreYouThere = 246,
                       Se = 240;
constexpr std::uint8_t Binary = 0, Echo = 1, SuppressGoAhead = 3, WindowSize = 31;
}  // namespace Telnet

// Where the decoder stands between two bytes.
enum class TelnetState : std::uint8_t { Data, AfterCr, Command, Option, Sub, SubIac };

// How far an option is agreed, on one side of the connection.
enum class OptionState : std::uint8_t { Off, Asked, On };

struct TelnetDecoder {
    TelnetState State = TelnetState::Data;
    std::uint8_t Verb = 0;  // WILL, WONT, DO or DONT, while its option is awaited
    // The subnegotiation being read: its option and the first bytes after it.
    static constexpr std::size_t SubRoom = 8;
    std::uint8_t Sub[SubRoom] = {};
    std::size_t SubLength = 0;
    bool SubOverflowed = false;
    // Each option on the door's side (WILL) and on the caller's (DO).
    OptionState Ours[256] = {};
    OptionState Theirs[256] = {};
    // The size the caller's client last told (0: never told).
    int Columns = 0, Rows = 0;
    bool SizeChanged = false;  // set when a NAWS came; the caller clears it
    // Set when the answer to Are You There went into the replies, over
    // whatever the caller's screen showed; the caller clears it.
    bool AnsweredAreYouThere = false;
};

// What a caller who asks whether the door is there sees: a line of its own.
constexpr std::string_view AreYouThereAnswer = "\r\n[Yes]\r\n";

// The door's opening: it will echo and suppress go-ahead (so that the
// caller's client neither echoes nor buffers lines), sends eight-bit bytes,
// and asks for the window size. The decoder notes what it asked.
std::string OpenTelnet(TelnetDecoder& decoder);

// Unframes size bytes into typed (which has room for size bytes) and returns
// how many were typed; answers to the caller's negotiations are appended to
// replies, to be sent to the caller as they are.
std::size_t UnframeTelnet(TelnetDecoder& decoder, const std::uint8_t* bytes, std::size_t size, std::uint8_t* typed,
                          std::string& replies);

// The door's output as it goes on the wire: every FFh doubled, and, unless
// the door's side sends binary, a CR not followed by LF sent as CR NUL, as
// the protocol has a bare CR.
std::string FrameForTelnet(std::string_view output, bool binary);
