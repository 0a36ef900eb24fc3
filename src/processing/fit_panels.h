// The screens around the automatic fit: the warning when a signal cannot be fitted, and the
// fitted values shown before they are recorded.
#pragma once

#include <cstdint>
#include <optional>

#include "processing/sine_fit.h"
#include "ui/panel.h"

namespace processing {

// Records of the two panels, computed from the screen metrics before each use.
struct FitPanels {
    ui::Panel failure;
    ui::Panel results;
    ui::BorderFrame frame;
};
// Written by computeFitPanels.
extern FitPanels fitPanels;

void computeFitPanels();

// The warning that the experiment cannot be processed, over the screen until any key.
void showFitFailure();

// The fit of the kept experiment (experiment::signalSet, experiment::circuitKind), the keyboard
// buffer emptied first; nothing, after the warning until a key, when it cannot be fitted.
std::optional<ProcessingResult> fitKeptExperiment();

// The fitted values over the screen until ENTER (record) or ESC (do not record); returns that
// key. A value too wide for its field shows as a row of '*' as wide as the field.
int16_t showProcessingResults(const ProcessingResult& result);

// The records back to their start state (for tests).
void resetFitPanels();

}  // namespace processing
