// The analysis' reset: every global of analysis/ back to its program-start value.
#pragma once

namespace analysis {

void resetAnalysis();

}  // namespace analysis
