// The resonance fit with GSL's trust-region Levenberg–Marquardt solver and its covariance.
#include "resonance_fit.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace report {

namespace {

using std::numbers::pi;

// The solver works on ln K, ln f0, ln Q (so that none can turn negative) and τ in milliseconds
// (so that all four are of order one).
enum Parameter : std::size_t { LN_GAIN, LN_F0, LN_Q, DELAY_MS, PARAMETER_COUNT };

constexpr std::size_t MAX_ITERATIONS = 200;
constexpr double STEP_TOLERANCE = 1e-12;
constexpr double GRADIENT_TOLERANCE = 1e-12;
// Start values: Q on a log grid, f0 between the neighbours of the largest ratio.
constexpr int START_Q_STEPS = 80;
constexpr double START_Q_MIN = 0.3;
constexpr double START_Q_MAX = 3000.0;
constexpr int START_F0_STEPS = 40;

struct Sample {
    double frequencyHz;
    double lnRatio;
    double phaseRad;
};

double wrapRad(double a) { return std::remainder(a, 2.0 * pi); }

// D = 1 − x² + j·x/Q with x = f/f0; H = K/D.
std::complex<double> denominator(double f, double f0, double q) {
    const double x = f / f0;
    return {1.0 - x * x, x / q};
}

int residuals(const gsl_vector* p, void* data, gsl_vector* r) {
    const auto& samples = *static_cast<const std::vector<Sample>*>(data);
    const double lnGain = gsl_vector_get(p, LN_GAIN);
    const double f0 = std::exp(gsl_vector_get(p, LN_F0));
    const double q = std::exp(gsl_vector_get(p, LN_Q));
    const double delayS = gsl_vector_get(p, DELAY_MS) * 1e-3;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        const std::complex<double> lnD = std::log(denominator(s.frequencyHz, f0, q));
        // Measured minus model: ln|H| = ln K − ln|D|, arg H = −arg D − 2π·f·τ.
        gsl_vector_set(r, 2 * i, s.lnRatio - lnGain + lnD.real());
        gsl_vector_set(r, 2 * i + 1, wrapRad(s.phaseRad + lnD.imag() + 2.0 * pi * s.frequencyHz * delayS));
    }
    return GSL_SUCCESS;
}

int jacobian(const gsl_vector* p, void* data, gsl_matrix* jac) {
    const auto& samples = *static_cast<const std::vector<Sample>*>(data);
    const double f0 = std::exp(gsl_vector_get(p, LN_F0));
    const double q = std::exp(gsl_vector_get(p, LN_Q));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double f = samples[i].frequencyHz;
        const double x = f / f0;
        const std::complex<double> d = denominator(f, f0, q);
        // d ln D / d ln f0 = (dD/dx)·(−x)/D and d ln D / d ln Q = (−j·x/Q)/D.
        const std::complex<double> byF0 = std::complex<double>(-2.0 * x, 1.0 / q) * (-x) / d;
        const std::complex<double> byQ = std::complex<double>(0.0, -x / q) / d;
        gsl_matrix_set(jac, 2 * i, LN_GAIN, -1.0);
        gsl_matrix_set(jac, 2 * i, LN_F0, byF0.real());
        gsl_matrix_set(jac, 2 * i, LN_Q, byQ.real());
        gsl_matrix_set(jac, 2 * i, DELAY_MS, 0.0);
        gsl_matrix_set(jac, 2 * i + 1, LN_GAIN, 0.0);
        gsl_matrix_set(jac, 2 * i + 1, LN_F0, byF0.imag());
        gsl_matrix_set(jac, 2 * i + 1, LN_Q, byQ.imag());
        gsl_matrix_set(jac, 2 * i + 1, DELAY_MS, 2.0 * pi * f * 1e-3);
    }
    return GSL_SUCCESS;
}

// Sum of squares at f0, Q with the best K for them and no delay: picks the start of the solver.
double startCost(const std::vector<Sample>& samples, double f0, double q, double& lnGain) {
    double sum = 0.0;
    for (const Sample& s : samples) sum += s.lnRatio + std::log(std::abs(denominator(s.frequencyHz, f0, q)));
    lnGain = sum / static_cast<double>(samples.size());
    double cost = 0.0;
    for (const Sample& s : samples) {
        const std::complex<double> lnD = std::log(denominator(s.frequencyHz, f0, q));
        const double a = s.lnRatio - lnGain + lnD.real();
        const double b = wrapRad(s.phaseRad + lnD.imag());
        cost += a * a + b * b;
    }
    return cost;
}

