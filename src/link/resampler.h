// Band-limited resampling of a recorded channel: its value at any instant between the frames.
#pragma once

namespace apparatus {

// Frames each side of the instant that contribute; an instant closer than this to either end
// of the recording cannot be resampled.
constexpr int RESAMPLER_HALF_TAPS = 96;
// Cut-off of the interpolating low-pass, as a fraction of the frame rate: 1.2 kHz at 48 kHz,
// well above the experiment's 450 Hz and far below the 12.1 kHz at which the unit's grid of one
// input would alias; the line input's noise above it is left out.
constexpr double RESAMPLER_CUTOFF = 1200.0 / 48000.0;
// Shape of the Kaiser window: about 80 dB of stop-band attenuation, and a pass band flat to
// about 1e-4 up to some 570 Hz.
constexpr double RESAMPLER_KAISER_BETA = 8.0;

// The value of one channel of interleaved frames (channels per frame) at a position counted in
// frames (fractional), through the Kaiser-windowed sinc low-pass, its weights scaled to sum to
// 1. Positions too near an end give 0.
double resampleAt(const float* interleaved, int frames, int channels, int channel, double position);

}  // namespace apparatus
