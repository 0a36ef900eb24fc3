// Windowed-sinc interpolation.
#include "link/resampler.h"

#include <cmath>

namespace apparatus {
namespace {

constexpr double PI = 3.14159265358979323846;

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0(double x) {
    const double q = x * x / 4.0;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 40 && term > sum * 1e-16; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
    }
    return sum;
}

double kernel(double x) {
    const double half = RESAMPLER_HALF_TAPS;
    const double r = x / half;
    if (r <= -1.0 || r >= 1.0) return 0.0;
    const double window = besselI0(RESAMPLER_KAISER_BETA * std::sqrt(1.0 - r * r));
    const double a = 2.0 * RESAMPLER_CUTOFF * x;
    const double sinc = a == 0.0 ? 1.0 : std::sin(PI * a) / (PI * a);
    return sinc * window;
}

}  // namespace

double resampleAt(const float* interleaved, int frames, int channels, int channel, double position) {
    const auto base = static_cast<int>(std::floor(position));
    const int first = base - RESAMPLER_HALF_TAPS + 1;
    const int last = base + RESAMPLER_HALF_TAPS;
    if (first < 0 || last >= frames) return 0.0;
    double sum = 0.0;
    double weights = 0.0;
    for (int k = first; k <= last; ++k) {
        const double w = kernel(position - k);
        sum += w * interleaved[static_cast<long>(k) * channels + channel];
        weights += w;
    }
    // Unit gain at 0 Hz for every fractional position: the gain in the band of the experiment
    // then differs from 1 by far less than the converter's noise.
    return weights != 0.0 ? sum / weights : 0.0;
}

}  // namespace apparatus
