// Three-point median filter.
#include "link/median_filter.h"

namespace apparatus {

namespace {

// By comparisons only: no arithmetic on the samples.
float median3(float a, float b, float c) {
    if (a < b) {
        if (b < c) return b;
        return a >= c ? a : c;
    }
    if (b > c) return b;
    return a >= c ? c : a;
}

}  // namespace

void medianFilter3(int16_t count, float* samples) {
    if (count < 3) return;
    float* x = samples;
    // Each median is taken from unfiltered values: the result for i − 1 is written only once
    // x[i − 1] has served as a neighbour.
    float prev = x[0];
    for (int i = 1; i <= count - 2; ++i) {
        const float m = median3(x[i - 1], x[i], x[i + 1]);
        x[i - 1] = prev;
        prev = m;
    }
    x[count - 1] = prev;
    x[count - 2] = prev;
    x[0] = x[1];
}

}  // namespace apparatus
