// The glyphs in each terminal character set, and typed bytes read back.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "text/cp437.h"

namespace {

std::string Sent(std::uint8_t byte, Charset set) {
    std::string bytes;
    AppendGlyph(bytes, byte, set);
    return bytes;
}

TEST(Glyphs, EachSetGetsItsOwnBytes) {
    struct Case {
        std::uint8_t Byte;
        const char* Utf8;
        const char* Cp437;
        const char* Latin1;
        const char* Ascii;
    };
    const Case cases[] = {
        {'A', "A", "A", "A", "A"},
        {0x82, "\xC3\xA9", "\x82", "\xE9", "e"},            // é
        {0x9C, "\xC2\xA3", "\x9C", "\xA3", "L"},            // £
        {0xE1, "\xC3\x9F", "\xE1", "\xDF", "B"},            // ß
        {0xFA, "\xC2\xB7", "\xFA", "\xB7", "."},            // middle dot
        {0xE0, "\xCE\xB1", "\xE0", "a", "a"},               // α: not in Latin-1
        {0xDB, "\xE2\x96\x88", "\xDB", "#", "#"},           // full block
        {0xB0, "\xE2\x96\x91", "\xB0", ".", "."},           // the three shades
        {0xB1, "\xE2\x96\x92", "\xB1", ":", ":"},
        {0xB2, "\xE2\x96\x93", "\xB2", "%", "%"},
        {0xDC, "\xE2\x96\x84", "\xDC", "_", "_"},           // lower half
        {0xDF, "\xE2\x96\x80", "\xDF", "\"", "\""},         // upper half
        {0xC4, "\xE2\x94\x80", "\xC4", "q", "q"},           // lines: DEC letters
        {0xCD, "\xE2\x95\x90", "\xCD", "q", "q"},           // double drawn as single
        {0xC9, "\xE2\x95\x94", "\xC9", "l", "l"},
        {0xBC, "\xE2\x95\x9D", "\xBC", "j", "j"},
        {0xB3, "\xE2\x94\x82", "\xB3", "x", "x"},
        {0xC5, "\xE2\x94\xBC", "\xC5", "n", "n"},
        {0x14, "\xC2\xB6", "P", "\xB6", "P"},               // pilcrow: Latin-1 has it
        {0x1B, "\xE2\x86\x90", "<", "<", "<"},              // a picture, never the control
        {0x7F, "\xE2\x8C\x82", "^", "^", "^"},              // the house, never DEL
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sent(c.Byte, Charset::Utf8), c.Utf8) << int(c.Byte);
        EXPECT_EQ(Sent(c.Byte, Charset::Cp437), c.Cp437) << int(c.Byte);
        EXPECT_EQ(Sent(c.Byte, Charset::Latin1), c.Latin1) << int(c.Byte);
        EXPECT_EQ(Sent(c.Byte, Charset::Ascii), c.Ascii) << int(c.Byte);
    }
}

TEST(Glyphs, NoSetGetsAControlByteAndEachGetsOnlyItsOwnBytes) {
    for (int byte = 1; byte < 256; ++byte) {
        for (Charset set : {Charset::Cp437, Charset::Latin1, Charset::Ascii}) {
            std::string bytes = Sent(static_cast<std::uint8_t>(byte), set);
            ASSERT_EQ(bytes.size(), 1u) << byte;
            auto sent = static_cast<std::uint8_t>(bytes[0]);
            EXPECT_FALSE(sent < 0x20 || sent == 0x7F) << "byte " << byte << " sent as the control " << int(sent);
            if (set == Charset::Ascii) {
                EXPECT_LT(sent, 0x80) << byte;
            }
            if (set == Charset::Latin1) {
                EXPECT_FALSE(sent >= 0x80 && sent < 0xA0) << byte;
            }
            if (byte >= 0x20 && byte < 0x7F) {
                EXPECT_EQ(sent, byte) << "ASCII is itself";
            }
        }
    }
}

