// The analysis' reset.
#include "analysis/analysis_reset.h"

#include "analysis/file_dialog.h"

namespace analysis {

void resetAnalysis() {
    resetFileDialog();
}

}  // namespace analysis
