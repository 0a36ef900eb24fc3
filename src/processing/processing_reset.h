// The processing's reset: every global of processing/ back to its program-start value.
#pragma once

namespace processing {

void resetProcessing();

}  // namespace processing
