// The last experiment.
#include "experiment/signals.h"

namespace experiment {

// Holds the last experiment as shared globals; the small operations change only the counters and
// leave the samples alone, except resetSignalSet, which clears everything.
CircuitKind circuitKind = CircuitKind::SERIES;
SignalSet signalSet{};

void useUpExperiment() { signalSet.freshData = 0; }

void setExperimentCount(int16_t count) { signalSet.experimentCount = count; }

void resetExperimentCounters() {
    signalSet.experimentCount = 0;
    signalSet.freshData = 0;
}

void resetSignalSet() {
    circuitKind = CircuitKind::SERIES;
    signalSet = SignalSet{};
}

}  // namespace experiment
