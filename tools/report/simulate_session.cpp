// simulate-session CHAINS FREQUENCIES OUT.dat [MAX_RECORDS [series|parallel]]: a Simulation
// session without the screens, for a series (the default) or a parallel circuit kind. For every chain and frequency it
// simulates the signals with the program's own model, centres them as the measurement run does, fits them with the
// program's sine fit and records the result under the chain whose model circuit produced it; then saves the results
// file and prints each chain's exact f0 and Q.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "experiment/centring.h"
#include "experiment/circuit_model.h"
#include "experiment/signals.h"
#include "processing/sine_fit.h"
#include "results/results_file.h"
#include "results/results_table.h"

namespace {

constexpr int LOWEST_HZ = 50;  // the generator's range, in its 2 Hz steps
constexpr int HIGHEST_HZ = 450;
// A student measures around the resonance, about two and a half bandwidths to either side.
constexpr double SPAN_BANDWIDTHS = 2.5;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fputs("usage: simulate-session CHAINS FREQUENCIES OUT.dat [MAX_RECORDS [series|parallel]]\n", stderr);
        return 2;
    }
    int16_t kind = experiment::SERIES;
    if (argc == 6) {
        if (std::strcmp(argv[5], "parallel") == 0)
            kind = experiment::PARALLEL;
        else if (std::strcmp(argv[5], "series") != 0) {
            std::fputs("simulate-session: the circuit kind is series or parallel\n", stderr);
            return 2;
        }
    }
    const int chains = std::atoi(argv[1]);
    const int frequencies = std::atoi(argv[2]);
    const int maxRecords = argc >= 5 ? std::atoi(argv[4]) : results::MAX_RESULTS;
    if (chains < 1 || chains > results::MAX_CHAIN_NUMBER || frequencies < 1 || maxRecords < 1) {
        std::fputs("simulate-session: CHAINS 1..999, FREQUENCIES and MAX_RECORDS at least 1\n", stderr);
        return 2;
    }
    experiment::resetSimulation();
    results::resetResultsTable();
    experiment::SignalSet& s = experiment::signalSet;
    for (int i = 0; i < experiment::SAMPLE_COUNT; ++i) s.time[i] = static_cast<float>(2 * i) * experiment::SampleStep;

    int failed = 0;
    for (int chain = 1; chain <= chains; ++chain) {
        const auto circuit = static_cast<int16_t>((chain - 1) % experiment::MODEL_CIRCUIT_COUNT);
        const experiment::ModelResonance exact = experiment::modelResonance(circuit);
        const double lo = std::max<double>(LOWEST_HZ, exact.f0Hz - SPAN_BANDWIDTHS * exact.f0Hz / exact.q);
        const double hi = std::min<double>(HIGHEST_HZ, exact.f0Hz + SPAN_BANDWIDTHS * exact.f0Hz / exact.q);
        std::set<int> chosen;
        for (int k = 0; k < frequencies; ++k) {
            const double f = frequencies == 1 ? exact.f0Hz : lo + (hi - lo) * k / (frequencies - 1);
            chosen.insert(static_cast<int>(std::lround(f / 2.0)) * 2);
        }
        for (int f : chosen) {
            if (results::resultsTable.resultCount >= maxRecords) break;
            experiment::simulateSignals(static_cast<int16_t>(f), circuit);
            experiment::centre(s.input);
            experiment::centre(s.output);
            const std::optional<processing::ProcessingResult> r =
                processing::fitSignalPair(s.time, s.input, s.output, kind);
            if (!r) {
                ++failed;
                continue;
            }
            results::appendResult(static_cast<int16_t>(chain), r->frequency, r->amplitudeRatio, r->phaseDifference);
        }
        std::printf("chain %d: circuit %d, exact f0 %.4f Hz, Q %.4f, bandwidth %.4f Hz\n", chain, circuit, exact.f0Hz,
                    exact.q, exact.f0Hz / exact.q);
    }
    results::replaceResults(results::resultsTable.resultCount);
    const results::SaveResult saved = results::saveResultsAtomically(argv[3], results::resultsTable);
    if (saved.fault != results::SaveFault::NONE) {
        std::fprintf(stderr, "simulate-session: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%d records written to %s (%d experiments the sine fit refused)\n", results::resultsTable.resultCount,
                argv[3], failed);
    return 0;
}
