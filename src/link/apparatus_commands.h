// Commands of the measuring unit: the generator frequency and one block of the two inputs.
#pragma once

#include <cstdint>

#include "link/unit_grid.h"
#include "link/unit_outcomes.h"

namespace apparatus {

constexpr uint8_t SET_FREQUENCY_COMMAND = 0x46;  // 'F', then the frequency word low, high
constexpr uint8_t READ_SIGNALS_COMMAND = 0x42;   // 'B'; 1024 words come back, high byte first
constexpr int BLOCK_BYTES = 4 * SIGNAL_SAMPLES;

// The frequency word the unit counts in: steps of 1/9.6 Hz.
uint16_t frequencyWord(float hertz);
// Sends the set-frequency command; false when a byte could not be sent (no answer is expected).
bool setGeneratorFrequency(float hertz);
// Ticks the whole block may take at the open port's baud rate: twice its transfer time plus 1 s.
int32_t blockTimeLimit(long baud);
// Volts of one word of a block: the low 12 bits count, 0x0800 is 0 V, 0x0000 is +10 V.
float wordToVolts(uint16_t word);
// Reads one block into the two arrays (input 1, input 2), after dropping any bytes still waiting:
// READ, or TIMED_OUT with both arrays as they were.
SignalsOutcome readSignals(float* input, float* output);

}  // namespace apparatus
