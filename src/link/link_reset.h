// The link's reset: every global of link/ back to its program-start value.
#pragma once

namespace apparatus {

// The operating mode back to the build's start value, the serial port closed and its state
// cleared, the sound card unit (and its calibration) as at start, the circuit model's random
// sequence at its start, and the first unit the program carries chosen.
void resetLink();

}  // namespace apparatus
