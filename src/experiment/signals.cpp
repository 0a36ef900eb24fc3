// The last experiment.
#include "experiment/signals.h"

namespace experiment {

// Holds the last experiment and the circuit kind; the counter operations change single fields, so
// samples already taken survive them.
int16_t circuitKind = SERIES;
SignalSet signalSet{};

void useUpExperiment() { signalSet.freshData = 0; }

void setExperimentCount(int16_t count) { signalSet.experimentCount = count; }

void resetExperimentCounters() {
    signalSet.experimentCount = 0;
    signalSet.freshData = 0;
}

void resetSignalSet() {
    circuitKind = SERIES;
    signalSet = SignalSet{};
}

}  // namespace experiment