std::array<double, PARAMETER_COUNT> startValues(const std::vector<Sample>& samples, double below, double above) {
    std::array<double, PARAMETER_COUNT> best{0.0, 0.0, 0.0, 0.0};
    double bestCost = INFINITY;
    for (int i = 0; i <= START_F0_STEPS; ++i) {
        const double f0 = below + (above - below) * i / START_F0_STEPS;
        for (int k = 0; k <= START_Q_STEPS; ++k) {
            const double q = START_Q_MIN * std::pow(START_Q_MAX / START_Q_MIN, double(k) / START_Q_STEPS);
            double lnGain = 0.0;
            const double cost = startCost(samples, f0, q, lnGain);
            if (cost < bestCost) {
                bestCost = cost;
                best = {lnGain, std::log(f0), std::log(q), 0.0};
            }
        }
    }
    return best;
}

struct WorkspaceFree {
    void operator()(gsl_multifit_nlinear_workspace* w) const { gsl_multifit_nlinear_free(w); }
};
struct MatrixFree {
    void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
};

bool allFinite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

const char* verdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::OK: return "ok";
        case Verdict::TOO_FEW_POINTS: return "too few points";
        case Verdict::PEAK_NOT_COVERED: return "peak not covered";
        case Verdict::MODEL_DOES_NOT_FIT: return "model does not fit";
    }
    return "";
}

std::complex<double> resonanceResponse(double frequencyHz, double gain, double f0Hz, double q) {
    return gain / denominator(frequencyHz, f0Hz, q);
}

double fittedRatio(const ResonanceFit& fit, double frequencyHz) {
    return std::abs(resonanceResponse(frequencyHz, fit.gain, fit.f0Hz, fit.q));
}

double fittedPhaseDeg(const ResonanceFit& fit, double frequencyHz) {
    const double arg = std::arg(resonanceResponse(frequencyHz, fit.gain, fit.f0Hz, fit.q));
    return arg * 180.0 / pi - 360.0 * frequencyHz * fit.delayS;
}

