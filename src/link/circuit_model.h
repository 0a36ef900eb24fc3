// The circuit model that stands in for the measuring unit in Simulation mode: seven series RLC
// circuits, and the two signals the unit would read of one of them, with noise.
#pragma once

#include <array>
#include <cstdint>

#include "link/unit_grid.h"

namespace apparatus {

struct ModelCircuit {
    float resistanceKOhm = 0.0f;
    float capacitanceMicroF = 0.0f;
};

constexpr int16_t MODEL_CIRCUIT_COUNT = 7;
extern const std::array<ModelCircuit, MODEL_CIRCUIT_COUNT> modelCircuitTable;

// The program-wide pseudo-random generator (32-bit linear congruential, state 1 at start).
// Next value, 0..32767.
int16_t nextRandom();
// (next value · n) / 32768, truncated: rnd(2000) is 0..1999.
int16_t rnd(int16_t n);
// Puts the generator back to its start state, for tests.
void resetRandom();

// The circuit that an experiment simulates: 0 for lastChainNumber 0, else (lastChainNumber − 1) mod 7.
int16_t modelCircuitFor(int16_t lastChainNumber);

// What the model circuit does at one frequency; every value stored in single precision.
struct ModelResponse {
    float omega = 0.0f;                // rad/s
    float inductiveReactance = 0.0f;   // Ω
    float capacitiveReactance = 0.0f;  // Ω
    float reactance = 0.0f;            // Ω, inductive minus capacitive
    float resistance = 0.0f;           // Ω, with the added series resistance
    float impedance = 0.0f;            // Ω
    float current = 0.0f;              // A, at the nominal generator amplitude
    float outputPhase = 0.0f;          // rad, 0..π
};
ModelResponse modelResponse(int16_t frequencyHz, int16_t circuit);

// The exact resonance of a model circuit, in double precision: f0 = 1/(2π·√(LC)) and
// Q = √(L/C)/R with the added series resistance; what a fit of its measurements should find.
struct ModelResonance {
    double f0Hz = 0.0;
    double q = 0.0;
};
ModelResonance modelResonance(int16_t circuit);

// The parameters of a simulated experiment.
struct SimulatedExperiment {
    int16_t frequency = 0;  // Hz, after the random spread
    int16_t circuit = 0;
    float inputAmplitude = 0.0f;   // V
    float outputAmplitude = 0.0f;  // V
    ModelResponse response{};
};

// One simulated experiment: its parameters and the two signals, input 1 (the generator) and
// input 2 (the capacitor), in volts, both at the instants of input 1.
struct SimulatedSignals {
    SimulatedExperiment experiment{};
    Samples input{};
    Samples output{};
};

// One experiment at the generator frequency (Hz) on a model circuit (0..6, see modelCircuitFor).
// Draws 1026 random numbers.
SimulatedSignals simulateSignals(int16_t frequency, int16_t circuit);

// The experiment the model unit simulated last: written by its readings; read by tests and
// diagnostics.
extern SimulatedExperiment lastSimulation;

// The random generator and lastSimulation back to their program-start state.
void resetSimulation();

}  // namespace apparatus
