// The headless serial line on the virtual clock.
#include "backends/headless/serial_peer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>

#include "platform/private/backend.h"
#include "platform/serial.h"

namespace headless {
namespace {

class HeadlessSerial final : public platform::SerialBackend {
public:
    SerialPeer* peer = nullptr;
    bool opened = false;
    long baud = 0;
    std::string device;
    int openCount = 0;
    uint64_t transmitFreeUs = 0;
    uint64_t hangUpUs = UINT64_MAX;      // from then on the device is gone
    uint64_t replugUs = UINT64_MAX;      // from then on it is there again, for a new open
    uint64_t handleLostUs = UINT64_MAX;  // when the open handle went dead; a replug does not revive it
    std::deque<SerialByte> incoming;     // in order of arrival
    std::vector<SerialByte> sent;

    void clear() {
        opened = false;
        baud = 0;
        device.clear();
        openCount = 0;
        transmitFreeUs = 0;
        hangUpUs = UINT64_MAX;
        replugUs = UINT64_MAX;
        handleLostUs = UINT64_MAX;
        incoming.clear();
        sent.clear();
    }

    bool gone() const { return platform::emulatedUs() >= handleLostUs; }

    platform::SerialOpenResult open(const char* name, long rate) override {
        opened = false;
        const uint64_t at = platform::emulatedUs();
        if (at >= replugUs) {
            // Plugged in again: a new device, which nothing of the old one's bytes reaches.
            hangUpUs = replugUs = UINT64_MAX;
            incoming.clear();
        }
        // A device that hung up has gone, as a pulled-out adapter goes.
        if (peer == nullptr || at >= hangUpUs || !peer->open(name, rate))
            return {platform::SerialFault::NOT_FOUND, ENOENT};
        handleLostUs = hangUpUs;
        opened = true;
        baud = rate;
        device = name;
        ++openCount;
        // Like clearing the UART's FIFOs: what had arrived is gone.
        const uint64_t now = platform::emulatedUs();
        while (!incoming.empty() && incoming.front().atUs <= now) incoming.pop_front();
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    bool lost() override { return opened && gone() && !dataReady(); }
    bool transmitReady() override { return opened && platform::emulatedUs() >= transmitFreeUs; }

    void write(uint8_t byte) override {
        if (!opened) return;
        const uint64_t start = std::max(platform::emulatedUs(), transmitFreeUs);
        transmitFreeUs = start + serialByteUs(baud);
        sent.push_back({transmitFreeUs, byte});
        if (peer != nullptr) peer->received(byte, transmitFreeUs);
    }

    bool dataReady() override {
        // What arrived before the hang-up can still be read.
        return opened && !incoming.empty() && incoming.front().atUs <= std::min(platform::emulatedUs(), handleLostUs);
    }

    uint8_t read() override {
        if (!dataReady()) return 0;
        const uint8_t byte = incoming.front().byte;
        incoming.pop_front();
        return byte;
    }

    void wait(bool forTransmit) override {
        const uint64_t now = platform::emulatedUs();
        uint64_t until = now + 1'000;
        if (forTransmit && transmitFreeUs > now) until = std::min(until, transmitFreeUs);
        if (!forTransmit && !incoming.empty() && incoming.front().atUs > now)
            until = std::min(until, incoming.front().atUs);
        if (handleLostUs > now) until = std::min(until, handleLostUs);
        // Not a keyboard poll: keys of the script that wait for the program to look for them
        // stay where they are; timed keys arrive on the way.
        platform::backend().waitUntilUs(until);
    }
};

HeadlessSerial line;

}  // namespace

void installSerialPeer(SerialPeer* peer) {
    line.clear();
    line.peer = peer;
    platform::useSerialBackend(&line);
}

void removeSerialPeer() {
    platform::useSerialBackend(nullptr);
    line.clear();
    line.peer = nullptr;
}

void queueSerialByte(uint64_t atUs, uint8_t byte) {
    // Bytes come in the order of their times; equal times keep the order they were queued in.
    const auto at = std::upper_bound(line.incoming.begin(), line.incoming.end(), atUs,
                                     [](uint64_t t, const SerialByte& b) { return t < b.atUs; });
    line.incoming.insert(at, SerialByte{atUs, byte});
}

void hangUpSerialLine(uint64_t atUs) {
    line.hangUpUs = atUs;
    if (line.opened) line.handleLostUs = atUs;
}

void replugSerialLine(uint64_t atUs) { line.replugUs = atUs; }

const std::vector<SerialByte>& serialSent() { return line.sent; }

std::vector<uint8_t> serialSentBytes() {
    std::vector<uint8_t> bytes;
    bytes.reserve(line.sent.size());
    for (const SerialByte& b : line.sent) bytes.push_back(b.byte);
    return bytes;
}

void clearSerialSent() { line.sent.clear(); }

const std::string& serialDevice() { return line.device; }
long serialBaud() { return line.baud; }
int serialOpenCount() { return line.openCount; }

uint64_t serialByteUs(long baud) { return baud > 0 ? static_cast<uint64_t>(11'000'000 / baud) : 11'000'000; }

}  // namespace headless
