// The unit's answering logic and its circuit model.
#include "unit_emulator/unit_model.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace unit {
namespace {

// Time the unit takes to look at a command before it answers.
constexpr uint64_t REPLY_DELAY_US = 200;
// Bytes waiting in the unit's transmitter beyond which answers to single bytes are lost.
constexpr uint64_t TRANSMIT_FIFO_BYTES = 16;
// The last four bytes received when they are the reset command 'R' 00 00 00.
constexpr uint32_t RESET_SEQUENCE = static_cast<uint32_t>(RESET_COMMAND) << 24;

uint32_t nextRandom(UnitState& unit) {
    // xorshift32: the same sequence for the same seed, run after run.
    uint32_t x = unit.random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    unit.random = x;
    return x;
}

double uniform(UnitState& unit) { return (nextRandom(unit) >> 8) / 16777216.0; }

double gaussian(UnitState& unit) {
    double sum = 0.0;
    for (int i = 0; i < 12; ++i) sum += uniform(unit);
    return sum - 6.0;
}

void send(UnitState& unit, uint64_t readyUs, uint8_t byte, std::vector<Emission>& out) {
    const uint64_t start = std::max(unit.lineFreeUs, readyUs);
    unit.lineFreeUs = start + byteTimeUs(unit.settings.baud);
    out.push_back({unit.lineFreeUs, byte});
}

// Bytes a command needs, counted from its first byte; 1 for bytes that are no command.
std::size_t commandLength(uint8_t first) {
    switch (first) {
        case RESET_COMMAND: return 4;
        case SYNC_FIRST: return 5;
        case SET_FREQUENCY_COMMAND: return 3;
        default: return 1;
    }
}

void answerSynchronisation(UnitState& unit, uint64_t atUs, std::vector<Emission>& out) {
    if (unit.synchronised) return;  // the packet repeats until the program hears the answer
    const uint64_t ready = atUs + REPLY_DELAY_US;
    const Settings& s = unit.settings;
    if (s.fault == Fault::wrongAnswer && (s.faultCount == 0 || unit.wrongAnswersSent < s.faultCount)) {
        ++unit.wrongAnswersSent;
        send(unit, ready, ANSWER_FIRST, out);
        send(unit, ready, static_cast<uint8_t>(ANSWER_SECOND ^ 0xFF), out);
        unit.synchronised = true;
        return;
    }
    send(unit, ready, ANSWER_FIRST, out);
    send(unit, ready, ANSWER_SECOND, out);
    unit.synchronised = true;
    ++unit.handshakes;
}

void sendBlock(UnitState& unit, uint64_t atUs, std::vector<Emission>& out) {
    ++unit.blocks;
    const std::vector<uint16_t> words = convertBlock(unit);
    // The conversions themselves take their time before the first byte goes out.
    const uint64_t ready = atUs + REPLY_DELAY_US + static_cast<uint64_t>(BLOCK_WORDS * SAMPLE_STEP_MS * 1000.0);
    const int limit = unit.settings.fault == Fault::stall ? unit.settings.stallAfterBytes : 2 * BLOCK_WORDS;
    int sent = 0;
    for (uint16_t word : words) {
        for (uint8_t byte : {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)}) {
            if (sent++ >= limit) return;
            send(unit, ready, byte, out);
        }
    }
}

void execute(UnitState& unit, uint64_t atUs, std::vector<Emission>& out) {
    const std::vector<uint8_t>& c = unit.command;
    switch (c[0]) {
        case SYNC_FIRST:
            if (c[1] == SYNC_SECOND && c[2] == 0 && c[3] == 0 && c[4] == 0) answerSynchronisation(unit, atUs, out);
            break;
        case INQUIRY_COMMAND:
            ++unit.inquiries;
            for (uint8_t b : INQUIRY_ANSWER) send(unit, atUs + REPLY_DELAY_US, b, out);
            break;
        case SET_FREQUENCY_COMMAND:
            unit.frequencyWord = static_cast<uint16_t>(c[1] | c[2] << 8);
            unit.frequencyWords.push_back(unit.frequencyWord);
            break;
        case READ_SIGNALS_COMMAND: sendBlock(unit, atUs, out); break;
        default: break;  // padding zeros and unknown bytes
    }
}

}  // namespace

