// What one capture of the sound card holds at the generator's frequency, and whether a reading
// made of it may be kept: input 1 carries the card's own generator (its frequency, and its level
// where a calibration knows it), and both inputs stay the same over the capture.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <numbers>

namespace apparatus {

// One channel's sine at a known frequency, by least squares with an offset: over the whole
// capture (phase at its first frame) and over each half (phase at the half's own first frame),
// with the RMS of what the halves' fits leave over, all in full-scale units.
struct ChannelSine {
    std::complex<double> whole;
    std::array<std::complex<double>, 2> halves{};
    double noiseRms = 0.0;
};

struct CaptureSines {
    ChannelSine input1;
    ChannelSine input2;
    double input1Hertz = 0.0;  // the frequency input 1 carries, from the phase its halves move by
    int halfFrames = 0;
};

// The sines of both channels of interleaved stereo frames at hertz.
CaptureSines analyseCapture(const float* interleaved, int frames, double hertz, double rate);

// The tolerances. They were chosen from the noise of a line input and of the sound server's
// loop: a halves' difference within NOISE_SIGMAS standard errors of the noise each half's fit
// leaves over passes, and so does one within the floor below, which holds what the noise does not
// explain (hum, a card's clocks, a circuit's last transient); a wrong frequency (the old one of a
// slow path is at least a 2 Hz step away), a stream that stopped or changed device, a loose
// contact or an unsettled circuit lie far beyond.
constexpr double NOISE_SIGMAS = 5.0;
constexpr double FREQUENCY_TOLERANCE_HZ = 0.25;
constexpr double STEADY_AMPLITUDE_TOLERANCE = 0.01;                        // relative, between the halves
constexpr double STEADY_PHASE_TOLERANCE = 0.5 * std::numbers::pi / 180.0;  // radians, between the halves
// Input 1 on the card's output reads its level within this factor of what the calibration
// read: the circuit's load on the output's own resistance stays well inside it, a changed
// volume or another device's input does not.
constexpr double LEVEL_TOLERANCE_FACTOR = 1.4125;  // 3 dB

enum class CaptureCheck : uint8_t {
    GOOD,
    NOT_GENERATOR,  // input 1 carries another frequency than the generator's
    WRONG_LEVEL,    // input 1 reads another level than the calibration said the generator gives
    UNSTEADY,       // the signals changed during the capture
};

// Checks the sines of a capture at the generator's frequency; expectedInput1 is the amplitude
// input 1 should read (full scale), 0 when it is not known.
CaptureCheck checkCapture(const CaptureSines& sines, double hertz, double rate, double expectedInput1);

}  // namespace apparatus
