// The measuring unit as bytes in and bytes out: handshake, inquiry, generator frequency and
// blocks of the two inputs from a series resonant circuit, with fault modes for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace unit {

// The handshake and inquiry bytes the unit answers with.
constexpr uint8_t RESET_COMMAND = 0x52;                   // 'R' 00 00 00
constexpr uint8_t SYNC_FIRST = 0x55, SYNC_SECOND = 0xAA;  // then 00 00 00
constexpr uint8_t ANSWER_FIRST = 0x4F, ANSWER_SECOND = 0x4B;
constexpr uint8_t INQUIRY_COMMAND = 0x49;        // answer: 'V', version 1, 0
constexpr uint8_t SET_FREQUENCY_COMMAND = 0x46;  // 'F' low high
constexpr uint8_t READ_SIGNALS_COMMAND = 0x42;   // 'B': 1024 words, high byte first
constexpr uint8_t INQUIRY_ANSWER[3] = {0x56, 0x01, 0x00};
constexpr int BLOCK_WORDS = 1024;
constexpr double SAMPLE_STEP_MS = 0.02065;  // between two conversions, the inputs alternating

enum class Fault {
    none,
    silent,       // never answers
    echo,         // sends back every byte it receives
    wrongAnswer,  // answers the synchronisation with a wrong second byte
    stall,        // stops in the middle of a signal block
    garbage,      // answers every byte with a random one
};

// The circuit on the bench: generator into R, L and C in series; input 2 is the capacitor.
struct Circuit {
    double resistanceOhm = 100.0;
    double inductanceH = 0.1;
    double capacitanceF = 4.0e-6;  // resonance near 252 Hz
    double generatorVolts = 4.0;   // amplitude
    double noiseVolts = 0.02;      // standard deviation of the converter noise
};

struct Settings {
    long baud = 57600;
    Fault fault = Fault::none;
    int faultCount = 0;          // wrongAnswer: how many answers are wrong (0: all)
    int stallAfterBytes = 1000;  // stall: bytes of a block sent before it stops
    uint32_t seed = 1;
    Circuit circuit{};
};

// A byte the unit sends, with the time its last bit reaches the program.
struct Emission {
    uint64_t atUs = 0;
    uint8_t byte = 0;
};

struct UnitState {
    Settings settings{};
    bool synchronised = false;     // answered a synchronisation since the last reset
    std::vector<uint8_t> command;  // bytes of the command being received
    uint32_t recentBytes = 0;      // the last four bytes received, the latest lowest
    uint16_t frequencyWord = 0;    // generator frequency in steps of 1/9.6 Hz
    uint64_t lineFreeUs = 0;       // when the unit's transmitter is free again
    uint32_t random = 1;
    int wrongAnswersSent = 0;
    // What happened, for logs and tests.
    int resets = 0;
    int handshakes = 0;
    int inquiries = 0;
    int blocks = 0;
    std::vector<uint16_t> frequencyWords;
};

// A unit just switched on.
UnitState makeUnit(const Settings& settings);
// Microseconds one byte takes on the line (start bit, 8 data bits, 2 stop bits).
uint64_t byteTimeUs(long baud);
// A byte has arrived from the program at atUs: appends the unit's answer bytes to out.
void receiveByte(UnitState& unit, uint8_t byte, uint64_t atUs, std::vector<Emission>& out);
// One block as the unit converts it: input 1, input 2, ... with the channel in the top bits.
std::vector<uint16_t> convertBlock(UnitState& unit);
// The converter word of a voltage: 2048 - v*2048/10, within 0..4095.
uint16_t voltsToWord(double volts);
// Fault from its command-line name (none, silent, echo, wrong, stall, garbage).
bool parseFault(const std::string& name, Fault& fault);

}  // namespace unit
