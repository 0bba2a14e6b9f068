// What the form engine tests share: a headless PC started as the program
// starts it, typed keys, the screen read back, and a report of row 12 for
// the tests of the fatal errors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "forms/editing.h"
#include "forms/errors.h"
#include "forms/loop.h"
#include "forms/tables.h"
#include "headless_pc_support.h"
#include "input/keys.h"
#include "pc/heap.h"
#include "pc/pc.h"
#include "tests/support/headless_terminal.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "support/console.h"

namespace forms_test {

// The stand-in PC's screen and keyboard, as every headless test reads them.
using headless::AttrAt;
using headless::CharAt;
using headless::RunHasAttr;
using headless::Type;

inline std::string ScreenText(int x, int y, int length) { return headless::TextAt(x, y, length); }

// Fills a row with a known pattern, so that what is put back can be told.
inline void PaintRow(int y, char ch, std::uint8_t attribute) {
    for (int x = 1; x <= ScreenColumns; ++x) headless::PaintCell(x, y, static_cast<std::uint8_t>(ch), attribute);
}

inline InputField& Field(std::uint8_t id) { return *FieldOf(id); }
inline FieldTable& Table() { return *ActiveFieldTable(); }

// Written at the end of a dying test program: row 12 as the user saw it, the
// attribute of its first cell and whether the key that ended the wait is
// still in the buffer. The death tests match it on standard error.
inline void ReportRow12() {
    std::fprintf(stderr, "\nrow12=[%s] attr=%02X key-left=%d\n", ScreenText(1, 12, 80).c_str(), AttrAt(1, 12),
                 KeyPairWaiting() ? 1 : 0);
}

// A literal text as a regular expression that matches exactly it.
inline std::string Literal(std::string_view text) {
    std::string pattern;
    for (char ch : text) {
        if (std::string_view(".[]()*+?{}|^$\\").find(ch) != std::string_view::npos) pattern += '\\';
        pattern += ch;
    }
    return pattern;
}

// The row as ReportRow12 writes it when the message stands at its start
// and the rest of the row is blank.
inline std::string Row12Pattern(std::string_view message) {
    std::string row(message.substr(0, 80));
    row.resize(80, ' ');
    return Literal("row12=[" + row + "] attr=70 key-left=1");
}

// The start of the program, up to the form engine's own start-up, with the
// screen blank in attribute 07h.
class FormEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::StartSystem();
        bellsBefore_ = BellsRung();
    }

    void TearDown() override { Dispose_Tables(); }

    std::uint64_t Bells() const { return BellsRung() - bellsBefore_; }

    // Makes the error report of a dying statement visible to the death test.
    static void ReportOnExit() {
        PushKeyPair({'x', 0});
        std::atexit(ReportRow12);
    }

private:
    std::uint64_t bellsBefore_ = 0;
};

}  // namespace forms_test
