// What the application record and position form tests share: a headless PC
// started as the program starts it, in a fresh working folder of its own,
// keys to push, the screen and the folder to read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/application.h"
#include "forms_test_support.h"
#include "forms/tables.h"
#include "pc/heap.h"
#include "pc/pc.h"
#include "tests/support/application_file.h"
#include "tests/support/files.h"
#include "tests/support/headless_terminal.h"
#include "tests/support/keys.h"
#include "tests/support/pc_probes.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "support/console.h"
#include "input/keys.h"

// Keys pressed as the terminal sends them, and the screen read back and
// text typed, as the form engine's tests have them.
using headless::Press;
using forms_test::AttrAt;
using forms_test::CharAt;
using forms_test::ScreenText;
using forms_test::Type;

// A run of the program as far as the menu: every start-up routine in its
// order, the record emptied, in a fresh folder that the test then owns.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::current_path();
        folder_ = scratch_.Path();
        std::filesystem::current_path(folder_);

        UseHeadlessPc(PcConfig{});
        SetHeapLimit(DefaultHeapLimit);
        StartSubsystems();
        SetTextMode(3);
        ClearScreen();
        ClearApplication();
    }

    void TearDown() override {
        if (FormEngine().TableCount > 0) Dispose_Tables();
        std::filesystem::current_path(home_);
    }

    std::filesystem::path folder_;

private:
    ScratchFolder scratch_;
    std::filesystem::path home_;
};
