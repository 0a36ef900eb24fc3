// The sines of a capture and the checks of a reading.
#include "link/card_reading.h"

#include <algorithm>
#include <cmath>

#include "link/sound_calibration.h"

namespace apparatus {
namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr int CHANNELS = 2;

// The fit's phasor of a stretch of one channel, and the RMS of what it leaves over.
struct StretchFit {
    std::complex<double> phasor;
    double residualRms = 0.0;
};

StretchFit fitStretch(const float* interleaved, int frames, int channel, double hertz, double rate) {
    StretchFit fit;
    fit.phasor = sinePhasor(interleaved, frames, channel, hertz, rate);
    if (frames <= 0) return fit;
    const double w = TWO_PI * hertz / rate;
    const double a = fit.phasor.real();
    const double b = fit.phasor.imag();
    // The offset is the mean of what the sine leaves.
    double offset = 0.0;
    for (int k = 0; k < frames; ++k)
        offset += interleaved[static_cast<long>(k) * CHANNELS + channel] - (a * std::sin(w * k) + b * std::cos(w * k));
    offset /= frames;
    double sum = 0.0;
    for (int k = 0; k < frames; ++k) {
        const double r = interleaved[static_cast<long>(k) * CHANNELS + channel] -
                         (a * std::sin(w * k) + b * std::cos(w * k) + offset);
        sum += r * r;
    }
    fit.residualRms = std::sqrt(sum / frames);
    return fit;
}

ChannelSine channelSine(const float* interleaved, int frames, int channel, double hertz, double rate) {
    ChannelSine sine;
    const int half = frames / 2;
    sine.whole = sinePhasor(interleaved, frames, channel, hertz, rate);
    const StretchFit first = fitStretch(interleaved, half, channel, hertz, rate);
    const StretchFit second = fitStretch(interleaved + static_cast<long>(half) * CHANNELS, half, channel, hertz, rate);
    sine.halves = {first.phasor, second.phasor};
    sine.noiseRms = std::sqrt((first.residualRms * first.residualRms + second.residualRms * second.residualRms) / 2.0);
    return sine;
}

// The standard error, relative to its amplitude, of the phasor of a sine in noise fitted over
// frames: each of its two parts has a variance of 2σ²/frames.
double relativeError(const ChannelSine& sine, const std::complex<double>& phasor, int frames) {
    const double amplitude = std::abs(phasor);
    if (!(amplitude > 0.0) || frames <= 0) return 1.0;
    return sine.noiseRms * std::sqrt(2.0 / frames) / amplitude;
}

double smallerHalf(const ChannelSine& sine) { return std::min(std::abs(sine.halves[0]), std::abs(sine.halves[1])); }

// The halves differ by no more than the tolerances or the noise allow: in amplitude, and in
// phase unless the phase is input 1's own (whose turn is its frequency).
bool halvesAgree(const std::complex<double>& first, const std::complex<double>& second, double sigma, bool phaseToo) {
    if (!(std::abs(first) > 0.0) || !(std::abs(second) > 0.0)) return false;
    const std::complex<double> change = second / first;
    const double spread = NOISE_SIGMAS * std::sqrt(2.0) * sigma;
    if (!(std::fabs(std::log(std::abs(change))) <= std::max(STEADY_AMPLITUDE_TOLERANCE, spread))) return false;
    return !phaseToo || std::fabs(std::arg(change)) <= std::max(STEADY_PHASE_TOLERANCE, spread);
}

}  // namespace

CaptureSines analyseCapture(const float* interleaved, int frames, double hertz, double rate) {
    CaptureSines sines;
    sines.halfFrames = frames / 2;
    sines.input1 = channelSine(interleaved, frames, 0, hertz, rate);
    sines.input2 = channelSine(interleaved, frames, 1, hertz, rate);
    // A sine a little off the frequency fitted turns from one half to the next by the difference
    // times the halves' distance, besides the turn of the fitted frequency itself.
    const double distanceS = sines.halfFrames / rate;
    const std::complex<double> turn = std::polar(1.0, TWO_PI * hertz * distanceS);
    const std::complex<double>& first = sines.input1.halves[0];
    const std::complex<double>& second = sines.input1.halves[1];
    sines.input1Hertz = hertz;
    if (std::abs(first) > 0.0 && std::abs(second) > 0.0)
        sines.input1Hertz = hertz + std::arg(second / (first * turn)) / (TWO_PI * distanceS);
    return sines;
}

CaptureCheck checkCapture(const CaptureSines& sines, double hertz, double rate, double expectedInput1) {
    const int half = sines.halfFrames;
    const ChannelSine& in1 = sines.input1;
    const ChannelSine& in2 = sines.input2;
    const double sigma1 = relativeError(in1, std::complex<double>(smallerHalf(in1)), half);
    const double sigma2 = relativeError(in2, std::complex<double>(smallerHalf(in2)), half);

    // Input 1's phase moves between the halves by its frequency's difference; the noise lets it
    // move by the phase error of two halves.
    const double phaseSigma = std::sqrt(2.0) * sigma1;
    const double hertzSigma = phaseSigma * rate / (TWO_PI * half);
    if (!(std::fabs(sines.input1Hertz - hertz) <= std::max(FREQUENCY_TOLERANCE_HZ, NOISE_SIGMAS * hertzSigma)))
        return CaptureCheck::NOT_GENERATOR;

    // The amplitudes of input 1's halves, and input 2's halves relative to input 1's, which the
    // generator's own small frequency error leaves alone.
    if (!halvesAgree(in1.halves[0], in1.halves[1], sigma1, false)) return CaptureCheck::UNSTEADY;
    const std::complex<double> ratio0 = in2.halves[0] / in1.halves[0];
    const std::complex<double> ratio1 = in2.halves[1] / in1.halves[1];
    if (!halvesAgree(ratio0, ratio1, std::hypot(sigma1, sigma2), true)) return CaptureCheck::UNSTEADY;

    if (expectedInput1 > 0.0) {
        const double level = std::abs(in1.whole) / expectedInput1;
        if (!(level <= LEVEL_TOLERANCE_FACTOR && level >= 1.0 / LEVEL_TOLERANCE_FACTOR))
            return CaptureCheck::WRONG_LEVEL;
    }
    return CaptureCheck::GOOD;
}

}  // namespace apparatus
