// Centring a signal read from the measuring unit on the middle of its range.
#include "experiment/centring.h"

#include "plot/plot_range.h"

namespace experiment {

void centre(std::array<float, SAMPLE_COUNT>& samples) {
    const float lo = plot::arrayMinimum(SAMPLE_COUNT, samples.data());
    const float hi = plot::arrayMaximum(SAMPLE_COUNT, samples.data());
    const float mid = (hi + lo) * 0.5f;
    for (float& v : samples) v -= mid;
}

}  // namespace experiment
