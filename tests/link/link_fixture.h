// The link on the headless backend: a VGA screen, the unit model behind the headless serial
// line, and a temporary current directory for BEGIN.CFG.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/operating_mode.h"
#include "link/serial_port.h"
#include "platform/bios.h"
#include "platform/headless/serial_peer.h"
#include "ui/ui_fixture.h"
#include "unit_peer.h"

namespace linktest {

using unitpeer::ScriptedPeer;
using unitpeer::UnitPeer;

// A link that opens the headless line directly.
inline apparatus::SerialLink deviceLink(long baud = 57600) {
    apparatus::SerialLink link;
    const std::string path = "/dev/unit";
    std::copy(path.begin(), path.end(), link.device.begin());
    link.divisor = static_cast<int16_t>(115200 / baud);
    return link;
}

inline uint64_t ticksToUs(long ticks) { return static_cast<uint64_t>(ticks) * 10'000'000 / 182; }

class LinkTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        apparatus::resetLink();
        apparatus::operatingMode = apparatus::APPARATUS;
        headless::installSerialPeer(&peer);
        previousDir_ = std::filesystem::current_path();
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("resonance-link-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }

    void TearDown() override {
        std::filesystem::current_path(previousDir_);
        UiTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        headless::removeSerialPeer();
        apparatus::resetLink();
        apparatus::operatingMode = apparatus::OPERATING_MODE_START;
    }

    static void writeConfig(const std::string& text) {
        std::ofstream("BEGIN.CFG", std::ios::binary) << text;
    }

    static apparatus::SerialLink deviceLink(long baud = 57600) { return linktest::deviceLink(baud); }

    static long ticks() { return bios::biostime(0, 0); }

    UnitPeer peer;

private:
    std::filesystem::path previousDir_;
    std::filesystem::path dir_;
};

}  // namespace linktest
