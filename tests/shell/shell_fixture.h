// A clean headless machine for each shell test, keys at fixed virtual times, and a PNG on failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "experiment/signals.h"
#include "platform/bios.h"
#include "platform/graphics.h"
#include "platform/headless/harness.h"
#include "support/headless_test.h"
#include "shell/program.h"
#include "shell/screen_setup.h"
#include "ui/key_wait.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace shell_test {

// A key that arrives when the virtual clock reaches the given time.
inline void keyAt(double seconds, uint16_t code) {
    headless::pushKeyAt(static_cast<uint64_t>(seconds * 1e6), code);
}

// The keys of one pass through the opening screens: each ends its screen at the first poll that
// the script answers (the greeting and the title after a note, the university name while its
// first line grows).
inline void openingKeys() { headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER}); }

// True when a key due later is still held back while the program polls the keyboard; the tests
// that place keys into pauses and melodies need it.
inline bool timedKeysWaitForTheirTime() {
    headless::install();
    keyAt(10.0, bios::KEY_ENTER);
    for (int i = 0; i < 5; ++i) {
        if (bios::bioskey(1) != 0) return false;
        bios::delay(10);
    }
    return true;
}

struct Outcome {
    bool returned = false;  // false: the script ended while the program waited for a key
    int exitCode = -1;
};

inline Outcome runScenario() {
    try {
        return {true, shell::runProgram()};
    } catch (const headless::ScriptEnded&) {
        return {false, -1};
    }
}

class ShellTest : public ::testing::Test {
protected:
    void install(int adapter = bgi::VGA) {
        headless::Options options;
        options.adapter = adapter;
        headless::install(options);
        ui::resetScreen();
        ui::resetMenus();
        ui::resetKeyWaits();
        experiment::resetSignalSet();
        shell::resetShell();
    }

    // Graphics mode and screen set-up as at program start, without the opening screens.
    void startScreen(int adapter = bgi::VGA) {
        install(adapter);
        ASSERT_TRUE(shell::startGraphics());
        shell::setUpScreen();
        headless::clearLogs();
    }

    void SetUp() override { install(); }

    void TearDown() override {
        if (HasFailure()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "." + info->name();
            for (char& c : name)
                if (c == '/') c = '_';
            tests::saveScreen(name);
        }
    }
};

}  // namespace shell_test
