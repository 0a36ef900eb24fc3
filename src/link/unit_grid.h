// The measuring unit's time grid: 512 samples of each input, input 1 and input 2 converted
// alternately, one step apart.
#pragma once

#include <array>

namespace apparatus {

constexpr int SIGNAL_SAMPLES = 512;
// Time between two conversions, in milliseconds; the samples of one input are two steps apart.
constexpr float SAMPLE_STEP_MS = 0.02065f;

// One input's samples of a reading, in volts (or the sound card's full-scale units).
using Samples = std::array<float, SIGNAL_SAMPLES>;

}  // namespace apparatus
