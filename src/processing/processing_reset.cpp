// The processing's reset.
#include "processing/processing_reset.h"

#include "processing/fit_panels.h"

namespace processing {

void resetProcessing() {
    resetFitPanels();
}

}  // namespace processing
