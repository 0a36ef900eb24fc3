// The shared plot range and the range functions.
#include "plot/plot_range.h"

namespace plot {

PlotRange plotRange{};

void setPlotRange(const PlotRange& range) { plotRange = range; }

void resetPlotRange() { plotRange = PlotRange{}; }

float arrayMinimum(int16_t n, const float* values) {
    // This 0 looks the same as a real minimum of 0, so callers that must tell them apart check n
    // first.
    if (n < 1 || values == nullptr) return 0.0f;
    float m = values[0];
    for (int16_t i = 1; i < n; ++i)
        if (values[i] < m) m = values[i];
    return m;
}

float arrayMaximum(int16_t n, const float* values) {
    if (n < 1 || values == nullptr) return 0.0f;
    float m = values[0];
    // A not-a-number after values[0] loses every comparison and is skipped; one in values[0] stays
    // as the result.
    for (int16_t i = 1; i < n; ++i)
        if (values[i] > m) m = values[i];
    return m;
}

}  // namespace plot
