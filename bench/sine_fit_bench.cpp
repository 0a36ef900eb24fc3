// The automatic fit's own time for one experiment: the model's worked experiment (200 Hz asked,
// circuit 0), centred as the measurement run leaves it.
//   build/bench/sine_fit_bench
#include <benchmark/benchmark.h>

#include "results/results_table.h"
#include "experiment/circuit_model.h"
#include "experiment/signals.h"
#include "plot/plot_range.h"
#include "processing/sine_fit.h"

namespace {

// Times the sine fit on one fixed pair of simulated signals. prepareExperiment resets the random
// sequence and the results table, simulates the signals, fills the time axis and centres both
// signals in the shared signalSet. fitOneExperiment does this once before the timed loop, so only
// the fit is measured, and the two benchmarks differ only in the circuit kind they pass.
void prepareExperiment() {
    experiment::resetRandom();
    results::resetResultsTable();
    experiment::simulateSignals(200, 0);
    experiment::SignalSet& s = experiment::signalSet;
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

void fitOneExperiment(benchmark::State& state, int16_t circuitKind) {
    prepareExperiment();
    const experiment::SignalSet& s = experiment::signalSet;
    for (auto _ : state) {
        // Nothing reads the result, so DoNotOptimize keeps the compiler from dropping the fit.
        std::optional<processing::ProcessingResult> result =
            processing::fitSignalPair(s.time, s.input, s.output, circuitKind);
        benchmark::DoNotOptimize(result);
    }
}

void seriesCircuit(benchmark::State& state) { fitOneExperiment(state, experiment::SERIES); }
void parallelCircuit(benchmark::State& state) { fitOneExperiment(state, experiment::PARALLEL); }

}  // namespace

BENCHMARK(seriesCircuit)->Unit(benchmark::kMicrosecond);
BENCHMARK(parallelCircuit)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
