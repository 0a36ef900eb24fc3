// The analysis' reset: every global of analysis/ and of the layers below it back to its
// program-start value.
#pragma once

namespace analysis {

// The processing and what lies below it (processing::resetProcessing), then the file dialog,
// the analysis screen, the data view and the response graphs.
void resetAnalysis();

}  // namespace analysis
