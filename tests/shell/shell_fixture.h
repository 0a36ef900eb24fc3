// A clean headless machine for each shell test, keys at fixed virtual times, and a PNG on failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "experiment/signals.h"
#include "platform/graphics.h"
#include "platform/headless/harness.h"
#include "shell/program.h"
#include "shell/screen_setup.h"
#include "ui/key_wait.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace shell_test {

// Most screens empty the keyboard buffer, so a scenario gives every key a time of its own,
// late enough that the screen before has reached its wait for it.
inline void keyAt(double seconds, uint16_t code) {
    headless::pushKeyAt(static_cast<uint64_t>(seconds * 1e6), code);
}

// Times of the keys that end the greeting (during its first melody), the university name
// (at its final wait) and the first title screen (during its melody).
constexpr double WELCOME_KEY_S = 1.0;
constexpr double UNIVERSITY_KEY_S = 10.0;
constexpr double TITLE_KEY_S = 20.0;
// From here on keys come once a second.
constexpr double MENU_KEYS_FROM_S = 30.0;

// Keys of one pass through the opening screens, starting at the given time.
inline void openingKeys(double fromS = 0.0) {
    keyAt(fromS + WELCOME_KEY_S, bios::KEY_ENTER);
    keyAt(fromS + UNIVERSITY_KEY_S, bios::KEY_ENTER);
    keyAt(fromS + TITLE_KEY_S, bios::KEY_ENTER);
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
            std::string name = std::string("shell_") + info->test_suite_name() + "_" + info->name() + ".png";
            for (char& c : name)
                if (c == '/') c = '_';
            headless::writePng(name);
        }
    }
};

}  // namespace shell_test
