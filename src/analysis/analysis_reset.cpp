// The analysis' reset.
#include "analysis/analysis_reset.h"

#include "analysis/analysis_screen.h"
#include "analysis/data_view.h"
#include "analysis/file_dialog.h"
#include "analysis/response_graphs.h"
#include "processing/processing_reset.h"

namespace analysis {

// Returns the analysis to its start state by running the processing reset first, then one reset
// for each analysis unit.
void resetAnalysis() {
    processing::resetProcessing();
    resetFileDialog();
    resetAnalysisScreen();
    resetDataView();
    resetResponseGraphs();
}

}  // namespace analysis
