// Headless serial line: the program's bytes go to an in-process peer on the virtual clock, and
// the peer's bytes arrive at the virtual times it gives them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace headless {

// The other end of the line, usually a measuring-unit model.
class SerialPeer {
public:
    virtual ~SerialPeer() = default;
    // The program opened the device at the baud rate; false refuses, as a missing device would
    // (the program sees no such device).
    virtual bool open(const std::string& /*device*/, long /*baud*/) { return true; }
    // A byte from the program; atUs is the virtual time its last bit is on the line.
    virtual void received(uint8_t byte, uint64_t atUs) = 0;
};

// Puts the headless line in place of the system's ports, fresh: nothing queued, empty log, port
// closed. With nullptr no device can be opened. Install it after headless::install.
void installSerialPeer(SerialPeer* peer);
// Gives the system's ports back (and forgets the peer).
void removeSerialPeer();

// A byte for the program, ready to be read from the virtual time atUs on.
void queueSerialByte(uint64_t atUs, uint8_t byte);

// The device hangs up at the virtual time atUs (the unit's cable pulled, its adapter gone): bytes
// due later never come, and a later open finds no device.
void hangUpSerialLine(uint64_t atUs);
// The device is there again from the virtual time atUs on (the cable plugged back in, the unit's
// program started again): a new open finds it, and nothing the old one sent comes any more. The
// handle that was open when it hung up stays dead, as a descriptor of a vanished device does.
void replugSerialLine(uint64_t atUs);

struct SerialByte {
    uint64_t atUs = 0;  // when its last bit was on the line
    uint8_t byte = 0;
};
// Every byte the program sent since the peer was installed.
const std::vector<SerialByte>& serialSent();
// Bytes sent, without their times.
std::vector<uint8_t> serialSentBytes();
// Forgets the bytes sent so far, so that a long run keeps its memory.
void clearSerialSent();
// What the program last opened, and how often it opened a device.
const std::string& serialDevice();
long serialBaud();
int serialOpenCount();

// Microseconds one byte takes on the line at the baud rate (start, 8 data and 2 stop bits).
uint64_t serialByteUs(long baud);

}  // namespace headless
