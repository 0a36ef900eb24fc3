// A clean headless machine for each shell test, keys at fixed virtual times, and a PNG on failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "experiment/signals.h"
#include "platform/bios.h"
#include "platform/graphics.h"
#include "backends/headless/harness.h"
#include "support/headless_test.h"
#include "program_state.h"
#include "shell/program.h"
#include "shell/screen_setup.h"
#include "ui/key_wait.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace shell_test {

// A key that arrives when the virtual clock reaches the given time.
inline void keyAt(double seconds, uint16_t code) { headless::pushKeyAt(static_cast<uint64_t>(seconds * 1e6), code); }

// A scenario's keys. The greeting and the title poll for keys only between notes, so their keys
// come at set moments of virtual time, late enough for the screen before to have ended. Screens
// that block on a key read (menus, dialogs) take the keys of the script in order at once; a
// polling wait (the university name's closing tone) takes the next one and empties it out.
class Script {
public:
    // One pass through the greeting, the university name and the title screen.
    void opening(uint16_t titleKey = bios::KEY_ENTER) {
        keyAt(atS_ + 1.0, bios::KEY_ENTER);  // during the greeting's first melody
        // The first is emptied out by the wait under the closing tone, the second ends the screen.
        keys({bios::KEY_ENTER, bios::KEY_ENTER});
        title(titleKey);
    }
    // The key that ends a title screen, during its melody.
    void title(uint16_t key) {
        atS_ += 20.0;
        keyAt(atS_, key);
    }
    // Keys for blocking reads, taken one by one.
    void keys(std::initializer_list<uint16_t> codes) { headless::pushKeys(codes); }

private:
    double atS_ = 0.0;
};

// From the main menu with the highlight on Experiment: a run at the generator's frequency moved
// by so many 2 Hz steps (negative: down), kept, and the highlight moved on to Processing.
inline void keepExperiment(int steps = 0) {
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER});  // the entry, the kind screen
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i)
        headless::pushKey(steps < 0 ? bios::KEY_LEFT : bios::KEY_RIGHT);
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_DOWN});  // the frequency, keep; to Processing
}

// From Processing: the mode menu (opening on "автоматический"), its help, the results panel.
inline void processAutomatically() {
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER});
}

struct Outcome {
    bool returned = false;  // false: the script ended while the program waited for a key
    int exitCode = -1;
};

inline Outcome runScenario() {
    Outcome outcome;
    outcome.returned = !tests::runUntilScriptEnds([&outcome] { outcome.exitCode = shell::runProgram(); });
    return outcome;
}

class ShellTest : public ::testing::Test {
protected:
    void install(int adapter = bgi::VGA) {
        headless::Options options;
        options.adapter = adapter;
        headless::install(options);
        tests::resetProgramState();
    }

    // Graphics mode and screen set-up as at program start, without the opening screens.
    void startScreen(int adapter = bgi::VGA) {
        install(adapter);
        ASSERT_TRUE(shell::startGraphics());
        headless::clearLogs();
    }

    void SetUp() override { install(); }

    void TearDown() override { tests::saveScreenIfFailed(); }
};

}  // namespace shell_test
