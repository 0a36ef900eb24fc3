// The automatic sine fit: amplitude, frequency and phase of both signals from their zero
// crossings, and the three values kept for an experiment.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "experiment/signals.h"

namespace processing {

constexpr float knownResistance = 10000.0f;  // Ω, gives the input current of a parallel circuit
constexpr float knownCapacitance = 4.7e-7f;  // F, gives the output current of a parallel circuit
constexpr double TWO_PI = 6.283185307179586;
constexpr int16_t MAX_CROSSINGS = 20;    // crossings used per signal; the search stops there
constexpr double SINGULAR_LIMIT = 1e-6;  // smallest determinant a straight-line fit accepts

// The nine fitted values; the last three are what the results table keeps.
struct ProcessingResult {
    float inputAmplitude = 0.0f;   // V
    float inputFrequency = 0.0f;   // Hz
    float inputPhase = 0.0f;       // degrees
    float outputAmplitude = 0.0f;  // V
    float outputFrequency = 0.0f;  // Hz
    float outputPhase = 0.0f;      // degrees, corrected for the later conversion of input 2
    float amplitudeRatio = 0.0f;   // output/input (of the currents for a parallel circuit)
    float frequency = 0.0f;        // Hz, mean of the two frequencies
    float phaseDifference = 0.0f;  // degrees, output minus input, in −180..180
};

// y = slope·x + intercept.
struct LineFit {
    float slope = 0.0f;
    float intercept = 0.0f;
};

// What fitSignal finds in one signal.
struct SignalFit {
    float amplitude = 0.0f;  // V; on failure half the peak-to-peak swing
    float period = 0.0f;     // ms; written only on success
    float phase = 0.0f;      // degrees, of A·sin(2π·f·t + phase); written only on success
    int16_t crossingCount = 0;
    std::array<float, MAX_CROSSINGS> crossings{};  // ms, the first crossingCount in time order
    int16_t firstDirection = 0;                    // +1 rising, −1 falling
};

// Least-squares line through the points first..last (inclusive) of x and y. False, and the
// result left as it was, when the points do not fix a line (determinant below SINGULAR_LIMIT).
bool fitStraightLine(int16_t first, int16_t last, const float* x, const float* y, LineFit& result);

// In an ascending array (array[1] > array[0]) the first index whose value is at least value,
// otherwise the first whose value is at most value; count − 1 when there is none. count ≥ 2.
int16_t findFirstReaching(int16_t count, const float* array, float value);

// Fits one signal of count samples at the given times (ms). Returns 0 when the signal cannot be
// fitted (fewer than two crossings, two crossings in the same direction in a row, or values
// that would not be finite), otherwise ±1, the direction of the last crossing.
int16_t fitSignal(int16_t count, const float* time, const float* signal, SignalFit& fit);

// A phase difference brought into −180..180 by one turn at most.
float wrapPhaseDifference(float degrees);

// Fits both signals of an experiment of the circuit kind;
// nothing when either signal cannot be fitted or a value would not be finite in single
// precision. Touches neither the screen nor any global.
std::optional<ProcessingResult> fitSignalPair(const std::array<float, experiment::SAMPLE_COUNT>& time,
                                              const std::array<float, experiment::SAMPLE_COUNT>& input,
                                              const std::array<float, experiment::SAMPLE_COUNT>& output,
                                              experiment::CircuitKind circuitKind);

}  // namespace processing