UnitState makeUnit(const Settings& settings) {
    UnitState unit;
    unit.settings = settings;
    unit.random = settings.seed != 0 ? settings.seed : 1;
    return unit;
}

uint64_t byteTimeUs(long baud) { return baud > 0 ? static_cast<uint64_t>(11'000'000 / baud) : 11'000'000; }

void receiveByte(UnitState& unit, uint8_t byte, uint64_t atUs, std::vector<Emission>& out) {
    // An answer to every byte cannot go out faster than the bytes come in: what its transmit
    // FIFO cannot take is lost, as on a real UART (a pseudo-terminal delivers at any rate).
    const bool overrun = unit.lineFreeUs > atUs + TRANSMIT_FIFO_BYTES * byteTimeUs(unit.settings.baud);
    switch (unit.settings.fault) {
        case Fault::silent: return;
        case Fault::echo:
            if (!overrun) send(unit, atUs, byte, out);
            return;
        case Fault::garbage: {
            uint8_t junk = static_cast<uint8_t>(nextRandom(unit));
            if (junk == ANSWER_FIRST) junk = 0;
            if (!overrun) send(unit, atUs + REPLY_DELAY_US, junk, out);
            return;
        }
        default: break;
    }
    // The reset command is recognised wherever it falls, so that a command cut short (a program
    // that ended in the middle of one) cannot keep the unit out of step with the next handshake.
    unit.recentBytes = unit.recentBytes << 8 | byte;
    if (unit.recentBytes == RESET_SEQUENCE) {
        unit.command.clear();
        unit.synchronised = false;
        ++unit.resets;
        return;
    }
    unit.command.push_back(byte);
    if (unit.command.size() < commandLength(unit.command[0])) return;
    execute(unit, atUs, out);
    unit.command.clear();
}

uint16_t voltsToWord(double volts) {
    const long reading = std::lround(volts * 2048.0 / 10.0);
    return static_cast<uint16_t>(std::clamp(2048L - reading, 0L, 4095L));
}

std::vector<uint16_t> convertBlock(UnitState& unit) {
    const Circuit& c = unit.settings.circuit;
    const double hertz = unit.frequencyWord / 9.6;
    const double omega = 2.0 * std::numbers::pi * hertz;
    // Capacitor voltage over generator voltage of the series circuit.
    std::complex<double> gain(0.0, 0.0);
    if (omega > 0.0) {
        const std::complex<double> zc(0.0, -1.0 / (omega * c.capacitanceF));
        const std::complex<double> z(c.resistanceOhm, omega * c.inductanceH);
        gain = zc / (z + zc);
    }
    // The block starts at an arbitrary point of the generator's period.
    const double startPhase = 2.0 * std::numbers::pi * uniform(unit);
    std::vector<uint16_t> words(BLOCK_WORDS);
    for (int k = 0; k < BLOCK_WORDS; ++k) {
        const double tSeconds = k * SAMPLE_STEP_MS / 1000.0;
        const double phase = omega * tSeconds + startPhase;
        const bool second = (k % 2) == 1;
        const double volts = omega > 0.0
                                 ? (second ? c.generatorVolts * std::abs(gain) * std::sin(phase + std::arg(gain))
                                           : c.generatorVolts * std::sin(phase))
                                 : 0.0;
        const uint16_t channel = second ? 0x1000 : 0x0000;
        words[k] = static_cast<uint16_t>(channel | voltsToWord(volts + c.noiseVolts * gaussian(unit)));
    }
    return words;
}

bool parseFault(const std::string& name, Fault& fault) {
    static const struct {
        const char* name;
        Fault fault;
    } NAMES[] = {{"none", Fault::none},         {"silent", Fault::silent}, {"echo", Fault::echo},
                 {"wrong", Fault::wrongAnswer}, {"stall", Fault::stall},   {"garbage", Fault::garbage}};
    for (const auto& n : NAMES)
        if (name == n.name) {
            fault = n.fault;
            return true;
        }
    return false;
}

}  // namespace unit
