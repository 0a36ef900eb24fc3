// The processing's reset.
#include "processing/processing_reset.h"

#include "processing/fit_panels.h"
#include "processing/parameter_entry.h"
#include "processing/processing_screen.h"
#include "processing/recording.h"

namespace processing {

// Puts the processing globals back to their start state by calling the reset of each part in turn.
void resetProcessing() {
    resetFitPanels();
    resetProcessingScreen();
    resetParameterEntry();
    resetRecording();
}

}  // namespace processing
