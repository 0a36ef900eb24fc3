// The resonance fit of one chain. Every form is H(f) = K·N(x)/D(x) with x = f/f0 and
// D = 1 − x² + j·x/Q, times the free delay e^(−j·2π·f·τ), fitted to amplitude ratio and phase
// together; the numerator N says what the program records for each kind of circuit:
//   series, the capacitor's voltage over the generator's:                  N = 1
//   parallel as Simulation records it (the series signals, the ratio
//   scaled by 2π·f·C·R of the known elements and 90° added):              N = j·x
//   parallel on the bench (the capacitor's current over the supply
//   current, the coil's loss in series with it):                           N = −x² + j·x/Q
#pragma once

#include <array>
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

// SUSPECT_POINT: a fit as good as OK but for one point far outside the noise of the others.
enum class Verdict : uint8_t { OK, TOO_FEW_POINTS, PEAK_NOT_COVERED, MODEL_DOES_NOT_FIT, SUSPECT_POINT };
// "ok", "too few points", "peak not covered", "model does not fit", "suspect point".
const char* verdictText(Verdict verdict);
// Whether the fit has values to show: OK or SUSPECT_POINT.
bool hasValues(Verdict verdict);

enum class CircuitKind : uint8_t { SERIES, PARALLEL };
// "series", "parallel".
const char* kindText(CircuitKind kind);

enum class ModelForm : uint8_t { SERIES, PARALLEL_SIMULATED, PARALLEL_BENCH };
constexpr std::array<ModelForm, 3> MODEL_FORMS = {ModelForm::SERIES, ModelForm::PARALLEL_SIMULATED,
                                                  ModelForm::PARALLEL_BENCH};
CircuitKind kindOf(ModelForm form);
// "K/D", "K·jx/D", "K·(jx/Q − x²)/D".
const char* formText(ModelForm form);

// Which kinds a chain may be fitted with: the better of both, or only one.
enum class KindChoice : uint8_t { AUTOMATIC, SERIES, PARALLEL };

struct FitOptions {
    KindChoice kind = KindChoice::AUTOMATIC;
    // Relative σ of an error that every recorded frequency shares (a scale error of the
    // frequency measurement): invisible in the residuals, it moves f0 and the bandwidth alike.
    double frequencyError = 0.0;
};

// Fewer records than this leave the fit without degrees of freedom to speak of.
constexpr std::size_t MIN_FIT_POINTS = 4;
// From this many records on, a point is suspect when it lies further than SUSPECT_DEVIATION
// from the fit of the other points, in units of their noise and the curve's σ there, in ratio
// or in phase. The bound is that of the Monte Carlo (bench/report_coverage): a point read 30 %
// high at the peak of 20 is always named, a chain of 11 true points with normal noise about one
// time in 150.
constexpr std::size_t MIN_SUSPECT_POINTS = 7;
constexpr double SUSPECT_DEVIATION = 6.0;
// The time between two conversions of the measuring unit; the program's data carry one of them
// as delay, and a fitted delay beyond DELAY_LIMIT_STEPS of them is a wrong form, not a delay.
constexpr double SAMPLE_STEP_S = 0.02065e-3;
constexpr double DELAY_LIMIT_STEPS = 5.0;
// Residual rms above either of these: the model does not fit (ln ratio, phase in radians).
constexpr double MAX_RATIO_RMS = 0.1;
constexpr double MAX_PHASE_RMS = 0.1;

// The parameters, in the order of the covariance: ln K, ln f0, ln Q, τ in milliseconds.
constexpr std::size_t PARAMETER_COUNT = 4;

// A suspect point and the fit of the chain without it.
struct SuspectPoint {
    double frequencyHz = 0.0;
    double deviation = 0.0;  // from the fit of the others, the larger of ratio and phase
    Verdict verdictWithout = Verdict::TOO_FEW_POINTS;
    double f0Hz = 0.0, f0SigmaHz = 0.0, q = 0.0, qSigma = 0.0, bandwidthHz = 0.0, bandwidthSigmaHz = 0.0;
};

// The fitted parameters with their standard deviations; meaningful only with a verdict that
// hasValues.
struct ResonanceFit {
    Verdict verdict = Verdict::TOO_FEW_POINTS;
    ModelForm form = ModelForm::SERIES;
    double gain = 0.0, gainSigma = 0.0;  // K
    double f0Hz = 0.0, f0SigmaHz = 0.0;
    double q = 0.0, qSigma = 0.0;
    double delayS = 0.0, delaySigmaS = 0.0;            // τ
    double bandwidthHz = 0.0, bandwidthSigmaHz = 0.0;  // f0/Q
    double peakRatio = 0.0;                            // largest |H| of the fitted curve
    double residualRms = 0.0;                          // of the residuals ln(ratio) and phase (rad) together
    // The noise found in the residuals, σ of ln(ratio) and of the phase (degrees); the fit
    // weighs the two components by them.
    double ratioNoise = 0.0, phaseNoiseDeg = 0.0;
    // Of the parameters above, scaled so that ±1σ covers the truth two times in three.
    std::array<double, PARAMETER_COUNT * PARAMETER_COUNT> covariance{};
    SuspectPoint suspect{};  // with verdict SUSPECT_POINT
};

// H(f) of a form without the delay.
std::complex<double> resonanceResponse(ModelForm form, double frequencyHz, double gain, double f0Hz, double q);

// The fitted curve at a frequency: ratio, phase in degrees (continuous in f, delay included)
// and their ±1σ from the covariance.
struct CurvePoint {
    double ratio = 0.0, ratioLow = 0.0, ratioHigh = 0.0;
    double phaseDeg = 0.0, phaseSigmaDeg = 0.0;
};
CurvePoint fittedCurve(const ResonanceFit& fit, double frequencyHz);
double fittedRatio(const ResonanceFit& fit, double frequencyHz);
double fittedPhaseDeg(const ResonanceFit& fit, double frequencyHz);

// Fits one chain with every form the choice allows and keeps the one with the smallest product
// of the ln-ratio and phase residual rms among those whose delay stays within
// DELAY_LIMIT_STEPS sample steps. Weights come from the noise of each component found in the
// residuals (drawn towards that of both where there are few); σ from the noise each component
// shows at those weights, widened by Student's t for the freedom of its estimate. Solver runs
// that stop at their limit are tried again from other starts, or with the weights before, before
// a form is given up. Fewer than MIN_FIT_POINTS points give no
// fit; a fitted f0 outside the measured frequencies "peak not covered"; no form within the
// delay limit and the residual limits "model does not fit"; a good fit with a point far off
// "suspect point", with the fit without it. The shared frequency error of the options is added
// to the σ of f0 and of the bandwidth.
ResonanceFit fitResonance(std::span<const Measurement> points, const FitOptions& options = {});

}  // namespace report
