// The experiment's reset: every global of experiment/ back to its program-start value.
#pragma once

namespace experiment {

// The signal set, the frequency screen, the circuit kind and the run's records.
void resetExperiment();

}  // namespace experiment
