// Peers of the headless serial line: the emulator's unit model, or answers scripted by a test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backends/headless/serial_peer.h"
#include "unit_emulator/unit_model.h"

namespace unitpeer {

// The unit model as the peer of the headless line.
class UnitPeer : public headless::SerialPeer {
public:
    unit::UnitState unit = unit::makeUnit({});
    bool present = true;  // false: the device cannot be opened

    void configure(const unit::Settings& settings) { unit = unit::makeUnit(settings); }

    bool open(const std::string&, long baud) override {
        if (!present) return false;
        unit.settings.baud = baud;
        return true;
    }

    void received(uint8_t byte, uint64_t atUs) override {
        out_.clear();
        unit::receiveByte(unit, byte, atUs, out_);
        for (const unit::Emission& e : out_) headless::queueSerialByte(e.atUs, e.byte);
    }

private:
    std::vector<unit::Emission> out_;
};

// A peer that answers as the test says.
class ScriptedPeer : public headless::SerialPeer {
public:
    std::function<void(uint8_t, uint64_t)> onByte;
    void received(uint8_t byte, uint64_t atUs) override {
        if (onByte) onByte(byte, atUs);
    }
};

}  // namespace unitpeer
