// What the application record and position form tests share: a headless PC
// started as the program starts it, in a fresh working folder of its own,
// keys to push, the screen and the folder to read back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/record.h"
#include "forms_test_support.h"
#include "forms/tables.h"
#include "platform/heap.h"
#include "platform/pc.h"
#include "tests/support/headless_terminal.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "support/console.h"
#include "input/keys.h"

namespace keys {
// Key pairs as the BIOS buffer holds them: a character, or 0 and a scan code.
inline const KeyPair Tab{9, 0x0F};
inline const KeyPair Enter{13, 0x1C};
inline const KeyPair Esc{27, 0x01};
inline const KeyPair ShiftTab{0, 0x0F};
inline const KeyPair Up{0, 0x48};
inline const KeyPair Down{0, 0x50};
inline const KeyPair F10{0, 0x44};
inline const KeyPair AltE{0, 0x12};
}  // namespace keys

inline void Press(KeyPair key) { PushKeyPair(key); }

// The screen read back and text typed, as the form engine's tests have them.
using forms_test::AttrAt;
using forms_test::CharAt;
using forms_test::ScreenText;
using forms_test::Type;

inline std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in the current folder, sorted.
inline std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The text of a record string, found by its offset in the record.
inline std::string RecordString(std::size_t offset) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&Application);
    return std::string(reinterpret_cast<const char*>(bytes + offset + 1), bytes[offset]);
}

// A run of the program as far as the menu: every start-up routine in its
// order, the record emptied, in a fresh folder that the test then owns.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        home_ = cwd;
        std::string pattern = (std::filesystem::temp_directory_path() / "appgen-record-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        ASSERT_EQ(chdir(folder_.c_str()), 0);

        UseHeadlessPc(PcConfig{});
        SetHeapLimit(DefaultHeapLimit);
        StartSubsystems();
        SetTextMode(3);
        ClearScreen();
        ClearApplication();
    }

    void TearDown() override {
        if (TableCount > 0) Dispose_Tables();
        ASSERT_EQ(chdir(home_.c_str()), 0);
        std::error_code ignored;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path folder_;

private:
    std::string home_;
};
