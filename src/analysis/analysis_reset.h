// The analysis' reset: every global of analysis/ back to its program-start value.
#pragma once

namespace analysis {

// The file dialog, the analysis screen, the data view and the response graphs.
void resetAnalysis();

}  // namespace analysis
