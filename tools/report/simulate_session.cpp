// simulate-session CHAINS FREQUENCIES OUT.dat [MAX_RECORDS [series|parallel]]: a Simulation
// session without the screens, for a series (the default) or a parallel circuit kind. For every
// chain and frequency it simulates the signals with the program's own model, centres them as the
// measurement run does, fits them with the program's sine fit and records the result under the
// chain whose model circuit produced it; then saves the results file and prints each chain's
// exact f0 and Q.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "experiment/centring.h"
#include "experiment/signals.h"
#include "link/circuit_model.h"
#include "processing/sine_fit.h"
#include "resonance_version.h"
#include "results/results_file.h"
#include "results/results_table.h"

namespace {

constexpr int LOWEST_HZ = 50;  // the generator's range, in its 2 Hz steps
constexpr int HIGHEST_HZ = 450;
// A student measures around the resonance, about two and a half bandwidths to either side.
constexpr double SPAN_BANDWIDTHS = 2.5;
constexpr auto USAGE =
    "usage: simulate-session CHAINS FREQUENCIES OUT.dat [MAX_RECORDS [series|parallel]]\n"
    "       simulate-session --help | --version\n";
constexpr auto HELP =
    "Makes a results file of a Simulation session without the screens: CHAINS chains (1..999) of\n"
    "FREQUENCIES frequencies each around the resonance of the chain's model circuit, at most\n"
    "MAX_RECORDS records (300), for a series (the default) or a parallel circuit.\n";

struct Session {
    int chains = 0, frequencies = 0, maxRecords = results::MAX_RESULTS;
    experiment::CircuitKind kind = experiment::CircuitKind::SERIES;
    const char* path = nullptr;
};

// The session the arguments ask for; false after a message.
bool readArguments(int argc, char** argv, Session& s) {
    if (argc < 4 || argc > 6) {
        std::fputs(USAGE, stderr);
        return false;
    }
    if (argc == 6) {
        if (std::strcmp(argv[5], "parallel") == 0)
            s.kind = experiment::CircuitKind::PARALLEL;
        else if (std::strcmp(argv[5], "series") != 0) {
            std::fputs("simulate-session: the circuit kind is series or parallel\n", stderr);
            return false;
        }
    }
    s.chains = std::atoi(argv[1]);
    s.frequencies = std::atoi(argv[2]);
    s.path = argv[3];
    if (argc >= 5) s.maxRecords = std::atoi(argv[4]);
    if (s.chains < 1 || s.chains > results::MAX_CHAIN_NUMBER || s.frequencies < 1 || s.maxRecords < 1) {
        std::fputs("simulate-session: CHAINS 1..999, FREQUENCIES and MAX_RECORDS at least 1\n", stderr);
        return false;
    }
    return true;
}

// Records one chain; returns how many experiments the sine fit refused.
int recordChain(const Session& session, int chain) {
    const auto circuit = static_cast<int16_t>((chain - 1) % apparatus::MODEL_CIRCUIT_COUNT);
    const apparatus::ModelResonance exact = apparatus::modelResonance(circuit);
    const double lo = std::max<double>(LOWEST_HZ, exact.f0Hz - SPAN_BANDWIDTHS * exact.f0Hz / exact.q);
    const double hi = std::min<double>(HIGHEST_HZ, exact.f0Hz + SPAN_BANDWIDTHS * exact.f0Hz / exact.q);
    std::set<int> chosen;
    for (int k = 0; k < session.frequencies; ++k) {
        const double f = session.frequencies == 1 ? exact.f0Hz : lo + (hi - lo) * k / (session.frequencies - 1);
        chosen.insert(static_cast<int>(std::lround(f / 2.0)) * 2);
    }
    experiment::SignalSet& s = experiment::signalSet;
    int failed = 0;
    for (int f : chosen) {
        if (results::resultsTable.resultCount >= session.maxRecords) break;
        const apparatus::SimulatedSignals simulated = apparatus::simulateSignals(static_cast<int16_t>(f), circuit);
        s.input = simulated.input;
        s.output = simulated.output;
        experiment::centre(s.input);
        experiment::centre(s.output);
        const std::optional<processing::ProcessingResult> r =
            processing::fitSignalPair(s.time, s.input, s.output, session.kind);
        if (!r) {
            ++failed;
            continue;
        }
        results::appendResult(static_cast<int16_t>(chain), r->frequency, r->amplitudeRatio, r->phaseDifference);
    }
    std::printf("chain %d: circuit %d, exact f0 %.4f Hz, Q %.4f, bandwidth %.4f Hz\n", chain, circuit, exact.f0Hz,
                exact.q, exact.f0Hz / exact.q);
    return failed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s%s", USAGE, HELP);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("simulate-session %s\n", RESONANCE_VERSION_LINE);
        return 0;
    }
    Session session;
    if (!readArguments(argc, argv, session)) return 2;
    apparatus::resetSimulation();
    results::resetResultsTable();
    experiment::SignalSet& s = experiment::signalSet;
    for (int i = 0; i < experiment::SAMPLE_COUNT; ++i) s.time[i] = static_cast<float>(2 * i) * experiment::SampleStep;
    int failed = 0;
    for (int chain = 1; chain <= session.chains; ++chain) failed += recordChain(session, chain);
    results::replaceResults(results::resultsTable.resultCount);
    const results::SaveResult saved = results::saveResultsAtomically(session.path, results::resultsTable);
    if (saved.fault != results::SaveFault::NONE) {
        std::fprintf(stderr, "simulate-session: cannot write %s\n", session.path);
        return 1;
    }
    std::printf("%d records written to %s (%d experiments the sine fit refused)\n", results::resultsTable.resultCount,
                session.path, failed);
    return 0;
}
