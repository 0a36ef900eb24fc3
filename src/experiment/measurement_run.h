// The measurement run: circuit kind, generator frequency, acquisition, the result plot and the decision.
#pragma once

#include <cstdint>

namespace experiment {

// Handler of the main menu's Experiment entry; always returns 0 (the main screen is redrawn).
// A kept experiment leaves signalSet with freshData 1; a dropped one, or a unit that did not
// answer in time, leaves freshData 0.
int16_t runExperiment();

}  // namespace experiment