ResonanceFit fitResonance(std::span<const Measurement> points) {
    ResonanceFit fit;
    if (points.size() < MIN_FIT_POINTS) return fit;

    std::vector<Sample> samples;
    samples.reserve(points.size());
    for (const Measurement& m : points) {
        // A ratio that is not positive has no logarithm and no physical meaning.
        if (!(m.amplitudeRatio > 0.0) || !(m.frequencyHz > 0.0) || !allFinite({m.phaseDeg})) {
            fit.verdict = Verdict::MODEL_DOES_NOT_FIT;
            return fit;
        }
        samples.push_back({m.frequencyHz, std::log(m.amplitudeRatio), m.phaseDeg * pi / 180.0});
    }
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.frequencyHz < b.frequencyHz; });
    // The peak is covered when records lie at lower and at higher frequencies than the largest ratio.
    const auto peakAt = std::max_element(samples.begin(), samples.end(),
                                         [](const Sample& a, const Sample& b) { return a.lnRatio < b.lnRatio; });
    const std::size_t peak = static_cast<std::size_t>(peakAt - samples.begin());
    if (!(samples.front().frequencyHz < peakAt->frequencyHz && peakAt->frequencyHz < samples.back().frequencyHz)) {
        fit.verdict = Verdict::PEAK_NOT_COVERED;
        return fit;
    }
    // The resonance lies between the nearest frequencies below and above the largest ratio.
    std::size_t lo = peak, hi = peak;
    while (samples[lo].frequencyHz >= peakAt->frequencyHz) --lo;
    while (samples[hi].frequencyHz <= peakAt->frequencyHz) ++hi;
    std::array<double, PARAMETER_COUNT> start = startValues(samples, samples[lo].frequencyHz, samples[hi].frequencyHz);

    fit.verdict = Verdict::MODEL_DOES_NOT_FIT;
    gsl_set_error_handler_off();
    const std::size_t n = 2 * samples.size();
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = residuals;
    fdf.df = jacobian;
    fdf.fvv = nullptr;
    fdf.n = n;
    fdf.p = PARAMETER_COUNT;
    fdf.params = &samples;
    gsl_multifit_nlinear_parameters parameters = gsl_multifit_nlinear_default_parameters();
    parameters.scale = gsl_multifit_nlinear_scale_more;
    std::unique_ptr<gsl_multifit_nlinear_workspace, WorkspaceFree> w(
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &parameters, n, PARAMETER_COUNT));
    std::unique_ptr<gsl_matrix, MatrixFree> covariance(gsl_matrix_alloc(PARAMETER_COUNT, PARAMETER_COUNT));
    if (!w || !covariance) return fit;
    gsl_vector_view x0 = gsl_vector_view_array(start.data(), PARAMETER_COUNT);
    if (gsl_multifit_nlinear_init(&x0.vector, &fdf, w.get()) != GSL_SUCCESS) return fit;
    int info = 0;
    const int status = gsl_multifit_nlinear_driver(MAX_ITERATIONS, STEP_TOLERANCE, GRADIENT_TOLERANCE, 0.0, nullptr,
                                                   nullptr, &info, w.get());
    // No progress means the start or a step already sat at the minimum (exact data).
    if (status != GSL_SUCCESS && status != GSL_ENOPROG) return fit;

    const gsl_vector* p = gsl_multifit_nlinear_position(w.get());
    const gsl_vector* r = gsl_multifit_nlinear_residual(w.get());
    double sumOfSquares = 0.0;
    gsl_blas_ddot(r, r, &sumOfSquares);
    if (gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(w.get()), 0.0, covariance.get()) != GSL_SUCCESS)
        return fit;
    const double variance = sumOfSquares / static_cast<double>(n - PARAMETER_COUNT);
    auto cov = [&](std::size_t i, std::size_t j) { return gsl_matrix_get(covariance.get(), i, j) * variance; };

    fit.gain = std::exp(gsl_vector_get(p, LN_GAIN));
    fit.f0Hz = std::exp(gsl_vector_get(p, LN_F0));
    fit.q = std::exp(gsl_vector_get(p, LN_Q));
    fit.delayS = gsl_vector_get(p, DELAY_MS) * 1e-3;
    // σ of a value from σ of its logarithm, to first order as everywhere in the covariance.
    fit.gainSigma = fit.gain * std::sqrt(cov(LN_GAIN, LN_GAIN));
    fit.f0SigmaHz = fit.f0Hz * std::sqrt(cov(LN_F0, LN_F0));
    fit.qSigma = fit.q * std::sqrt(cov(LN_Q, LN_Q));
    fit.delaySigmaS = std::sqrt(cov(DELAY_MS, DELAY_MS)) * 1e-3;
    fit.bandwidthHz = fit.f0Hz / fit.q;
    // ln B = ln f0 − ln Q.
    const double lnBandwidthVariance = cov(LN_F0, LN_F0) + cov(LN_Q, LN_Q) - 2.0 * cov(LN_F0, LN_Q);
    fit.bandwidthSigmaHz = fit.bandwidthHz * std::sqrt(std::max(lnBandwidthVariance, 0.0));
    const double qq = fit.q * fit.q;
    fit.peakRatio = fit.q > std::sqrt(0.5) ? fit.gain * fit.q / std::sqrt(1.0 - 0.25 / qq) : fit.gain;
    fit.residualRms = std::sqrt(sumOfSquares / static_cast<double>(n));

    const bool finite = allFinite({fit.gain, fit.f0Hz, fit.q, fit.delayS, fit.gainSigma, fit.f0SigmaHz, fit.qSigma,
                                   fit.delaySigmaS, fit.bandwidthSigmaHz, fit.peakRatio});
    const bool inside = fit.f0Hz >= samples.front().frequencyHz && fit.f0Hz <= samples.back().frequencyHz;
    if (finite && inside && fit.residualRms <= MAX_RESIDUAL_RMS) fit.verdict = Verdict::OK;
    return fit;
}

}  // namespace report
