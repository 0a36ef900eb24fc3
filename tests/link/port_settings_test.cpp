// The link's port on the system's serial device: the divisor of BEGIN.CFG picks the device's rate,
// and a send on a port that did not open fails.
#include <termios.h>

#include <string>

#include "link/link_reset.h"
#include "link_fixture.h"
#include "platform/serial.h"
#include "support/pseudo_terminal.h"

namespace {

using linktest::LinkTest;

// Runs the link against a real terminal device, the far side of which the test holds, so the
// settings that the port made can be read back from the device itself.
class PortSettings : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        // After the base class's set-up, so that this choice of backend is the one in force.
        platform::useSerialBackend(nullptr);
        ASSERT_TRUE(pty.ready());
    }
    void TearDown() override {
        // The pseudo-terminal is a member and still exists here; the link lets go of it before it
        // is destroyed.
        apparatus::resetLink();
        LinkTest::TearDown();
    }
    tests::PseudoTerminal pty;
};

TEST_F(PortSettings, TheDivisorPicksTheRate) {
    const struct {
        int16_t divisor;
        speed_t speed;
    } rates[] = {{384, B300}, {12, B9600}, {6, B19200}, {3, B38400}, {2, B57600}, {1, B115200}};
    for (const auto& r : rates) {
        SCOPED_TRACE(r.divisor);
        apparatus::SerialLink link;
        const std::string& path = pty.terminalPath();
        // Copies the characters without a terminating zero; the path has to fit into device.
        std::copy(path.begin(), path.end(), link.device.begin());
        link.divisor = r.divisor;
        ASSERT_TRUE(apparatus::openPort(link));
        const termios tio = pty.settings();
        EXPECT_EQ(cfgetospeed(&tio), r.speed);
        EXPECT_EQ(apparatus::linkBaud(), 115200L / r.divisor);
    }
}

TEST_F(PortSettings, ASendOnAPortThatDidNotOpenFails) {
    apparatus::SerialLink link;
    // It can be opened but is no terminal, so it has no line settings to change. Divisor 2 is a
    // good one in the table above.
    const std::string name = "/dev/null";
    std::copy(name.begin(), name.end(), link.device.begin());
    link.divisor = 2;
    EXPECT_FALSE(apparatus::openPort(link));
    EXPECT_FALSE(apparatus::sendByte(0x52));
}

}  // namespace
