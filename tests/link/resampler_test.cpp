// The resampler passes the experiment's band unchanged and keeps out what would alias on the
// unit's grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "link/resampler.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double RATE = 48000.0;

// Largest deviation from the sine itself (pass) or largest output (stop) over fractional positions.
double largestError(double hertz, bool stop) {
    const int frames = 1024;
    std::vector<float> x(2 * frames);
    for (int k = 0; k < frames; ++k) {
        x[2 * k] = static_cast<float>(0.9 * std::sin(TWO_PI * hertz * k / RATE + 0.3));
        x[2 * k + 1] = 0.0f;
    }
    double worst = 0.0;
    for (double at = 300.0; at < 700.0; at += 0.37) {
        const double v = apparatus::resampleAt(x.data(), frames, 2, 0, at);
        const double want = stop ? 0.0 : 0.9 * std::sin(TWO_PI * hertz * at / RATE + 0.3);
        worst = std::max(worst, std::fabs(v - want));
    }
    return worst / 0.9;
}

TEST(Resampler, PassesTheExperimentsBandAndStopsWhatWouldAlias) {
    struct Case {
        double hertz;
        bool stop;
        double limit;  // of full scale
    };
    // clang-format off
    const Case cases[] = {
        {50.0,    false, 3e-4},  // 0.03 %, a hundredth of what the experiment may err by
        {232.0,   false, 3e-4},
        {450.0,   false, 3e-4},
        {12100.0, true,  1e-3},  // one input's Nyquist frequency on the unit's grid
        {20000.0, true,  1e-3},
    };
    // clang-format on
    for (const Case& c : cases) {
        const double e = largestError(c.hertz, c.stop);
        std::printf("%.0f Hz: %.2g of full scale\n", c.hertz, e);
        EXPECT_LT(e, c.limit) << c.hertz << " Hz";
    }
}

TEST(Resampler, TooNearAnEndGivesNothing) {
    std::vector<float> x(2 * 400, 0.5f);
    EXPECT_EQ(apparatus::resampleAt(x.data(), 400, 2, 0, apparatus::RESAMPLER_HALF_TAPS - 2.0), 0.0);
    EXPECT_EQ(apparatus::resampleAt(x.data(), 400, 2, 0, 400.0 - apparatus::RESAMPLER_HALF_TAPS), 0.0);
    EXPECT_NEAR(apparatus::resampleAt(x.data(), 400, 2, 0, 200.25), 0.5, 1e-6);
}

}  // namespace
