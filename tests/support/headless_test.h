// Test support over the headless backend: a GoogleTest fixture that starts every test on a fresh
// platform with every layer at its start state and leaves a PNG of the screen when the test
// fails, and a scenario runner.
//
//   class MenuTest : public tests::HeadlessTest {};
//   TEST_F(MenuTest, EscLeaves) {
//       startGraphics();                          // VGA 640x480, as the program starts it
//       headless::pushKeys({bios::KEY_DOWN, bios::KEY_ESC});
//       EXPECT_TRUE(tests::runUntilScriptEnds([] { runMenu(); }));
//       EXPECT_EQ(headless::pixel(10, 10), bgi::BLUE);
//   }
//
// A fixture that needs other options (an EGA or CGA adapter, a far-heap limit) overrides
// options(). Failure pictures go to test-output/<suite>.<test>.png under the working directory
// of the test run (the build's tests folder under CTest).
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "backends/headless/harness.h"
#include "platform/bios.h"
#include "platform/graphics.h"

namespace tests {

// The resets of the folder under test and of every folder its library brings, bottom up in the
// order of the house's map (each resets only its own globals). The build writes it for each test
// program from cmake/house_map.cmake.
void resetLayers();

// A fresh headless backend (headless::install) and every layer of the test program back at its
// start state (resetLayers): how every fixture starts.
void startClean(const headless::Options& options = {});

class HeadlessTest : public ::testing::Test {
protected:
    // The backend options of every test of the fixture.
    virtual headless::Options options() const { return {}; }
    void SetUp() override;
    void TearDown() override;
};

// Registers the linked-in drivers and font and enters the given graphics mode; fails the test
// when the mode cannot be had.
void startGraphics(int driver = bgi::VGA, int mode = bgi::VGAHI);

// Runs a scenario until its key script ends; true when it ended that way, false when the
// scenario returned by itself.
bool runUntilScriptEnds(const std::function<void()>& scenario);

// In a tear-down: when the current test has failed, writes the screen to
// test-output/<suite>.<test>.png and says where.
void saveScreenIfFailed();

// Writes a PNG of the screen to test-output/<name>.png; returns the path, empty on failure.
std::string saveScreen(const std::string& name);

}  // namespace tests
