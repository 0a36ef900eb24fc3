// The link on the headless backend: the unit model behind the headless serial line, and a
// temporary current directory for BEGIN.CFG.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "backends/headless/serial_peer.h"
#include "link/operating_mode.h"
#include "link/serial_port.h"
#include "platform/bios.h"
#include "support/headless_test.h"
#include "support/temporary_directory.h"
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

// The link's set-up over a fixture that starts the backend: tests::HeadlessTest, or one with a
// screen where screens that use the link are tested.
template <class Base>
class LinkTestOn : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        apparatus::setOperatingMode(apparatus::OperatingMode::APPARATUS);
        headless::installSerialPeer(&peer);
        temporary_.emplace("resonance_link");
    }

    void TearDown() override {
        temporary_.reset();
        Base::TearDown();
        headless::removeSerialPeer();
        tests::resetLayers();
    }

    static void writeConfig(const std::string& text) { std::ofstream("BEGIN.CFG", std::ios::binary) << text; }

    static apparatus::SerialLink deviceLink(long baud = 57600) { return linktest::deviceLink(baud); }

    static long ticks() { return bios::biostime(0, 0); }

    UnitPeer peer;

private:
    std::optional<tests::TemporaryDirectory> temporary_;
};

using LinkTest = LinkTestOn<tests::HeadlessTest>;

}  // namespace linktest
