// Windowed-sinc interpolation through a table of the kernel.
#include "link/resampler.h"

#include <array>
#include <cmath>

namespace apparatus {
namespace {

constexpr double PI = 3.14159265358979323846;
// Table points per frame; linear interpolation between them errs by less than 1e-6.
constexpr int TABLE_STEPS = 64;
constexpr int TABLE_SIZE = RESAMPLER_HALF_TAPS * TABLE_STEPS + 2;

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0(double x) {
    const double q = x * x / 4.0;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 60 && term > sum * 1e-17; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
    }
    return sum;
}

double kernel(double x) {
    const double r = x / RESAMPLER_HALF_TAPS;
    if (r <= -1.0 || r >= 1.0) return 0.0;
    const double window = besselI0(RESAMPLER_KAISER_BETA * std::sqrt(1.0 - r * r));
    const double a = 2.0 * RESAMPLER_CUTOFF * x;
    const double sinc = a == 0.0 ? 1.0 : std::sin(PI * a) / (PI * a);
    return sinc * window;
}

// The kernel's right half (it is even), filled on first use.
const std::array<double, TABLE_SIZE>& kernelTable() {
    static const std::array<double, TABLE_SIZE> table = [] {
        std::array<double, TABLE_SIZE> t{};
        for (int k = 0; k < TABLE_SIZE; ++k)
            t[static_cast<std::size_t>(k)] = kernel(static_cast<double>(k) / TABLE_STEPS);
        return t;
    }();
    return table;
}

double tableKernel(const std::array<double, TABLE_SIZE>& table, double x) {
    const double at = std::fabs(x) * TABLE_STEPS;
    const auto k = static_cast<std::size_t>(at);
    if (k + 1 >= table.size()) return 0.0;
    const double t = at - static_cast<double>(k);
    return table[k] + t * (table[k + 1] - table[k]);
}

}  // namespace

double resampleAt(const float* interleaved, int frames, int channels, int channel, double position) {
    const auto base = static_cast<int>(std::floor(position));
    const int first = base - RESAMPLER_HALF_TAPS + 1;
    const int last = base + RESAMPLER_HALF_TAPS;
    if (first < 0 || last >= frames) return 0.0;
    const std::array<double, TABLE_SIZE>& table = kernelTable();
    double sum = 0.0;
    double weights = 0.0;
    for (int k = first; k <= last; ++k) {
        const double w = tableKernel(table, position - k);
        sum += w * interleaved[static_cast<long>(k) * channels + channel];
        weights += w;
    }
    // Unit gain at 0 Hz for every fractional position.
    return weights != 0.0 ? sum / weights : 0.0;
}

}  // namespace apparatus
