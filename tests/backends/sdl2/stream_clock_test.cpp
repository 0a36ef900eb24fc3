// The stream's time against the callbacks of a sound server: steady, in bursts, and with gaps.
#include "backends/sdl2/stream_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int FRAMES = 512;
constexpr double BUFFER_US = FRAMES * 1e6 / 48000;  // 10.67 ms
constexpr double DELAY_US = 26'000;

struct Callback {
    double atUs;     // on the clock
    double startUs;  // the speaker time its samples should start at
};
struct ClockCase {
    std::string name;
    std::vector<Callback> callbacks;
};

// Steady callbacks, one per buffer, from fromUs on; the samples follow on from startUs.
void steady(std::vector<Callback>& out, double fromUs, double startUs, int count) {
    for (int i = 0; i < count; ++i) out.push_back({fromUs + i * BUFFER_US, startUs + i * BUFFER_US});
}

TEST(StreamClock, FollowsTheStreamThroughBurstsAndGaps) {
    std::vector<ClockCase> cases;
    {
        ClockCase c{"steady", {}};
        steady(c.callbacks, 1e6, 1e6 - DELAY_US, 200);
        cases.push_back(c);
    }
    {
        // A server fills two buffers at once when the stream starts: the samples still follow on,
        // so the time neither goes back nor runs slow afterwards (a melody would be stretched).
        ClockCase c{"two buffers at once at the start", {{1e6, 1e6 - DELAY_US}}};
        steady(c.callbacks, 1e6 + 400, 1e6 - DELAY_US + BUFFER_US, 200);
        cases.push_back(c);
    }
    {
        // A server whose sink wakes late asks for the second buffer long after the first: the
        // stream starts then, and the changes stamped meanwhile are played late, not squeezed.
        for (double lateUs : {45'000.0, 600'000.0}) {
            ClockCase c{"late start by " + std::to_string(lateUs) + " us", {{1e6, 1e6 - DELAY_US}}};
            steady(c.callbacks, 1e6 + lateUs, 1e6 + lateUs - DELAY_US, 100);
            cases.push_back(c);
        }
    }
    {
        ClockCase c{"stalled in the middle", {}};
        steady(c.callbacks, 1e6, 1e6 - DELAY_US, 100);
        steady(c.callbacks, 1e6 + 100 * BUFFER_US + 300'000, 1e6 + 100 * BUFFER_US + 300'000 - DELAY_US, 100);
        cases.push_back(c);
    }
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        sdl2::StreamClock clock{48000, DELAY_US};
        for (std::size_t i = 0; i < c.callbacks.size(); ++i)
            ASSERT_NEAR(clock.next(c.callbacks[i].atUs, FRAMES), c.callbacks[i].startUs, 200) << "callback " << i;
    }
}

TEST(StreamClock, FollowsASoundCardThatRunsSlowWithoutJumps) {
    // The stream runs 3 % slow by the clock (SDL's disk driver does): over a minute it falls
    // almost two seconds behind, which the time follows a little at each callback.
    sdl2::StreamClock clock{48000, DELAY_US};
    double previous = clock.next(0, FRAMES);
    double worstStepUs = 0;
    double lastLagUs = 0;
    for (int i = 1; i < 60 * 94; ++i) {
        const double atUs = i * BUFFER_US * 1.03;
        const double start = clock.next(atUs, FRAMES);
        worstStepUs = std::max(worstStepUs, start - previous - BUFFER_US);
        previous = start;
        lastLagUs = atUs - DELAY_US - start;
    }
    EXPECT_LT(worstStepUs, 1'000);
    EXPECT_LT(lastLagUs, 25'000);
}

}  // namespace
