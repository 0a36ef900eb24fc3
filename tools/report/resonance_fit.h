// The resonance fit of one chain: the driven series circuit seen across its capacitor,
// H(f) = K / (1 − (f/f0)² + j·f/(f0·Q)), fitted to amplitude ratio and phase together.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>

namespace report {

// One measured point of a chain.
struct Measurement {
    double frequencyHz = 0.0;
    double amplitudeRatio = 0.0;  // output amplitude / input amplitude
    double phaseDeg = 0.0;        // output minus input
};

enum class Verdict : uint8_t { OK, TOO_FEW_POINTS, PEAK_NOT_COVERED, MODEL_DOES_NOT_FIT };

// "ok", "too few points", "peak not covered", "model does not fit".
const char* verdictText(Verdict verdict);

// Fewer records than this leave the fit without degrees of freedom to speak of.
constexpr std::size_t MIN_FIT_POINTS = 4;
// A residual rms (relative amplitude and phase in radians) above this: the model does not fit.
constexpr double MAX_RESIDUAL_RMS = 0.2;

// The fitted parameters with their standard deviations; meaningful only with verdict OK.
struct ResonanceFit {
    Verdict verdict = Verdict::TOO_FEW_POINTS;
    double gain = 0.0, gainSigma = 0.0;          // K
    double f0Hz = 0.0, f0SigmaHz = 0.0;
    double q = 0.0, qSigma = 0.0;
    double delayS = 0.0, delaySigmaS = 0.0;      // τ, the free time delay in the phase
    double bandwidthHz = 0.0, bandwidthSigmaHz = 0.0;  // f0/Q
    double peakRatio = 0.0;    // largest |H| of the fitted curve
    double residualRms = 0.0;  // of the residuals ln(ratio) and phase (rad)
};

// H(f) of the model without the delay.
std::complex<double> resonanceResponse(double frequencyHz, double gain, double f0Hz, double q);
// The fitted curve: amplitude ratio and phase (degrees, arg H − 360°·f·τ) at a frequency.
double fittedRatio(const ResonanceFit& fit, double frequencyHz);
double fittedPhaseDeg(const ResonanceFit& fit, double frequencyHz);

// Fits one chain by nonlinear least squares on the residuals ln(ratio) and phase in radians
// (real and imaginary part of the relative error of H, so both weigh alike); σ from the
// covariance scaled by the residual variance. Fewer than MIN_FIT_POINTS points, or a largest
// ratio at the lowest or highest frequency, give no fit and the verdict says why.
ResonanceFit fitResonance(std::span<const Measurement> points);

}  // namespace report
