// Serial link to the measuring unit: the port, single bytes, time limits, the handshake.
// (The namespace is not called "link": that name is taken by the POSIX link() function.)
#pragma once

#include <array>
#include <cstdint>

#include "platform/serial.h"

namespace apparatus {

// Where the unit is attached: written by the configuration reading at every link start.
struct SerialLink {
    int16_t portBase = 0;            // UART base address (3F8, 2F8, 3E8, 2E8); used when device is empty
    int16_t divisor = 0;             // 115200 / baud rate
    std::array<char, 256> device{};  // a device path from the configuration file, or empty
};

// Tick count at the start of the current exchange; set by each exchange with a time limit.
extern int32_t startTick;

constexpr int16_t HANDSHAKE_TICKS = 200;  // about 11 s for the unit to answer the handshake
constexpr int16_t REPLY_TICKS = 2;        // about 0.11 s for a command's reply
constexpr int16_t SEND_TICKS = 18;        // about 1 s for the transmitter to take a byte

// The handshake's bytes, agreed with the unit.
constexpr uint8_t RESET_COMMAND = 0x52;  // 'R', followed by three 0x00
constexpr std::array<uint8_t, 2> SYNC_PAIR{0x55, 0xAA};
constexpr std::array<uint8_t, 2> ANSWER_PAIR{0x4F, 0x4B};  // "OK"
constexpr uint8_t INQUIRY_COMMAND = 0x49;                  // 'I'; three bytes come back

// How the last openPort went: the device it tried, and why it did not open.
struct PortOpening {
    std::array<char, 256> device{};     // empty when the link names no port (base 0, an unknown address)
    platform::SerialOpenResult result;  // NONE: opened
};
// Written by openPort.
extern PortOpening portOpening;

// Opens the device of the link with its baud rate; false when there is no such device or port
// (a port base of 0, an unknown address, a device that cannot be opened), portOpening says why.
bool openPort(const SerialLink& link);
// The open port's device hung up or went away (the unit's cable pulled, its adapter gone, the far
// end closed), or did not open again since: every wait on it ends at once. The port is closed as
// soon as that is seen, so that an adapter plugged in again gets its old name back.
bool portLost();
// The link the configuration names, which the serial unit greets at the link start: handed
// over by the configuration reading.
void configureLink(const SerialLink& link);
const SerialLink& configuredLink();
// Before a measurement, a unit that went away since the last successful handshake is brought
// back: its port closed, opened again and the unit greeted on the link of that handshake. True
// when the unit is there (also when it never went away); false when it is still away (portLost
// then tells a port that did not open from a unit that did not answer).
bool reconnectLostUnit();
// Waits for the transmitter, at most SEND_TICKS, then writes the byte; false when it stayed busy,
// no port is open or the device went away.
bool sendByte(uint8_t byte);
// A received byte is waiting.
bool byteReady();
// The waiting byte, without waiting (0 when there is none).
uint8_t receiveByte();
// Fewer than limit ticks have passed since startTick.
bool withinTime(int32_t limit);
// Waits, without burning a core, until a byte is ready, the limit since startTick is reached or
// the device goes away; true when a byte is ready.
bool waitForByte(int32_t limit);
// Greets the unit on the link: true when it answered within HANDSHAKE_TICKS. The link of a
// successful handshake is the one a lost unit is brought back on.
bool handshake(const SerialLink& link);
// Sends the inquiry: true when the three reply bytes came within REPLY_TICKS.
bool inquire();
// Baud rate of the open port (0 when none is open).
long linkBaud();

// The serial link's reset: the port closed and the link state cleared.
void resetSerialPort();

}  // namespace apparatus
