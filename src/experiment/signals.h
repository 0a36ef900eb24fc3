// The last experiment: the circuit kind and 512 samples of input 1 and input 2 with their time axis.
#pragma once

#include <array>
#include <cstdint>

#include "link/circuit_kind.h"
#include "link/unit_grid.h"

namespace experiment {

using apparatus::CircuitKind;

// Chosen on the circuit kind screen of every run, kept between runs; read by processing.
extern CircuitKind circuitKind;

constexpr int16_t SAMPLE_COUNT = apparatus::SIGNAL_SAMPLES;
// Time between two conversions of the measuring unit (ms); one signal's samples are 2·SampleStep apart.
constexpr float SampleStep = apparatus::SAMPLE_STEP_MS;

struct SignalSet {
    std::array<float, SAMPLE_COUNT> time{};    // ms
    std::array<float, SAMPLE_COUNT> input{};   // V, input 1 (generator)
    std::array<float, SAMPLE_COUNT> output{};  // V, input 2 (element under study)
    int16_t sampleCount = 0;                   // 512 once an experiment has been kept
    int16_t experimentCount = 0;               // kept experiments (a loaded file sets its record count)
    int16_t freshData = 0;                     // 1 while a kept experiment awaits processing
};

// Written by the measurement run (and the simulation it calls) and the operations below; the
// processing and the loading of a results file go through them.
extern SignalSet signalSet;

// A result of the kept experiment is recorded: freshData 0, nothing left to process.
void useUpExperiment();

// A loaded results file counts its records as the experiments kept so far.
void setExperimentCount(int16_t count);

// Sets experimentCount and freshData to 0; samples and sampleCount stay.
void resetExperimentCounters();

// The signal set and the circuit kind back to their program-start state (all zero, series).
void resetSignalSet();

}  // namespace experiment
