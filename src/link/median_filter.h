// Three-point median filter for the samples a measuring unit reads.
#pragma once

#include <cstdint>

namespace apparatus {

// In place: x[i] becomes the median of the unfiltered x[i − 1 .. i + 1] for 1 ≤ i ≤ n − 2; the
// first element then copies the second and the last the one before it. Fewer than 3 samples
// are left as they are.
void medianFilter3(int16_t count, float* samples);

}  // namespace apparatus
