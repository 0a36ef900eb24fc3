// The experiment's reset: every global of experiment/ and of the layers below it back to its
// program-start value.
#pragma once

namespace experiment {

// The plotting pieces and what lies below them (plot::resetPlot), then the signal set, the
// random generator and the last simulation, the frequency screen, the
// circuit kind and the run's records.
void resetExperiment();

}  // namespace experiment
