// The experiments' part of a session, taken as a whole and given back.
#include "experiment/experiment_session.h"

#include <algorithm>
#include <cmath>

#include "experiment/frequency_selection.h"

namespace experiment {
namespace {

// Copies the signals, circuit kind and generator frequency out of their globals into one record,
// and writes such a record back only after checking all of it. A rejected record therefore leaves
// the three globals as they were.
bool allFinite(const std::array<float, SAMPLE_COUNT>& values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

ExperimentSession experimentSession() {
    return {.signals = signalSet, .circuitKind = circuitKind, .generatorFrequency = generatorFrequency};
}

bool isExperimentSession(const ExperimentSession& session) {
    const SignalSet& s = session.signals;
    if (s.sampleCount != 0 && s.sampleCount != SAMPLE_COUNT) return false;
    if (s.experimentCount < 0 || (s.freshData != 0 && s.freshData != 1)) return false;
    // Fresh data with sampleCount 0 would announce a pending experiment that has no samples.
    if (s.freshData == 1 && s.sampleCount != SAMPLE_COUNT) return false;
    // The arrays are checked in full even when sampleCount is 0, because they are restored whole.
    if (!allFinite(s.time) || !allFinite(s.input) || !allFinite(s.output)) return false;
    if (session.circuitKind != CircuitKind::SERIES && session.circuitKind != CircuitKind::PARALLEL) return false;
    return session.generatorFrequency >= frequencyRange.minimum && session.generatorFrequency <= frequencyRange.maximum;
}

bool restoreExperimentSession(const ExperimentSession& session) {
    if (!isExperimentSession(session)) return false;
    signalSet = session.signals;
    circuitKind = session.circuitKind;
    generatorFrequency = session.generatorFrequency;
    return true;
}

}  // namespace experiment
