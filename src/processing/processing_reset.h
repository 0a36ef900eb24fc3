// The processing's reset: every global of processing/ and of the layers below it back to its
// program-start value.
#pragma once

namespace processing {

// The experiment and what lies below it (experiment::resetExperiment), then the fit panels, the
// processing screen, the parameter entry and the recording.
void resetProcessing();

}  // namespace processing