TEST(Glyphs, OnlyTheLinesOfSetsWithoutThemAreLineDrawing) {
    for (int byte = 0; byte < 256; ++byte) {
        bool line = byte >= 0xB3 && byte <= 0xDA;
        auto glyph = static_cast<std::uint8_t>(byte);
        EXPECT_EQ(GlyphIsLineDrawing(glyph, Charset::Ascii), line) << byte;
        EXPECT_EQ(GlyphIsLineDrawing(glyph, Charset::Latin1), line) << byte;
        EXPECT_FALSE(GlyphIsLineDrawing(glyph, Charset::Utf8)) << byte;
        EXPECT_FALSE(GlyphIsLineDrawing(glyph, Charset::Cp437)) << byte;
    }
}

// Every line of the code page (B3h to DAh) goes, without the code page, as
// the DEC special graphics letter of its shape: the arms it has, double
// lines drawn as single. The shapes are told here from the glyphs alone.
TEST(Glyphs, EveryLineIsTheDecLetterOfItsShape) {
    constexpr int Up = 1, Down = 2, Left = 4, Right = 8;
    struct Shape {
        int Arms;
        std::u32string Glyphs;  // single, double and mixed
        char Letter;
    };
    const Shape shapes[] = {
        {Left | Right, U"─═", 'q'},
        {Up | Down, U"│║", 'x'},
        {Down | Right, U"┌╔╒╓", 'l'},
        {Down | Left, U"┐╗╕╖", 'k'},
        {Up | Right, U"└╚╘╙", 'm'},
        {Up | Left, U"┘╝╛╜", 'j'},
        {Up | Down | Right, U"├╠╞╟", 't'},
        {Up | Down | Left, U"┤╣╡╢", 'u'},
        {Down | Left | Right, U"┬╦╤╥", 'w'},
        {Up | Left | Right, U"┴╩╧╨", 'v'},
        {Up | Down | Left | Right, U"┼╬╪╫", 'n'},
    };
    for (int byte = 0xB3; byte <= 0xDA; ++byte) {
        auto glyph = static_cast<std::uint8_t>(byte);
        char32_t code = Cp437ToUnicode(glyph);
        const Shape* shape = nullptr;
        for (const Shape& s : shapes)
            if (s.Glyphs.find(code) != std::u32string::npos) shape = &s;
        ASSERT_NE(shape, nullptr) << "byte " << byte << " is no line of the table";
        for (Charset set : {Charset::Ascii, Charset::Latin1})
            EXPECT_EQ(Sent(glyph, set), std::string(1, shape->Letter)) << "byte " << std::hex << byte;
    }
}

TEST(TypedBytes, ReadInTheTerminalsSet) {
    struct Case {
        std::uint8_t Byte;
        Charset Set;
        int Cp437;
    };
    const Case cases[] = {
        {'a', Charset::Latin1, 'a'},  {0xE9, Charset::Latin1, 0x82}, {0xC9, Charset::Latin1, 0x90},
        {0xA3, Charset::Latin1, 0x9C}, {0xD7, Charset::Latin1, -1},  // multiplication sign: not in the code page
        {0x85, Charset::Latin1, -1},   // a C1 control
        {0x82, Charset::Cp437, 0x82},  {0xDB, Charset::Cp437, 0xDB}, {0xE9, Charset::Ascii, -1},
        {'z', Charset::Ascii, 'z'},
    };
    for (const Case& c : cases) EXPECT_EQ(TypedByteToCp437(c.Byte, c.Set), c.Cp437) << int(c.Byte);
}

// The code page's upper half as the C library's own converter has it, byte
// for byte: a table typed by hand can be wrong in one glyph (a cent sign
// for a pound) and look right.
TEST(CodePage, TheUpperHalfIsGlibcsIbm437) {
    iconv_t converter = iconv_open("UTF-8", "IBM437");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << "no IBM437 converter here";
    for (int b = 128; b < 256; ++b) {
        char in[1] = {static_cast<char>(b)}, out[8] = {};
        char* from = in;
        char* to = out;
        std::size_t inLeft = 1, outLeft = sizeof out;
        ASSERT_NE(iconv(converter, &from, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1)) << b;
        std::string ours;
        AppendCp437AsUtf8(ours, static_cast<std::uint8_t>(b));
        EXPECT_EQ(ours, std::string(out, sizeof out - outLeft)) << "byte " << b;
    }
    iconv_close(converter);
}

}  // namespace
