// The experiment's reset.
#include "experiment/experiment_reset.h"

#include "experiment/experiment_screen.h"
#include "experiment/frequency_selection.h"
#include "experiment/signals.h"

namespace experiment {

// Resets the signals, the frequency choice and the screen records by calling each owner's own
// reset.
void resetExperiment() {
    resetSignalSet();
    resetFrequencySelection();
    resetExperimentScreen();
}

}  // namespace experiment
