// The simulated sound card: steady-state sines of the generator's history, seen through the
// card's faults at the capture's frame times.
#include "simulated_sound_card.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core.h"

namespace tests {
namespace {

using platform::SoundCardFault;

constexpr double TWO_PI = 2.0 * std::numbers::pi;

// The coupling capacitor of an input: a first-order high-pass.
std::complex<double> highPass(double hertz, double cutoffHz) {
    if (cutoffHz <= 0) return 1.0;
    const std::complex<double> jw(0.0, hertz / cutoffHz);
    return jw / (1.0 + jw);
}

// Waits on the virtual clock as a capture waits for its frames, the display and timed keys alive.
void waitUntil(uint64_t untilUs) { platform::waitForClockUs(untilUs); }

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A uniform value in (0, 1] from a hash.
double unit(uint64_t h) { return (static_cast<double>(h >> 11) + 1.0) / 9007199254740992.0; }

}  // namespace

SoundCardFaults SoundCardFaults::ideal() {
    SoundCardFaults f;
    f.input2Gain = 1.0;
    f.delayedInput = 0;
    f.input1HighPassHz = 0;
    f.input2HighPassHz = 0;
    f.noiseRms = 0;
    f.latencyUs = 0;
    f.driftPpm = 0;
    return f;
}

std::vector<std::string> SimulatedSoundCard::names() {
    if (faults.openFault == SoundCardFault::NO_DEVICE) return {};
    return deviceNames;
}

SoundCardFault SimulatedSoundCard::open(const char* name) {
    close();
    if (faults.openFault != SoundCardFault::NONE) return faults.openFault;
    const std::string wanted = name != nullptr ? name : "";
    if (deviceNames.empty()) return SoundCardFault::NO_DEVICE;
    if (!wanted.empty() && std::find(deviceNames.begin(), deviceNames.end(), wanted) == deviceNames.end())
        return SoundCardFault::NO_DEVICE;
    open_ = true;
    lost_ = false;
    moved_ = false;
    name_ = wanted.empty() ? deviceNames.front() : wanted;
    openUs_ = static_cast<double>(platform::emulatedUs());
    history_.assign(1, GeneratorSetting{openUs_, 0, 0, 0});
    lastStartUs_ = 0;
    records_ = 0;
    return SoundCardFault::NONE;
}

void SimulatedSoundCard::close() {
    open_ = false;
    lost_ = false;
    moved_ = false;
    name_.clear();
}

SoundCardFault SimulatedSoundCard::fault() {
    if (!open_) return SoundCardFault::NO_DEVICE;
    if (lost_) return SoundCardFault::LOST;
    return moved_ ? SoundCardFault::MOVED : SoundCardFault::NONE;
}

void SimulatedSoundCard::generator(double hertz, float level) {
    if (!open_ || lost_) return;
    const double atUs = static_cast<double>(platform::emulatedUs());
    const GeneratorSetting& last = history_.back();
    const double phase = std::fmod(last.phase + TWO_PI * last.hertz * (atUs - last.atUs) * 1e-6, TWO_PI);
    const GeneratorSetting next{atUs, std::max(0.0, hertz), std::clamp(level, 0.0f, 1.0f), phase};
    // Two settings at one moment: the later one is what plays from then on.
    if (last.atUs == atUs && history_.size() > 1)
        history_.back() = next;
    else
        history_.push_back(next);
}

double SimulatedSoundCard::framePeriodUs() const {
    return 1e6 / (platform::SOUND_CARD_RATE * (1.0 + faults.driftPpm * 1e-6));
}

double SimulatedSoundCard::outputAt(double atUs) const {
    if (history_.empty() || atUs < history_.front().atUs) return 0;
    const auto after = std::upper_bound(history_.begin(), history_.end(), atUs,
                                        [](double t, const GeneratorSetting& s) { return t < s.atUs; });
    const GeneratorSetting& s = *(after - 1);
    return s.level * std::sin(s.phase + TWO_PI * s.hertz * (atUs - s.atUs) * 1e-6);
}

double SimulatedSoundCard::inputAt(int channel, double captureUs) const {
    if (channel == 0 ? faults.input1Unconnected : faults.input2Unconnected) return 0;
    double t = captureUs - faults.latencyUs;
    if (faults.delayedInput == channel + 1) t -= framePeriodUs();
    if (history_.empty() || t < history_.front().atUs) return 0;
    const auto after = std::upper_bound(history_.begin(), history_.end(), t,
                                        [](double u, const GeneratorSetting& s) { return u < s.atUs; });
    const GeneratorSetting& s = *(after - 1);
    if (s.hertz <= 0 || s.level <= 0) return 0;
    if (channel == 0 && faults.input1Hertz > 0)
        return s.level * faults.outputGain * std::sin(TWO_PI * faults.input1Hertz * t * 1e-6);
    // The steady state of this stretch: the sine times the complex gain of the path.
    const std::complex<double> gain =
        channel == 0 ? faults.input1Gain * highPass(s.hertz, faults.input1HighPassHz)
                     : faults.input2Gain * highPass(s.hertz, faults.input2HighPassHz) * response(s.hertz);
    return s.level * faults.outputGain * std::abs(gain) *
           std::sin(s.phase + TWO_PI * s.hertz * (t - s.atUs) * 1e-6 + std::arg(gain));
}

// Gaussian noise that depends only on the seed, the channel and the frame's number.
double SimulatedSoundCard::noise(int channel, uint64_t frame) const {
    if (faults.noiseRms <= 0) return 0;
    const uint64_t h = mix(faults.noiseSeed ^ mix(frame * 2 + static_cast<uint64_t>(channel)));
    const double r = std::sqrt(-2.0 * std::log(unit(h)));
    return faults.noiseRms * r * std::cos(TWO_PI * unit(mix(h)));
}

SoundCardFault SimulatedSoundCard::record(float* interleaved, int frames, uint64_t timeLimitUs) {
    if (!open_) return SoundCardFault::NO_DEVICE;
    if (lost_) return SoundCardFault::LOST;
    if (faults.lostAfterRecords >= 0 && records_ >= faults.lostAfterRecords) {
        lost_ = true;
        return SoundCardFault::LOST;
    }
    if (moved_ || (faults.movedBeforeRecord >= 0 && records_ >= faults.movedBeforeRecord)) {
        moved_ = true;
        return SoundCardFault::MOVED;
    }
    const uint64_t callUs = platform::emulatedUs();
    const uint64_t limitUs = timeLimitUs > UINT64_MAX - callUs ? UINT64_MAX : callUs + timeLimitUs;
    if (faults.timesOut || frames <= 0) {
        if (frames > 0) waitUntil(limitUs);
        return frames > 0 ? SoundCardFault::TIMED_OUT : fault();
    }
    // The capture runs on its own grid of frames since the device opened: the first frame taken
    // is the first one after the call, and the record ends when the last one is in.
    const double period = framePeriodUs();
    const auto first = static_cast<uint64_t>(std::ceil((static_cast<double>(callUs) - openUs_) / period));
    const double endUs = openUs_ + static_cast<double>(first + static_cast<uint64_t>(frames)) * period;
    if (endUs > static_cast<double>(limitUs)) {
        waitUntil(limitUs);
        return SoundCardFault::TIMED_OUT;
    }
    waitUntil(static_cast<uint64_t>(std::ceil(endUs)));
    const bool movedHere = records_ == faults.movedInRecord;
    const bool changedHere = records_ == faults.changedInRecord;
    for (int k = 0; k < frames; ++k) {
        const uint64_t frame = first + static_cast<uint64_t>(k);
        const double atUs = openUs_ + static_cast<double>(frame) * period;
        const bool secondHalf = k >= frames / 2;
        for (int channel = 0; channel < platform::SOUND_CARD_CHANNELS; ++channel) {
            double v = inputAt(channel, atUs) + noise(channel, frame);
            if (changedHere && secondHalf && channel == 1) v *= faults.changedGain;
            // The monitor of the card's own output: the generator as it leaves, nothing on input 2.
            if (movedHere && secondHalf) v = channel == 0 ? outputAt(atUs) : 0.0;
            if (faults.clips) v = std::clamp(v, -1.0, 1.0);
            interleaved[static_cast<std::size_t>(k) * platform::SOUND_CARD_CHANNELS +
                        static_cast<std::size_t>(channel)] = static_cast<float>(v);
        }
    }
    lastStartUs_ = openUs_ + static_cast<double>(first) * period;
    ++records_;
    if (movedHere) moved_ = true;
    return SoundCardFault::NONE;
}

}  // namespace tests
