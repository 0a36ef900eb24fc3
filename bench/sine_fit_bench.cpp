// The automatic fit's own time for one experiment: the model's worked experiment (200 Hz asked,
// circuit 0), centred as the measurement run leaves it.
//   build/bench/sine_fit_bench
#include <benchmark/benchmark.h>

#include "results/results_table.h"
#include "experiment/signals.h"
#include "link/circuit_model.h"
#include "plot/plot_range.h"
#include "processing/sine_fit.h"

namespace {

// Times fitSignalPair on one prepared signal pair, once as a series and once as a parallel
// circuit. prepareExperiment fills the global signalSet, which fitOneExperiment then reads through
// a const reference. It runs once before the timed loop, so making and centring the signals is not
// measured, and each iteration fits the same samples.
void prepareExperiment() {
    apparatus::resetRandom();
    results::resetResultsTable();
    const apparatus::SimulatedSignals simulated = apparatus::simulateSignals(200, 0);
    experiment::SignalSet& s = experiment::signalSet;
    s.input = simulated.input;
    s.output = simulated.output;
    // Neighbouring samples lie two sample steps apart: index 3 is at 6 steps.
    for (int i = 0; i < experiment::SAMPLE_COUNT; ++i) s.time[i] = static_cast<float>(2 * i) * experiment::SampleStep;
    for (auto* signal : {&s.input, &s.output}) {
        // The midpoint between the extremes, not the mean: a signal from -1 to 3 has mid 1 and
        // becomes -2 to 2.
        const float mid = (plot::arrayMaximum(experiment::SAMPLE_COUNT, signal->data()) +
                           plot::arrayMinimum(experiment::SAMPLE_COUNT, signal->data())) *
                          0.5f;
        for (float& v : *signal) v -= mid;
    }
}

void fitOneExperiment(benchmark::State& state, experiment::CircuitKind circuitKind) {
    prepareExperiment();
    const experiment::SignalSet& s = experiment::signalSet;
    for (auto _ : state) {
        std::optional<processing::ProcessingResult> result =
            processing::fitSignalPair(s.time, s.input, s.output, circuitKind);
        // Makes the result count as used, so that the compiler cannot drop the fit.
        benchmark::DoNotOptimize(result);
    }
}

void seriesCircuit(benchmark::State& state) { fitOneExperiment(state, experiment::CircuitKind::SERIES); }
void parallelCircuit(benchmark::State& state) { fitOneExperiment(state, experiment::CircuitKind::PARALLEL); }

}  // namespace

BENCHMARK(seriesCircuit)->Unit(benchmark::kMicrosecond);
BENCHMARK(parallelCircuit)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
