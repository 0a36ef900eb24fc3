// What the analysis shows: the table of results or one of the two frequency-response graphs.
#pragma once

#include <cstdint>

namespace analysis {

enum class AnalysisView : uint8_t {
    TABLE_VIEW,
    AMPLITUDE_VIEW,  // the amplitude-frequency characteristic: amplitude ratios over frequency
    PHASE_VIEW,      // the phase-frequency characteristic: phase differences over frequency
};

}  // namespace analysis
