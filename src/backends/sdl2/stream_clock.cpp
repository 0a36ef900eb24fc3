// Steering the stream's time: forward at once when it falls far behind, else only gently.
#include "backends/sdl2/stream_clock.h"

namespace sdl2 {
namespace {

// A stream that has just started may still be waiting for its server: for its first callbacks,
// any lag behind the clock is taken up at once.
constexpr int STARTING_CALLBACKS = 8;
// Behind the clock by this much, the stream lost time: its time moves forward to the clock.
constexpr double BEHIND_US = 30'000.0;
// Ahead by this much the clock was wrong, not the stream: its time goes back to the clock.
constexpr double AHEAD_US = 100'000.0;
// Within this much of the clock it is left alone: callbacks come a millisecond or two early or
// late, and a server that asks for two buffers at once keeps the stream a buffer ahead.
constexpr double CLOSE_US = 12'000.0;
// Beyond that it is steered this share of the difference per callback, which follows a drift
// without a jump, even the 3 % of SDL's disk driver that the audio benchmarks record with.
constexpr double SLEW = 0.05;

}  // namespace

double StreamClock::next(double nowUs, int frames) {
    const double expectedUs = nowUs - delayUs;
    const double lagUs = expectedUs - cursorUs;
    if (!anchored || lagUs > BEHIND_US || lagUs < -AHEAD_US || (callbacks < STARTING_CALLBACKS && lagUs > 0)) {
        cursorUs = expectedUs;
        anchored = true;
    } else if (lagUs > CLOSE_US) {
        cursorUs += (lagUs - CLOSE_US) * SLEW;
    } else if (lagUs < -CLOSE_US) {
        cursorUs += (lagUs + CLOSE_US) * SLEW;
    }
    if (callbacks < STARTING_CALLBACKS) ++callbacks;
    const double startUs = cursorUs;
    cursorUs += frames * 1e6 / (rate > 0 ? rate : 48000);
    return startUs;
}

}  // namespace sdl2
