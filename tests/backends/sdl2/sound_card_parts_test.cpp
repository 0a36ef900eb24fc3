// The sound card's pure parts: the generator's sine and the collection of captured frames.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "backends/sdl2/frame_collector.h"
#include "backends/sdl2/sine_generator.h"

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;

std::vector<float> render(sdl2::SineGenerator& g, int frames) {
    std::vector<float> out(2 * static_cast<std::size_t>(frames), 9.0f);
    g.render(out.data(), frames);
    return out;
}

TEST(SineGenerator, ChangesAtTheNextSampleWithThePhaseCarriedOver) {
    sdl2::SineGenerator g(48'000);
    g.set(1000.0, 0.5f);
    const std::vector<float> a = render(g, 100);
    g.set(250.0, 0.25f);
    const std::vector<float> b = render(g, 100);
    for (int n = 0; n < 100; ++n) {
        EXPECT_NEAR(a[2 * n], 0.5 * std::sin(TWO_PI * 1000.0 * n / 48'000), 1e-7) << n;
        const double phase = TWO_PI * 1000.0 * 100 / 48'000 + TWO_PI * 250.0 * n / 48'000;
        EXPECT_NEAR(b[2 * n], 0.25 * std::sin(phase), 1e-6) << n;
        EXPECT_EQ(a[2 * n + 1], 0.0f);
        EXPECT_EQ(b[2 * n + 1], 0.0f);
    }
}

TEST(SineGenerator, SilenceKeepsThePhaseAndOutOfRangeSettingsAreSilentOrClamped) {
    struct Case {
        double hertz;
        float level;
        float peak;       // the largest sample of a period and more
        bool keepsPhase;  // no frequency: the phase waits; a silent level lets it run on
    };
    // clang-format off
    const Case cases[] = {
        {0.0,      0.5f, 0.0f, true},
        {-50.0,    0.5f, 0.0f, true},
        {24'000.0, 0.5f, 0.0f, true},   // Nyquist and beyond would only alias
        {NAN,      0.5f, 0.0f, true},
        {1'000.0,  -1.f, 0.0f, false},
        {1'000.0,  2.0f, 1.0f, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        sdl2::SineGenerator g(48'000);
        g.set(1000.0, 0.5f);
        render(g, 7);
        const double before = g.phase();
        g.set(c.hertz, c.level);
        float peak = 0;
        const std::vector<float> out = render(g, 96);
        for (std::size_t i = 0; i < out.size(); i += 2) peak = std::max(peak, std::abs(out[i]));
        EXPECT_NEAR(peak, c.peak, 1e-6) << c.hertz << " " << c.level;
        EXPECT_EQ(g.phase() == before, c.keepsPhase) << c.hertz << " " << c.level;
    }
}

std::vector<float> frames(float from, std::size_t count) {
    std::vector<float> out;
    for (std::size_t k = 0; k < count; ++k)
        out.push_back(from + static_cast<float>(k)), out.push_back(-from - static_cast<float>(k));
    return out;
}

TEST(FrameCollector, TakesTheNextDeliveriesUpToTheFramesAskedForAndNothingOutsideACollection) {
    sdl2::FrameCollector collector;
    collector.write(frames(0, 5).data(), 5);  // before any record: dropped
    collector.start(10);
    collector.write(frames(5, 4).data(), 4);
    EXPECT_FALSE(collector.complete());
    EXPECT_EQ(collector.collected(), 4u);
    collector.write(frames(9, 512).data(), 512);  // one delivery more than needed
    ASSERT_TRUE(collector.complete());
    EXPECT_EQ(std::vector<float>(collector.frames(), collector.frames() + 20), frames(5, 10));
    // A stopped collection takes nothing, a new one starts afresh.
    collector.stop();
    collector.write(frames(0, 600).data(), 600);
    EXPECT_EQ(collector.collected(), 0u);
    collector.start(3);
    collector.write(frames(40, 2).data(), 2);
    EXPECT_EQ(collector.collected(), 2u);
    EXPECT_EQ(std::vector<float>(collector.frames(), collector.frames() + 4), frames(40, 2));
}

}  // namespace
