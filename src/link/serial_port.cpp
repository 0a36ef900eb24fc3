// The serial link: bytes and time limits on the BIOS tick count, and the handshake.
#include "link/serial_port.h"

#include <cstdio>
#include <initializer_list>

#include "link/operating_mode.h"
#include "link/sound_card_unit.h"
#include "platform/bios.h"
#include "platform/serial.h"

namespace apparatus {

int32_t startTick = 0;
PortOpening portOpening{};

namespace {

long openBaud = 0;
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
    if (!lineLost && platform::serialLost()) {
        lineLost = true;
        unitAway = true;
        platform::serialClose();
    }
    return lineLost;
}

bool reconnectLostUnit() {
    // The sound card comes back by itself; a serial unit lost before the card was chosen is no
    // longer the unit.
    if (soundCardChosen()) return true;
    (void)portLost();
    if (!unitAway) return true;
    if (!greeted) return false;
    const SerialLink link = greetedLink;
    return handshake(link) != 0;
}

bool sendByte(uint8_t byte) {
    if (!platform::serialIsOpen() || portLost()) return false;
    const int32_t start = ticksNow();
    while (!platform::serialTransmitReady()) {
        if (ticksNow() - start >= SEND_TICKS || portLost()) return false;
        platform::serialWait(true);
    }
    platform::serialWrite(byte);
    return !portLost();
}

int16_t byteReady() { return platform::serialDataReady() ? 1 : 0; }

uint8_t receiveByte() { return platform::serialRead(); }

int16_t withinTime(int32_t limit) { return ticksNow() - startTick < limit ? 1 : 0; }

bool waitForByte(int32_t limit) {
    while (!byteReady() && withinTime(limit) && !portLost()) platform::serialWait(false);
    return byteReady() != 0;
}

uint8_t handshake(const SerialLink& link) {
    startTick = ticksNow();
    if (!openPort(link)) return 0;
    for (;;) {
        (void)receiveByte();
        if (!sendAll({RESET_COMMAND, 0x00, 0x00, 0x00})) return 0;
        // The packet goes out back to back until the unit says something.
        do {
            if (!sendAll({SYNC_PAIR[0], SYNC_PAIR[1], 0x00, 0x00, 0x00})) return 0;
        } while (!byteReady() && withinTime(HANDSHAKE_TICKS));
        if (receiveByte() != ANSWER_PAIR[0] && withinTime(HANDSHAKE_TICKS)) continue;
        waitForByte(HANDSHAKE_TICKS);
        if (receiveByte() != ANSWER_PAIR[1] && withinTime(HANDSHAKE_TICKS)) continue;
        break;
    }
    if (!withinTime(HANDSHAKE_TICKS)) return 0;
    (void)inquire();
    greetedLink = link;
    greeted = true;
    unitAway = false;
    return 0xFF;
}

int16_t inquire() {
    startTick = ticksNow();
    if (!sendByte(INQUIRY_COMMAND)) return 0;
    for (int i = 0; i < 3; ++i) {
        waitForByte(REPLY_TICKS);
        if (!withinTime(REPLY_TICKS)) return 0;
        (void)receiveByte();
    }
    return 1;
}

long linkBaud() { return openBaud; }

void resetSerialPort() {
    platform::serialClose();
    openBaud = 0;
    startTick = 0;
    portOpening = PortOpening{};
    greetedLink = SerialLink{};
    greeted = false;
    lineLost = false;
    unitAway = false;
}

}  // namespace apparatus
