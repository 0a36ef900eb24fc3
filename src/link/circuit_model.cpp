// Circuit model and signal simulation: the two signals the measuring unit would deliver.
#include "link/circuit_model.h"

#include <cmath>
#include <cstdint>

namespace apparatus {

// Computes noisy generator and capacitor signals for one of seven RLC circuits. simulateSignals
// draws a frequency near the requested one, has modelResponse work out reactances, current and
// phase, then fills both arrays sample by sample. The draws share one randomState, so a result
// depends on how many came before it since resetRandom. simulateSignals returns its parameters and
// leaves lastSimulation untouched.
const std::array<ModelCircuit, MODEL_CIRCUIT_COUNT> modelCircuitTable = {{
    {0.1f, 0.47f},
    {0.2f, 0.47f},
    {0.0f, 0.47f},
    {0.3f, 0.47f},
    {0.5f, 0.47f},
    {0.1f, 1.0f},
    {0.1f, 4.7f},
}};

SimulatedExperiment lastSimulation{};

namespace {

// Single-precision constants of the model.
constexpr float INDUCTANCE_H = 1.0f;
constexpr float SERIES_RESISTANCE_KOHM = 0.05f;
constexpr float GENERATOR_AMPLITUDE_V = 0.5f;
constexpr float NOISE_LEVEL = 0.05f;
constexpr float TWO = 2.0f;
constexpr int16_t FREQUENCY_SUBSTITUTE_HZ = 10;
// Double-precision constants.
constexpr double TWO_PI = 6.283185307179586;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double MICRO = 1e-6;
constexpr double SERIES_RESISTANCE_OHM = 50.0;  // SERIES_RESISTANCE_KOHM without its rounding to float
constexpr double MILLI = 0.001;
constexpr double AMPLITUDE_SPREAD = 0.01;

uint32_t randomState = 1;

// Relative noise of one sample, from −0.05 to just under 0.05.
float sampleNoise() { return static_cast<float>((rnd(2000) - 1000) * (double(NOISE_LEVEL) * double(TWO)) / 2000); }

}  // namespace

int16_t nextRandom() {
    // Unsigned arithmetic wraps modulo 2^32, which the recurrence relies on. State 1 becomes
    // 22695478, whose bits 16 to 30 give 346 as the first value.
    randomState = randomState * 22695477u + 1u;
    return static_cast<int16_t>((randomState >> 16) & 0x7FFF);
}

int16_t rnd(int16_t n) {
    // Widened to 32 bits because the product outgrows int16_t: 346 · 2000 = 692000, which divided
    // by 32768 gives 21.
    const int32_t product = int32_t(nextRandom()) * int32_t(n);
    return static_cast<int16_t>(product / 32768);
}

void resetRandom() { randomState = 1; }

int16_t modelCircuitFor(int16_t lastChainNumber) {
    if (lastChainNumber == 0) return 0;
    // Chain numbers are at least 1; a negative one still picks a circuit of the table.
    const int k = (int(lastChainNumber) - 1) % MODEL_CIRCUIT_COUNT;
    // A C++ remainder keeps the sign of the dividend: chain −1 gives −2, moved up to 5, while
    // chain 8 gives 0 like chain 1.
    return static_cast<int16_t>(k < 0 ? k + MODEL_CIRCUIT_COUNT : k);
}

ModelResponse modelResponse(int16_t frequencyHz, int16_t circuit) {
    const ModelCircuit& c = modelCircuitTable[static_cast<std::size_t>(circuit) % modelCircuitTable.size()];
    ModelResponse m;
    m.omega = static_cast<float>(frequencyHz * TWO_PI);
    m.inductiveReactance = static_cast<float>(1.0 * m.omega * INDUCTANCE_H);
    // frequencyHz must not be 0, since omega is a divisor; simulateSignals substitutes 10 Hz
    // before calling.
    m.capacitiveReactance = static_cast<float>(1.0 / (double(c.capacitanceMicroF) * m.omega * MICRO));
    m.reactance = m.inductiveReactance - m.capacitiveReactance;
    m.resistance = static_cast<float>((double(c.resistanceKOhm) + SERIES_RESISTANCE_KOHM) * 1.0 * 1000.0);
    const double x = m.reactance;
    const double r = m.resistance;
    m.impedance = static_cast<float>(std::sqrt(x * x + r * r));
    m.current = static_cast<float>(double(GENERATOR_AMPLITUDE_V) / m.impedance);
    // The capacitor voltage lags the current by π/2 and the current lags the generator by
    // atan(x/r), so at resonance π/2 remains.
    m.outputPhase = static_cast<float>(std::atan(x / r) + HALF_PI);
    return m;
}

ModelResonance modelResonance(int16_t circuit) {
    const ModelCircuit& c = modelCircuitTable[static_cast<std::size_t>(circuit) % modelCircuitTable.size()];
    const double inductance = INDUCTANCE_H;
    const double capacitance = double(c.capacitanceMicroF) * MICRO;
    const double resistance = double(c.resistanceKOhm) * 1000.0 + SERIES_RESISTANCE_OHM;
    // Circuit 0, with 150 Ω in all and 0.47 µF, gives f0 near 232 Hz and Q near 9.7.
    return {1.0 / (TWO_PI * std::sqrt(inductance * capacitance)), std::sqrt(inductance / capacitance) / resistance};
}

SimulatedSignals simulateSignals(int16_t frequency, int16_t circuit) {
    // Integer division truncates toward zero, so the shift runs from −2 to 1 Hz: a draw of 21
    // gives −979 / 500 = −1, and only a draw of 0 gives −2.
    int f = frequency + (rnd(2000) - 1000) / 500;
    if (f <= 0) f = FREQUENCY_SUBSTITUTE_HZ;
    if (f > INT16_MAX) f = INT16_MAX;

    SimulatedSignals out;
    SimulatedExperiment& s = out.experiment;
    s.frequency = static_cast<int16_t>(f);
    s.circuit = circuit;
    s.response = modelResponse(s.frequency, s.circuit);
    const float inputPhase = 0.0f;
    s.inputAmplitude = static_cast<float>((rnd(2000) - 1000) * AMPLITUDE_SPREAD / 2000 + GENERATOR_AMPLITUDE_V);
    // The current is the one at the nominal 0.5 V, so the random spread of inputAmplitude does not
    // carry over to the output.
    s.outputAmplitude = static_cast<float>(double(s.response.capacitiveReactance) * s.response.current);

    for (int i = 0; i < SIGNAL_SAMPLES; ++i) {
        // The sample instant i·2·SampleStep in milliseconds, converted to seconds.
        const double phaseAdvance = f * TWO_PI * i * MILLI * double(TWO) * double(SAMPLE_STEP_MS);
        const float n = sampleNoise();
        const float theta = static_cast<float>(phaseAdvance - inputPhase);
        out.input[i] = static_cast<float>((std::sin(double(theta)) + n) * s.inputAmplitude);
        const float n2 = sampleNoise();
        const float theta2 = static_cast<float>(phaseAdvance - s.response.outputPhase);
        out.output[i] = static_cast<float>((std::sin(double(theta2)) + n2) * s.outputAmplitude);
    }
    return out;
}

void resetSimulation() {
    resetRandom();
    lastSimulation = SimulatedExperiment{};
}

}  // namespace apparatus
