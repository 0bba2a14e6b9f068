// The one UTF-8 rule, in its two forms: every well-formed character read,
// every ill-formed sequence refused, and the byte-by-byte form agreeing with
// the whole-text form on each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8.h"

namespace {

// What the byte-by-byte form makes of a text: the characters, and -1 for
// each refusal (a byte that cut a character short is read afresh).
std::vector<long> ByBytes(const std::string& text) {
    std::vector<long> out;
    Utf8Reader reader;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = 0;
        switch (ReadUtf8Byte(reader, static_cast<std::uint8_t>(text[i]), code)) {
        case Utf8Step::More: break;
        case Utf8Step::Character: out.push_back(static_cast<long>(code)); break;
        case Utf8Step::Broken: out.push_back(-1); break;
        case Utf8Step::BrokenBefore:
            out.push_back(-1);
            --i;
            break;
        }
    }
    if (reader.Left > 0) out.push_back(-1);  // cut short by the end
    return out;
}

// The same through the whole-text form: each refusal passes over one byte.
std::vector<long> ByCharacters(const std::string& text) {
    std::vector<long> out;
    for (std::size_t i = 0; i < text.size();) {
        Utf8Character c = ReadUtf8Character(text, i);
        out.push_back(c.Length == 0 ? -1 : static_cast<long>(c.Code));
        i += c.Length == 0 ? 1 : c.Length;
    }
    return out;
}

struct Case {
    const char* Name;
    std::string Bytes;
    long Code;  // -1: refused
};

const Case Cases[] = {
    {"ASCII", "A", 'A'},
    {"the smallest of two bytes", "\xc2\x80", 0x80},
    {"e acute", "\xc3\xa9", 0xE9},
    {"the largest of two bytes", "\xdf\xbf", 0x7FF},
    {"the smallest of three bytes", "\xe0\xa0\x80", 0x800},
    {"the last before the surrogates", "\xed\x9f\xbf", 0xD7FF},
    {"the first after the surrogates", "\xee\x80\x80", 0xE000},
    {"a box corner", "\xe2\x95\x94", 0x2554},
    {"the smallest of four bytes", "\xf0\x90\x80\x80", 0x10000},
    {"the last code point", "\xf4\x8f\xbf\xbf", 0x10FFFF},
    {"overlong NUL in two", "\xc0\x80", -1},
    {"overlong DEL in two", "\xc1\xbf", -1},
    {"overlong in three", "\xe0\x9f\xbf", -1},
    {"overlong in four", "\xf0\x8f\xbf\xbf", -1},
    {"a high surrogate", "\xed\xa0\x80", -1},
    {"a low surrogate", "\xed\xbf\xbf", -1},
    {"past U+10FFFF", "\xf4\x90\x80\x80", -1},
    {"a lead UTF-8 never uses", "\xf5\x80\x80\x80", -1},
    {"FF", "\xff", -1},
    {"a continuation alone", "\x80", -1},
    {"cut short", "\xe2\x95", -1},
};

TEST(Utf8, EachFormIsReadOrRefusedByTheOneRule) {
    for (const Case& c : Cases) {
        Utf8Character whole = ReadUtf8Character(c.Bytes, 0);
        if (c.Code < 0) {
            EXPECT_EQ(whole.Length, 0u) << c.Name;
            EXPECT_EQ(ByBytes(c.Bytes).front(), -1) << c.Name;
        } else {
            EXPECT_EQ(whole.Length, c.Bytes.size()) << c.Name;
            EXPECT_EQ(static_cast<long>(whole.Code), c.Code) << c.Name;
            EXPECT_EQ(ByBytes(c.Bytes), std::vector<long>{c.Code}) << c.Name;
        }
    }
}

// A character is refused, never what follows it: the byte that cut it
// short starts afresh in both forms.
TEST(Utf8, TheByteThatCutsACharacterShortIsReadAfresh) {
    EXPECT_EQ(ByBytes("\xc3z"), (std::vector<long>{-1, 'z'}));
    EXPECT_EQ(ByBytes("\xe2\x95\xc3\xa9"), (std::vector<long>{-1, 0xE9}));
    EXPECT_EQ(ByCharacters("\xe2\x95\xc3\xa9"), (std::vector<long>{-1, -1, 0xE9}));
    EXPECT_EQ(ByCharacters("a\xed\xa0\x80" "b"), (std::vector<long>{'a', -1, -1, -1, 'b'}));
    EXPECT_EQ(ByBytes("a\xed\xa0\x80" "b"), (std::vector<long>{'a', -1, -1, -1, 'b'}));
}

}  // namespace
