// The value range of the plot on the screen, and the small functions that compute ranges.
#pragma once

#include <cstdint>

namespace plot {

struct PlotRange {
    float xmin = 0.0f;
    float xmax = 0.0f;
    float ymin = 0.0f;
    float ymax = 0.0f;
};

// Set by every screen that draws a data plot (setPlotRange); the screens pass it on to the axes
// and the cursor.
extern PlotRange plotRange;

void setPlotRange(const PlotRange& range);

void resetPlotRange();

inline float largerOf(float a, float b) { return a > b ? a : b; }
inline float smallerOf(float a, float b) { return a <= b ? a : b; }

// Smallest / largest of values[0..n−1], scanning from values[0]; 0 when n < 1.
float arrayMinimum(int16_t n, const float* values);
float arrayMaximum(int16_t n, const float* values);

}  // namespace plot
