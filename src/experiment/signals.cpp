// The SignalSet of the last experiment.
#include "experiment/signals.h"

namespace experiment {

SignalSet signalSet{};

void resetExperimentCounters() {
    signalSet.experimentCount = 0;
    signalSet.freshData = 0;
}

void resetSignalSet() { signalSet = SignalSet{}; }

}  // namespace experiment
