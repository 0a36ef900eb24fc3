// The measurement run: circuit kind, generator frequency, acquisition, the result plot and the decision.
#pragma once

#include "ui/menu_outcome.h"

namespace experiment {

// Handler of the main menu's Experiment entry; its screens always end on one of their own, so it
// returns DONE (the main screen is redrawn). A kept experiment leaves signalSet with freshData
// 1; a dropped one, or a unit that could not measure, leaves freshData 0.
ui::HandlerResult runExperiment();

}  // namespace experiment
