// The analysis' reset.
#include "analysis/analysis_reset.h"

#include "analysis/analysis_screen.h"
#include "analysis/data_view.h"
#include "analysis/file_dialog.h"
#include "analysis/response_graphs.h"

namespace analysis {

// Delegates to each part's own reset, so an analysis global is restored only if one of these
// covers it.
void resetAnalysis() {
    resetFileDialog();
    resetAnalysisScreen();
    resetDataView();
    resetResponseGraphs();
}

}  // namespace analysis
