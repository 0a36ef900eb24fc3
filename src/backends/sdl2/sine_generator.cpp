// A phase accumulator in double precision: after hours of playing the sine is as clean as at first.
#include "backends/sdl2/sine_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sdl2 {
namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;

}  // namespace

SineGenerator::SineGenerator(int sampleRate) : rate_(sampleRate > 0 ? sampleRate : 48000) {}

void SineGenerator::set(double hertz, float level) {
    // NaN fails both tests and gives silence.
    step_ = hertz > 0 && hertz < rate_ / 2 ? TWO_PI * hertz / rate_ : 0;
    level_ = level > 0 ? std::min(level, 1.0f) : 0.0f;
}

void SineGenerator::render(float* stereo, int frames) {
    for (int i = 0; i < frames; ++i) {
        stereo[2 * i] = step_ > 0 ? level_ * static_cast<float>(std::sin(phase_)) : 0.0f;
        stereo[2 * i + 1] = 0.0f;
        phase_ += step_;
        if (phase_ >= TWO_PI) phase_ -= TWO_PI;
    }
}

}  // namespace sdl2
