// The serial link: bytes and time limits on the BIOS tick count, and the handshake.
#include "link/serial_port.h"

#include <cstdio>
#include <initializer_list>

#include "platform/bios.h"
#include "platform/serial.h"

namespace apparatus {

// Carries single bytes and short exchanges to the unit over the platform's serial port. An
// exchange stamps startTick first, and withinTime and waitForByte measure from that stamp, so it
// must be set before either is called. A loss seen by portLost closes the port and is remembered
// twice: opening a port clears lineLost, while unitAway lasts until a handshake succeeds.
int32_t startTick = 0;
PortOpening portOpening{};

namespace {

long openBaud = 0;
SerialLink linkOfConfiguration{};
// The link of the last successful handshake.
SerialLink greetedLink{};
bool greeted = false;
// The open port's device went away (the port is closed then); cleared when a port opens.
bool lineLost = false;
// The unit went away since the last successful handshake, which alone brings it back.
bool unitAway = false;

int32_t ticksNow() { return static_cast<int32_t>(bios::biostime(0, 0)); }

bool sendAll(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
        if (!sendByte(b)) return false;
    return true;
}

}  // namespace

bool openPort(const SerialLink& link) {
    openBaud = 0;
    portOpening = PortOpening{};
    const char* device = link.device[0] != '\0' ? link.device.data()
                                                : platform::serialDeviceOfPort(static_cast<uint16_t>(link.portBase));
    if (device == nullptr || link.divisor <= 0) {
        platform::serialClose();
        portOpening.result = {platform::SerialFault::NOT_FOUND, 0};
        return false;
    }
    // Both are 256 bytes: the copy keeps the terminating NUL.
    std::snprintf(portOpening.device.data(), portOpening.device.size(), "%s", device);
    // The check above keeps the divisor positive, so this cannot divide by zero; a divisor of 12
    // gives 9600 baud.
    const long baud = 115200L / link.divisor;
    if (!platform::serialOpen(device, baud)) {
        portOpening.result = platform::serialOpenResult();
        return false;
    }
    openBaud = baud;
    lineLost = false;
    return true;
}

bool portLost() {
    // Once lineLost is set the platform is not asked again, so one loss closes the port only once.
    if (!lineLost && platform::serialLost()) {
        lineLost = true;
        unitAway = true;
        platform::serialClose();
    }
    return lineLost;
}

void configureLink(const SerialLink& link) { linkOfConfiguration = link; }

const SerialLink& configuredLink() { return linkOfConfiguration; }

bool reconnectLostUnit() {
    (void)portLost();
    if (!unitAway) return true;
    // Without an earlier successful handshake there is no link to go back to.
    if (!greeted) return false;
    const SerialLink link = greetedLink;
    return handshake(link);
}

bool sendByte(uint8_t byte) {
    if (!platform::serialIsOpen() || portLost()) return false;
    // Timed from its own start, not startTick, so sending a byte leaves the exchange's limit where
    // it was.
    const int32_t start = ticksNow();
    while (!platform::serialTransmitReady()) {
        if (ticksNow() - start >= SEND_TICKS || portLost()) return false;
        platform::serialWait(true);
    }
    platform::serialWrite(byte);
    return !portLost();
}

bool byteReady() { return platform::serialDataReady(); }

uint8_t receiveByte() { return platform::serialRead(); }

bool withinTime(int32_t limit) { return ticksNow() - startTick < limit; }

bool waitForByte(int32_t limit) {
    while (!byteReady() && withinTime(limit) && !portLost()) platform::serialWait(false);
    // Asked afresh, so a byte that arrives just as the limit runs out still counts.
    return byteReady();
}

bool handshake(const SerialLink& link) {
    startTick = ticksNow();
    if (!openPort(link)) return false;
    for (;;) {
        (void)receiveByte();
        if (!sendAll({RESET_COMMAND, 0x00, 0x00, 0x00})) return false;
        // The packet goes out back to back until the unit says something.
        do {
            if (!sendAll({SYNC_PAIR[0], SYNC_PAIR[1], 0x00, 0x00, 0x00})) return false;
        } while (!byteReady() && withinTime(HANDSHAKE_TICKS));
        // A wrong byte starts over from the reset command while time remains. Once time is up both
        // checks fall through to the break, and the test after the loop decides. A lost port ends
        // the loop through sendAll.
        if (receiveByte() != ANSWER_PAIR[0] && withinTime(HANDSHAKE_TICKS)) continue;
        waitForByte(HANDSHAKE_TICKS);
        if (receiveByte() != ANSWER_PAIR[1] && withinTime(HANDSHAKE_TICKS)) continue;
        break;
    }
    // Must come before inquire, which stamps startTick anew; the inquiry's own result does not
    // affect the handshake's.
    if (!withinTime(HANDSHAKE_TICKS)) return false;
    (void)inquire();
    greetedLink = link;
    greeted = true;
    unitAway = false;
    return true;
}

bool inquire() {
    startTick = ticksNow();
    if (!sendByte(INQUIRY_COMMAND)) return false;
    // The three bytes share one limit: with REPLY_TICKS at 2, a third byte read at tick 2 fails.
    for (int i = 0; i < 3; ++i) {
        waitForByte(REPLY_TICKS);
        if (!withinTime(REPLY_TICKS)) return false;
        (void)receiveByte();
    }
    return true;
}

long linkBaud() { return openBaud; }

void resetSerialPort() {
    platform::serialClose();
    openBaud = 0;
    linkOfConfiguration = SerialLink{};
    startTick = 0;
    portOpening = PortOpening{};
    greetedLink = SerialLink{};
    greeted = false;
    lineLost = false;
    unitAway = false;
}

}  // namespace apparatus
