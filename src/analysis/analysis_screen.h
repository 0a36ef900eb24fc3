// The analysis: the main-menu handler that shows the results as a paged table and as
// frequency-response graphs, and saves and loads results files from both views.
#pragma once

#include <cstdint>

namespace analysis {

// State of the running analysis; each start begins in the table view on page 0.
extern int16_t analysisView;    // TABLE_VIEW, AMPLITUDE_VIEW or PHASE_VIEW
extern int16_t pageStart;       // index of the first record in the table
extern int16_t lastTypedChain;  // default of the next chain dialog

// The main-menu handler: 1 when the table is empty (nothing shown but the notice), else 0.
int16_t runAnalysis();

// The help panels of the two views, until a key; return that key.
int16_t showDataHelp();
int16_t showGraphHelp();

// The loop's state back to its start values.
void resetAnalysisScreen();

}  // namespace analysis
