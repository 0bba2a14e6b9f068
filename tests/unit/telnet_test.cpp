// The door's telnet decoder: what a caller's bytes leave typed, the
// answers to the caller's negotiations, NAWS, and the framing of output;
// every case fed whole and byte by byte, so that a sequence cut anywhere
// comes out the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/telnet.h"

namespace {

const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe", SB = "\xfa", SE = "\xf0";
// Plain ECHO is a macro of termios.h and would be replaced wherever that header comes in. Option 0
// has no constant here: its byte is built as std::string(1, '\0'), since a literal holding just
// NUL gives an empty string.
const std::string ECHO_ = "\x01", SGA = "\x03", NAWS = "\x1f", TTYPE = "\x18", LINEMODE = "\x22";

struct Outcome {
    std::string Typed, Replies;
};

// The decoder comes by reference and keeps its place between calls, which the byte-by-byte run
// relies on.
Outcome Feed(TelnetDecoder& decoder, const std::string& bytes) {
    Outcome out;
    // One slot per byte fed is enough, as unframing does not lengthen the typed text. The count
    // returned keeps the unfilled slots out of Typed: "a\r\0b" fills 3 of 4.
    std::vector<std::uint8_t> typed(bytes.size());
    std::size_t n = UnframeTelnet(decoder, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                  typed.data(), out.Replies);
    out.Typed.assign(typed.begin(), typed.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

// The decoder after the door's opening, as the door runs it.
TelnetDecoder Opened() {
    TelnetDecoder decoder;
    // The opening's bytes are dropped, but the decoder now knows what it offered, so a caller's DO
    // ECHO counts as an answer and draws no reply.
    OpenTelnet(decoder);
    return decoder;
}

struct Case {
    const char* Name;
    std::string In, Typed, Replies;
};
// GoogleTest finds this overload by its name and prints the case's name instead of raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

class TelnetUnframing : public ::testing::TestWithParam<Case> {};

TEST_P(TelnetUnframing, LeavesWhatWasTyped) {
    const Case& c = GetParam();
    TelnetDecoder whole = Opened();
    Outcome all = Feed(whole, c.In);
    EXPECT_EQ(all.Typed, c.Typed);
    EXPECT_EQ(all.Replies, c.Replies);
    // A second decoder, since the first carries whatever state the whole feed left in it.
    TelnetDecoder bytewise = Opened();
    Outcome pieces;
    for (char byte : c.In) {
        Outcome one = Feed(bytewise, std::string(1, byte));
        pieces.Typed += one.Typed;
        pieces.Replies += one.Replies;
    }
    EXPECT_EQ(pieces.Typed, c.Typed);
    EXPECT_EQ(pieces.Replies, c.Replies);
}

// A hex escape swallows the hex digits after it, so "a\xff" and "b" are separate literals. In the
// agreed echo case DO ECHO is silent as an answer; the DONT ECHO after it changes the agreed state
// and gets WONT ECHO.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetUnframing,
    ::testing::Values(
        Case{"PlainText", "hello", "hello", ""},
        Case{"CrNulIsOneCr", std::string("a\r\0b", 4), "a\rb", ""},
        Case{"CrLfIsOneCr", "a\r\nb", "a\rb", ""},
        Case{"LoneCr", "a\rb", "a\rb", ""},
        Case{"TwoEnters", std::string("\r\0\r\n", 4), "\r\r", ""},
        Case{"LfAloneStays", "a\nb", "a\nb", ""},
        Case{"NulAloneIsNothing", std::string("a\0b", 3), "ab", ""},
        Case{"IacIacIsFf", "a" + IAC + IAC + "b", "a\xff" "b", ""},
        Case{"CommandsAreNotKeys", "a" + IAC + "\xf1" + IAC + "\xf9" + "b", "ab", ""},
        Case{"AnswersToTheOpeningGetNoReply", "x" + IAC + DO + ECHO_ + IAC + DO + SGA + IAC + WILL + NAWS + "y", "xy", ""},
        Case{"UnknownOptionsRefused", IAC + WILL + TTYPE + IAC + DO + LINEMODE, "",
             IAC + DONT + TTYPE + IAC + WONT + LINEMODE},
        Case{"RefusalOfTheOpeningIsAnAnswer", IAC + DONT + ECHO_ + IAC + WONT + NAWS, "", ""},
        Case{"DisablingAgreedEchoIsAcknowledged", IAC + DO + ECHO_ + IAC + DONT + ECHO_, "", IAC + WONT + ECHO_},
        Case{"SubnegotiationIsNotTyped", "a" + IAC + SB + TTYPE + "\x00xterm" + IAC + SE + "b", "ab", ""},
        Case{"IacInsideSubnegotiation", "a" + IAC + SB + NAWS + "\x00\xff\xff\x00\x19" + IAC + SE + "b", "ab", ""},
        Case{"CrThenIac", "\r" + IAC + IAC, "\r\xff", ""},
        Case{"AreYouThereIsAnsweredWithALine", "a" + IAC + "\xf6" + "b", "ab", "\r\n[Yes]\r\n"},
        Case{"AreYouThereByteAloneIsTyped", "a\xf6" "b", "a\xf6" "b", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TelnetTest, OpeningAsksEchoGoAheadBinaryAndTheSize) {
    TelnetDecoder decoder;
    EXPECT_EQ(OpenTelnet(decoder), IAC + WILL + ECHO_ + IAC + WILL + SGA + IAC + WILL + std::string(1, '\0') + IAC +
                                       DO + std::string(1, '\0') + IAC + DO + NAWS);
}

TEST(TelnetTest, WindowSizeIsTaken) {
    TelnetDecoder decoder = Opened();
    // Each size is two bytes, high one first: 00 84 is 132 columns, 00 2b is 43 rows. The NULs
    // make the explicit length 4 necessary.
    Feed(decoder, IAC + WILL + NAWS + IAC + SB + NAWS + std::string("\x00\x84\x00\x2b", 4) + IAC + SE);
    EXPECT_TRUE(decoder.SizeChanged);
    EXPECT_EQ(decoder.Columns, 132);
    EXPECT_EQ(decoder.Rows, 43);
    // 255 columns come doubled.
    decoder.SizeChanged = false;
    // The five bytes shrink to four, 00 ff 00 19, before they are read as 255 by 25. The flag was
    // lowered by hand, so finding it raised proves this report was taken.
    Feed(decoder, IAC + SB + NAWS + std::string("\x00\xff\xff\x00\x19", 5) + IAC + SE);
    EXPECT_TRUE(decoder.SizeChanged);
    EXPECT_EQ(decoder.Columns, 255);
    EXPECT_EQ(decoder.Rows, 25);
}

TEST(TelnetTest, WindowSizeThatCannotBeIsIgnored) {
    // One payload is a byte short, one has zero columns, and one is too long although it starts as
    // a good 80 by 25.
    for (const std::string& sub : {std::string("\x00\x50\x00", 3), std::string("\x00\x00\x00\x19", 4),
                                   std::string("\x00\x50\x00\x19\x00\x00\x00\x00\x00", 9)}) {
        TelnetDecoder decoder = Opened();
        // The "k" after SE shows that a refused size still ends its subnegotiation and typing goes
        // on.
        Outcome out = Feed(decoder, IAC + SB + NAWS + sub + IAC + SE + "k");
        EXPECT_FALSE(decoder.SizeChanged) << sub.size() << " bytes";
        EXPECT_EQ(out.Typed, "k");
    }
}

TEST(TelnetTest, AnsweringAreYouThereIsNoted) {
    TelnetDecoder decoder = Opened();
    Feed(decoder, "x");
    EXPECT_FALSE(decoder.AnsweredAreYouThere);
    Feed(decoder, IAC + "\xf6");
    EXPECT_TRUE(decoder.AnsweredAreYouThere);
}

// Every FFh doubled; a bare CR is CR NUL unless the door sends binary, and
// CR LF stays itself either way.
TEST(TelnetTest, OutputFraming) {
    struct Case {
        std::string Output;
        bool Binary;
        std::string Framed;
    };
    // In the last case the first CR is followed by another CR and gets a NUL, the second stands
    // before LF and stays, FFh doubles, and the CR at the end gets a NUL: 5 bytes become 8.
    for (const Case& c : {Case{"a\xff" "b\xff\xff", true, "a\xff\xff" "b\xff\xff\xff\xff"},
                          Case{"\x1b[0m plain", false, "\x1b[0m plain"},
                          Case{"\r\x1b[K", false, std::string("\r\0\x1b[K", 5)},
                          Case{"\r\x1b[K", true, "\r\x1b[K"},
                          Case{"a\r\nb\r", false, std::string("a\r\nb\r\0", 6)},
                          Case{"\r\r\n\xff\r", false, std::string("\r\0\r\n\xff\xff\r\0", 8)}})
        EXPECT_EQ(FrameForTelnet(c.Output, c.Binary), c.Framed) << c.Output << (c.Binary ? " binary" : "");
}

}  // namespace
