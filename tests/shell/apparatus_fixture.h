// The whole program in Apparatus mode: graphics started, a unit model behind the headless serial
// line, and a temporary current directory holding the BEGIN.CFG it was given.
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "link/link_fixture.h"
#include "shell/screen_setup.h"
#include "shell/shell_fixture.h"
#include "support/temporary_directory.h"

namespace shell_test {

template <class Peer>
class ApparatusShellTest : public ShellTest {
protected:
    explicit ApparatusShellTest(std::string config) : config_(std::move(config)) {}

    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(shell::startGraphics());
        headless::clearLogs();
        apparatus::setOperatingMode(apparatus::OperatingMode::APPARATUS);
        headless::installSerialPeer(&unitPeer);
        temporary_.emplace("resonance_apparatus");
        std::ofstream("BEGIN.CFG") << config_;
    }
    void TearDown() override {
        temporary_.reset();
        headless::removeSerialPeer();
        tests::resetLayers();
        ShellTest::TearDown();
    }

    Peer unitPeer;

private:
    std::string config_;
    std::optional<tests::TemporaryDirectory> temporary_;
};

}  // namespace shell_test
