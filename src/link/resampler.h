// Band-limited resampling of a recorded channel: its value at any instant between the frames.
#pragma once

namespace apparatus {

// Frames each side of the instant that contribute; an instant closer than this to either end
// of the recording cannot be resampled.
constexpr int RESAMPLER_HALF_TAPS = 16;

// The value of one channel of interleaved frames (channels per frame) at a position counted in
// frames (fractional), through a Kaiser-windowed sinc low-pass at RESAMPLER_CUTOFF of the frame
// rate whose weights sum to 1. Positions too near an end give 0.
double resampleAt(const float* interleaved, int frames, int channels, int channel, double position);

// Cut-off of the interpolating low-pass, as a fraction of the frame rate.
constexpr double RESAMPLER_CUTOFF = 8000.0 / 48000.0;
// Shape of the Kaiser window (about 80 dB of stop-band attenuation).
constexpr double RESAMPLER_KAISER_BETA = 8.0;

}  // namespace apparatus
