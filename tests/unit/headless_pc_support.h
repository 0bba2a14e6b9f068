// What the tests of the platform, console, screen writers and key reader
// share: a headless stand-in PC started as the program starts it, the cells
// of video memory read and painted by column and row, and keys pushed as
// the keyboard gives them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "forms/tables.h"
#include "input/keys.h"
#include "pc/heap.h"
#include "terminal/keydecode.h"
#include "pc/pc.h"
#include "tests/support/headless_terminal.h"
#include "tests/support/keys.h"
#include "tests/support/pc_probes.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "support/console.h"

namespace headless {

// Every start-up routine in the program's order, on a fresh stand-in PC.
inline void StartSystem(const PcConfig& config = PcConfig{}) {
    UseHeadlessPc(config);
    SetHeapLimit(DefaultHeapLimit);
    StartSubsystems();
}

inline std::uint32_t OffsetOf(int x, int y) { return CellByteOffset(x, y); }

inline std::uint8_t CharAt(int x, int y, std::uint16_t segment = ColourSegment) {
    return PeekVideo(segment, OffsetOf(x, y));
}

inline std::uint8_t AttrAt(int x, int y, std::uint16_t segment = ColourSegment) {
    return PeekVideo(segment, OffsetOf(x, y) + 1);
}

inline std::string TextAt(int x, int y, int length, std::uint16_t segment = ColourSegment) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(CharAt(x + i, y, segment));
    return text;
}

// Whether every cell of a run has one attribute.
inline bool RunHasAttr(int x, int y, int length, std::uint8_t attribute, std::uint16_t segment = ColourSegment) {
    for (int i = 0; i < length; ++i)
        if (AttrAt(x + i, y, segment) != attribute) return false;
    return true;
}

inline void PaintCell(int x, int y, std::uint8_t ch, std::uint8_t attribute, std::uint16_t segment = ColourSegment) {
    PokeVideo(segment, OffsetOf(x, y), ch);
    PokeVideo(segment, OffsetOf(x, y) + 1, attribute);
}

// Gives every cell of the screen its own character and attribute, so that a
// cell put back in the wrong place, or not at all, can be told.
inline std::uint8_t PatternChar(int x, int y) { return static_cast<std::uint8_t>(33 + (x * 7 + y * 13) % 90); }
inline std::uint8_t PatternAttr(int x, int y) { return static_cast<std::uint8_t>((x * 3 + y * 29) % 256); }

inline void PaintPattern(std::uint16_t segment = ColourSegment) {
    for (int y = 1; y <= PcScreenRows; ++y)
        for (int x = 1; x <= ScreenColumns; ++x) PaintCell(x, y, PatternChar(x, y), PatternAttr(x, y), segment);
}

inline bool CellHasPattern(int x, int y, std::uint16_t segment = ColourSegment) {
    return CharAt(x, y, segment) == PatternChar(x, y) && AttrAt(x, y, segment) == PatternAttr(x, y);
}

inline void Type(std::string_view text) {
    for (char ch : text) PushKeyPair({static_cast<std::uint8_t>(ch), 0});
}

// An extended key by the keyboard BIOS's scan code alone, character 0: for
// the tests of what the PC makes of the pairs themselves.
inline void PressScan(std::uint8_t scan) { PushKeyPair({0, scan}); }

// Keys as the terminal sends them (tests/support/keys.h), decoded and
// delivered into the keyboard buffer as the terminal's own bytes are (a
// paste as one paste), which takes any number of them ahead of a test's run.
inline void Press(std::string_view bytes) { FeedTerminalInput(bytes); }

// The key pair of one key as the terminal sends it, made by the terminal's
// own decoder: for the tests that push pairs into the buffer themselves.
inline KeyPair PairOf(std::string_view key) {
    KeyDecoder decoder;
    ResetDecoder(decoder);
    DecodedEvent events[2];
    std::vector<KeyPair> pairs;
    auto keep = [&](int count) {
        for (int i = 0; i < count; ++i)
            if (events[i].Type == DecodedEvent::Key) pairs.push_back({events[i].Char, events[i].Scan});
    };
    for (char byte : key) keep(DecodeByte(decoder, static_cast<std::uint8_t>(byte), events));
    keep(DecodeTimeout(decoder, events));
    if (pairs.size() != 1) throw std::invalid_argument("not the bytes of one key");
    return pairs.front();
}

// The kinds of machine the stand-in PC can be, and what start-up must
// choose on each.
struct AdapterCase {
    const char* name;
    PcConfig config;
    std::uint16_t videoBase;
    std::uint8_t snowAvoidance;
    bool enhanced;  // DetectEnhancedAdapter's answer
};

inline void PrintTo(const AdapterCase& c, std::ostream* os) { *os << c.name; }

inline const AdapterCase AllAdapters[] = {
    {"MonochromeInMode7", PcConfig{AdapterKind::Monochrome, 7}, MonoSegment, 0, false},
    {"CgaAnsweringNoQuery", PcConfig{AdapterKind::Cga, 3}, ColourSegment, 1, false},
    {"CgaIn40Columns", PcConfig{AdapterKind::Cga, 1}, ColourSegment, 1, false},
    {"Ega", PcConfig{AdapterKind::Ega, 3}, ColourSegment, 0, true},
    {"Vga", PcConfig{AdapterKind::Vga, 3}, ColourSegment, 0, true},
    {"VgaInMode7", PcConfig{AdapterKind::Vga, 7}, MonoSegment, 0, true},
    {"VgaStartedInAGraphicsMode", PcConfig{AdapterKind::Vga, 0x13}, ColourSegment, 0, true},
};

inline std::string AdapterName(const ::testing::TestParamInfo<AdapterCase>& info) { return info.param.name; }

}  // namespace headless
