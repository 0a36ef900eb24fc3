// Centring a signal read from the measuring unit on the middle of its range.
#pragma once

#include <array>

#include "experiment/signals.h"

namespace experiment {

// Removes the mid-range of a signal, so that its extremes are equal in magnitude.
void centre(std::array<float, SAMPLE_COUNT>& samples);

}  // namespace experiment
