// The experiment's reset.
#include "experiment/experiment_reset.h"

#include "experiment/circuit_model.h"
#include "experiment/frequency_selection.h"
#include "experiment/experiment_screen.h"
#include "experiment/signals.h"

namespace experiment {

void resetExperiment() {
    resetSignalSet();
    resetSimulation();
    resetFrequencySelection();
    resetExperimentScreen();
}

}  // namespace experiment
