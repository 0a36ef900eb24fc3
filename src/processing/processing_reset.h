// The processing's reset: every global of processing/ back to its program-start value.
#pragma once

namespace processing {

// The fit panels, the processing screen, the parameter entry and the recording.
void resetProcessing();

}  // namespace processing
