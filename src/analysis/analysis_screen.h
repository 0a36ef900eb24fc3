// The analysis: the main-menu handler that shows the results as a paged table and as
// frequency-response graphs, and saves and loads results files from both views.
#pragma once

#include <cstdint>

#include "analysis/analysis_view.h"
#include "ui/menu_outcome.h"

namespace analysis {

// State of the running analysis; each start begins in the table view on page 0.
extern AnalysisView analysisView;
extern int16_t pageStart;       // index of the first record in the table
extern int16_t lastTypedChain;  // default of the next chain dialog

// The main-menu handler: NOTHING_DONE when the table is empty (nothing shown but the notice),
// else DONE.
ui::HandlerResult runAnalysis();

// The help panels of the two views, until a key; return that key.
int16_t showDataHelp();
int16_t showGraphHelp();

// The loop's state back to its start values.
void resetAnalysisScreen();

}  // namespace analysis
