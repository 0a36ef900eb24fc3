// Band-limited square wave with soft start and stop and a DC blocker, the way a speaker cone moves.
#include "platform/private/speaker_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {
namespace {

constexpr float VOLUME = 0.3f;
constexpr double RAMP_SECONDS = 0.0007;  // fade in and out: no pop, yet short tones stay clicks
constexpr double DC_CUTOFF_HZ = 20.0;
// An off followed by an on within the fade time joins the two tones.
constexpr uint64_t JOIN_US = static_cast<uint64_t>(RAMP_SECONDS * 1e6);
// Late changes are played with their spacing kept; after a quiet spell (silent, nothing waiting)
// they go back to their stamps. A tone that sounds on is no quiet spell: going back then would
// cut it short.
constexpr double LATE_RESET_US = 250000.0;

// Correction of a step's discontinuity over the samples next to it (polynomial band-limited step).
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

SpeakerSynth::SpeakerSynth(int sampleRate)
    : rate_(sampleRate > 0 ? sampleRate : 48000),
      rampStep_(static_cast<float>(1.0 / (RAMP_SECONDS * rate_))),
      dcPole_(static_cast<float>(1.0 - 2.0 * std::numbers::pi * DC_CUTOFF_HZ / rate_)) {}

void SpeakerSynth::schedule(uint64_t atUs, unsigned hertz) {
    if (!waiting_.empty() && atUs < waiting_.back().atUs) atUs = waiting_.back().atUs;
    if (waiting_.size() >= MAX_WAITING) {
        waiting_.back().hertz = hertz;
        return;
    }
    waiting_.push_back({atUs, hertz});
}

void SpeakerSynth::stop() {
    waiting_.clear();
    hertz_ = 0;
    attacking_ = false;
}

void SpeakerSynth::setMuted(bool muted) {
    // Muted from the start: nothing fades out.
    if (muted && level_ == 0) gain_ = 0;
    muted_ = muted;
}

bool SpeakerSynth::sounding() const { return level_ > 0 || hertz_ != 0 || !waiting_.empty(); }

void SpeakerSynth::apply(unsigned hertz) {
    if (hertz >= MAX_AUDIBLE_HZ) hertz = 0;
    if (hertz != 0) {
        // From silence a tone starts at the beginning of its period, as the cone does.
        if (level_ == 0) phase_ = 0;
        if (hertz_ == 0) attacking_ = true;
        waveHz_ = hertz;
    }
    hertz_ = hertz;
}

float SpeakerSynth::nextSample() {
    // Muted time moves the tone exactly as audible time does; only what is heard fades.
    const bool on = hertz_ != 0 || attacking_;
    level_ = on ? std::min(1.0f, level_ + rampStep_) : std::max(0.0f, level_ - rampStep_);
    if (level_ >= 1.0f) attacking_ = false;
    gain_ = muted_ ? std::max(0.0f, gain_ - rampStep_) : std::min(1.0f, gain_ + rampStep_);

    float x = 0;
    if (level_ > 0 && waveHz_ > 0) {
        const double dt = waveHz_ / rate_;
        double v = phase_ < 0.5 ? 1.0 : -1.0;
        v += polyBlep(phase_, dt);
        v -= polyBlep(std::fmod(phase_ + 0.5, 1.0), dt);
        phase_ += dt;
        if (phase_ >= 1.0) phase_ -= 1.0;
        x = static_cast<float>(v) * level_ * gain_ * VOLUME;
    }
    // A one-pole high-pass takes out the DC of a wave that sits on one side while it fades.
    const float y = x - previousIn_ + dcPole_ * previousOut_;
    previousIn_ = x;
    previousOut_ = y;
    return y;
}

void SpeakerSynth::render(float* out, int frames, double startUs) {
    const double sampleUs = 1e6 / rate_;
    if (!waiting_.empty() && waiting_.front().atUs + lateShiftUs_ < startUs)
        lateShiftUs_ = startUs - static_cast<double>(waiting_.front().atUs);
    for (int i = 0; i < frames; ++i) {
        const double t = startUs + i * sampleUs;
        while (!waiting_.empty() && waiting_.front().atUs + lateShiftUs_ <= t) {
            const Change change = waiting_.front();
            waiting_.pop_front();
            lastChangeUs_ = t;
            // An off with an on close behind it is a change of pitch: the wave goes on without
            // fading out and in, which would be heard as a buzz at the rate of the pairs.
            if (change.hertz == 0 && hertz_ != 0 && !waiting_.empty() && waiting_.front().hertz != 0 &&
                waiting_.front().atUs < change.atUs + JOIN_US)
                continue;
            apply(change.hertz);
        }
        out[i] = nextSample();
    }
    if (waiting_.empty() && hertz_ == 0 && lateShiftUs_ > 0 && startUs - lastChangeUs_ > LATE_RESET_US)
        lateShiftUs_ = 0;
}

}  // namespace platform
