// Centring a signal on the middle of its range.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "experiment/centring.h"

namespace {

// A signal between 1 and 4 (offset 2.5) comes out between −1.5 and 1.5, its shape kept.
TEST(Centring, TheExtremesBecomeEqualInMagnitude) {
    std::array<float, experiment::SAMPLE_COUNT> samples{};
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 1.0f + static_cast<float>(i % 4);
    experiment::centre(samples);
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -1.5f);
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 1.5f);
    EXPECT_EQ(samples[1], -0.5f);
    EXPECT_EQ(samples[6], 0.5f);
}

}  // namespace
