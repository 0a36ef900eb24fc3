// The resonance fit with GSL's trust-region Levenberg–Marquardt solver: every form in turn, each
// weighed by the noise its own residuals show, and the covariance at those weights.
#include "resonance_fit.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_sf_psi.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <vector>

namespace report {

namespace {

using std::numbers::pi;
using Complex = std::complex<double>;

// The solver works on ln K, ln f0, ln Q (so that none can turn negative) and τ in milliseconds
// (so that all four are of order one).
enum Parameter : std::size_t { LN_GAIN, LN_F0, LN_Q, DELAY_MS };

constexpr std::size_t MAX_ITERATIONS = 300;
constexpr double STEP_TOLERANCE = 1e-12;
constexpr double GRADIENT_TOLERANCE = 1e-12;
// Start values: f0 and Q on log grids, f0 a little beyond the measured frequencies.
constexpr int START_F0_STEPS = 28;
constexpr double START_F0_BELOW = 0.8;
constexpr double START_F0_ABOVE = 1.25;
constexpr int START_Q_STEPS = 24;
constexpr double START_Q_MIN = 0.1;
constexpr double START_Q_MAX = 3000.0;
// Fit, estimate the noise, weigh again: until the noise changes by less than this, at most so often.
constexpr int MAX_REWEIGHTINGS = 8;
constexpr double NOISE_TOLERANCE = 1e-3;
// Variances never fall below this (float data hold about seven digits), nor the freedom of a
// component's residuals below this.
constexpr double MIN_VARIANCE = 1e-20;
constexpr double MIN_FREEDOM = 0.5;
// The share of a normal distribution within ±1σ, as a one-sided quantile.
constexpr double ONE_SIGMA_QUANTILE = 0.8413447460685429;

struct Sample {
    double frequencyHz;
    double lnRatio;
    double phaseRad;
};

// The noise of one chain: the variances of ln ratio and of the phase (rad²).
struct Noise {
    double ratio = 1.0, phase = 1.0;
};

struct Problem {
    ModelForm form;
    std::vector<Sample> samples;
    double ratioWeight = 1.0, phaseWeight = 1.0;  // 1/σ of each component
};

double wrapRad(double a) { return std::remainder(a, 2.0 * pi); }

// ln(N/D) with its derivatives by ln f0 and ln Q. Its imaginary part, arg N − arg D, is
// continuous in f: arg D runs from 0 to π, arg N stays within 0..π.
struct LogResponse {
    Complex value, byLnF0, byLnQ;
};

// a/b without the library's careful complex division, which the fit's values never need.
Complex quotient(Complex a, Complex b) { return a * std::conj(b) / std::norm(b); }

Complex logOf(Complex z) { return {0.5 * std::log(std::norm(z)), std::atan2(z.imag(), z.real())}; }

LogResponse logResponse(ModelForm form, double f, double f0, double q) {
    const double x = f / f0;
    const Complex d{1.0 - x * x, x / q};
    // dx/d ln f0 = −x.
    const Complex dByLnF0 = Complex(-2.0 * x, 1.0 / q) * (-x);
    const Complex dByLnQ{0.0, -x / q};
    Complex n{1.0, 0.0}, nByLnF0{0.0, 0.0}, nByLnQ{0.0, 0.0};
    if (form == ModelForm::PARALLEL_SIMULATED) {
        n = {0.0, x};
        nByLnF0 = {0.0, -x};
    } else if (form == ModelForm::PARALLEL_BENCH) {
        n = {-x * x, x / q};
        nByLnF0 = Complex(-2.0 * x, 1.0 / q) * (-x);
        nByLnQ = {0.0, -x / q};
    }
    return {logOf(n) - logOf(d), quotient(nByLnF0, n) - quotient(dByLnF0, d),
            quotient(nByLnQ, n) - quotient(dByLnQ, d)};
}

struct Raw {
    double a, p;  // ln ratio and phase residual, measured minus model
};

Raw rawResidual(const Sample& s, ModelForm form, const double* p) {
    const LogResponse h = logResponse(form, s.frequencyHz, std::exp(p[LN_F0]), std::exp(p[LN_Q]));
    const double delayS = p[DELAY_MS] * 1e-3;
    return {s.lnRatio - p[LN_GAIN] - h.value.real(),
            wrapRad(s.phaseRad - h.value.imag() + 2.0 * pi * s.frequencyHz * delayS)};
}

int residuals(const gsl_vector* v, void* data, gsl_vector* r) {
    const auto& problem = *static_cast<const Problem*>(data);
    const double p[PARAMETER_COUNT] = {gsl_vector_get(v, 0), gsl_vector_get(v, 1), gsl_vector_get(v, 2),
                                       gsl_vector_get(v, 3)};
    for (std::size_t i = 0; i < problem.samples.size(); ++i) {
        const Raw e = rawResidual(problem.samples[i], problem.form, p);
        gsl_vector_set(r, 2 * i, problem.ratioWeight * e.a);
        gsl_vector_set(r, 2 * i + 1, problem.phaseWeight * e.p);
    }
    return GSL_SUCCESS;
}

int jacobian(const gsl_vector* v, void* data, gsl_matrix* jac) {
    const auto& problem = *static_cast<const Problem*>(data);
    const double f0 = std::exp(gsl_vector_get(v, LN_F0));
    const double q = std::exp(gsl_vector_get(v, LN_Q));
    for (std::size_t i = 0; i < problem.samples.size(); ++i) {
        const double f = problem.samples[i].frequencyHz;
        const LogResponse h = logResponse(problem.form, f, f0, q);
        const double a[PARAMETER_COUNT] = {-1.0, -h.byLnF0.real(), -h.byLnQ.real(), 0.0};
        const double p[PARAMETER_COUNT] = {0.0, -h.byLnF0.imag(), -h.byLnQ.imag(), 2.0 * pi * f * 1e-3};
        for (std::size_t k = 0; k < PARAMETER_COUNT; ++k) {
            gsl_matrix_set(jac, 2 * i, k, problem.ratioWeight * a[k]);
            gsl_matrix_set(jac, 2 * i + 1, k, problem.phaseWeight * p[k]);
        }
    }
    return GSL_SUCCESS;
}

// The noise of each component from its residuals, each sum of squares divided by the freedom
// the parameters left it (the number of points less the component's leverage).
Noise estimateNoise(const std::vector<Raw>& e, Raw leverage) {
    double sa = 0.0, sp = 0.0;
    for (const Raw& r : e) {
        sa += r.a * r.a;
        sp += r.p * r.p;
    }
    const double n = static_cast<double>(e.size());
    return {std::max(sa / std::max(n - leverage.a, MIN_FREEDOM), MIN_VARIANCE),
            std::max(sp / std::max(n - leverage.p, MIN_FREEDOM), MIN_VARIANCE)};
}

// Start values: the grid cell of least squares at equal weights, no delay and the best K for
// each f0 and Q.
std::array<double, PARAMETER_COUNT> startValues(const Problem& problem) {
    const double lo = problem.samples.front().frequencyHz * START_F0_BELOW;
    const double hi = problem.samples.back().frequencyHz * START_F0_ABOVE;
    std::array<double, PARAMETER_COUNT> best{0.0, std::log(std::sqrt(lo * hi)), 0.0, 0.0};
    double bestCost = INFINITY;
    std::vector<Complex> h(problem.samples.size());
    for (int i = 0; i <= START_F0_STEPS; ++i) {
        const double f0 = lo * std::pow(hi / lo, double(i) / START_F0_STEPS);
        for (int k = 0; k <= START_Q_STEPS; ++k) {
            const double q = START_Q_MIN * std::pow(START_Q_MAX / START_Q_MIN, double(k) / START_Q_STEPS);
            double lnGain = 0.0;
            for (std::size_t j = 0; j < h.size(); ++j) {
                const Sample& s = problem.samples[j];
                h[j] = logResponse(problem.form, s.frequencyHz, f0, q).value;
                lnGain += s.lnRatio - h[j].real();
            }
            lnGain /= static_cast<double>(h.size());
            double cost = 0.0;
            for (std::size_t j = 0; j < h.size(); ++j) {
                const Sample& s = problem.samples[j];
                const double a = s.lnRatio - lnGain - h[j].real();
                const double b = wrapRad(s.phaseRad - h[j].imag());
                cost += a * a + b * b;
            }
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

// One solver run from p at the problem's weights; p then holds the solution. The covariance,
// when asked for, is (JᵀJ)⁻¹ of the weighted Jacobian.
bool solve(Problem& problem, std::array<double, PARAMETER_COUNT>& p, gsl_matrix* covariance) {
    const std::size_t n = 2 * problem.samples.size();
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = residuals;
    fdf.df = jacobian;
    fdf.fvv = nullptr;
    fdf.n = n;
    fdf.p = PARAMETER_COUNT;
    fdf.params = &problem;
    gsl_multifit_nlinear_parameters parameters = gsl_multifit_nlinear_default_parameters();
    parameters.scale = gsl_multifit_nlinear_scale_more;
    std::unique_ptr<gsl_multifit_nlinear_workspace, WorkspaceFree> w(
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &parameters, n, PARAMETER_COUNT));
    if (!w) return false;
    gsl_vector_view x0 = gsl_vector_view_array(p.data(), PARAMETER_COUNT);
    if (gsl_multifit_nlinear_init(&x0.vector, &fdf, w.get()) != GSL_SUCCESS) return false;
    int info = 0;
    const int status = gsl_multifit_nlinear_driver(MAX_ITERATIONS, STEP_TOLERANCE, GRADIENT_TOLERANCE, 0.0, nullptr,
                                                   nullptr, &info, w.get());
    // No progress means the start or a step already sat at the minimum (exact data).
    if (status != GSL_SUCCESS && status != GSL_ENOPROG) return false;
    const gsl_vector* x = gsl_multifit_nlinear_position(w.get());
    for (std::size_t k = 0; k < PARAMETER_COUNT; ++k) p[k] = gsl_vector_get(x, k);
    if (covariance != nullptr &&
        gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(w.get()), 0.0, covariance) != GSL_SUCCESS)
        return false;
    return true;
}

bool allFinite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Largest |H| of the fitted curve: a log grid over x, then golden-section search around its best.
double peakOf(ModelForm form, double gain, double q) {
    auto magnitude = [&](double lnX) { return std::abs(resonanceResponse(form, std::exp(lnX), gain, 1.0, q)); };
    constexpr int STEPS = 400;
    constexpr double LN_RANGE = 6.907755278982137;  // ln 1000
    double best = -LN_RANGE, bestValue = magnitude(best);
    for (int i = 1; i <= STEPS; ++i) {
        const double l = -LN_RANGE + 2.0 * LN_RANGE * i / STEPS;
        if (magnitude(l) > bestValue) {
            best = l;
            bestValue = magnitude(l);
        }
    }
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    double a = best - 2.0 * LN_RANGE / STEPS, b = best + 2.0 * LN_RANGE / STEPS;
    for (int i = 0; i < 80; ++i) {
        const double c = b - golden * (b - a), d = a + golden * (b - a);
        if (magnitude(c) > magnitude(d))
            b = d;
        else
            a = c;
    }
    return std::max(bestValue, magnitude((a + b) / 2.0));
}

// What the weighted Jacobian J at the solution tells about each component (ln ratio rows, phase
// rows): its leverage, the sum of its rows' diagonal of the hat matrix J·(JᵀJ)⁻¹·Jᵀ, and how
// much of each parameter's variance, the diagonal of (JᵀJ)⁻¹·J_cᵀJ_c·(JᵀJ)⁻¹, comes from it.
struct Spread {
    Raw leverage{0.0, 0.0};
    std::array<Raw, PARAMETER_COUNT> share{};
};

Spread spreadOf(Problem& problem, const std::array<double, PARAMETER_COUNT>& p, const gsl_matrix* covariance) {
    const std::size_t n = 2 * problem.samples.size();
    std::unique_ptr<gsl_matrix, MatrixFree> jac(gsl_matrix_alloc(n, PARAMETER_COUNT));
    Spread spread;
    if (!jac) return spread;
    gsl_vector_const_view x = gsl_vector_const_view_array(p.data(), PARAMETER_COUNT);
    jacobian(&x.vector, &problem, jac.get());
    for (std::size_t row = 0; row < n; ++row) {
        // u = (JᵀJ)⁻¹·j of this row: its part of every parameter's estimate.
        std::array<double, PARAMETER_COUNT> u{};
        double h = 0.0;
        for (std::size_t i = 0; i < PARAMETER_COUNT; ++i) {
            for (std::size_t j = 0; j < PARAMETER_COUNT; ++j)
                u[i] += gsl_matrix_get(covariance, i, j) * gsl_matrix_get(jac.get(), row, j);
            h += gsl_matrix_get(jac.get(), row, i) * u[i];
        }
        const bool ratioRow = row % 2 == 0;
        (ratioRow ? spread.leverage.a : spread.leverage.p) += h;
        for (std::size_t i = 0; i < PARAMETER_COUNT; ++i)
            (ratioRow ? spread.share[i].a : spread.share[i].p) += u[i] * u[i];
    }
    return spread;
}

struct Candidate {
    bool solved = false;
    double rmsRatio = 0.0, rmsPhase = 0.0;
    ResonanceFit fit{};
};

bool delayWithinLimit(double delayMs) { return std::fabs(delayMs * 1e-3) <= DELAY_LIMIT_STEPS * SAMPLE_STEP_S; }

Candidate fitForm(ModelForm form, const std::vector<Sample>& samples) {
    Candidate c;
    c.fit.form = form;
    Problem problem{form, samples};
    std::array<double, PARAMETER_COUNT> p = startValues(problem);
    std::unique_ptr<gsl_matrix, MatrixFree> covariance(gsl_matrix_alloc(PARAMETER_COUNT, PARAMETER_COUNT));
    // A form that needs a delay of many sample steps already at equal weights is the wrong one.
    if (!covariance || !solve(problem, p, covariance.get()) || !delayWithinLimit(p[DELAY_MS])) return c;

    Noise noise{};
    std::vector<Raw> e(samples.size());
    Spread spread;
    auto update = [&] {
        for (std::size_t i = 0; i < samples.size(); ++i) e[i] = rawResidual(samples[i], form, p.data());
        spread = spreadOf(problem, p, covariance.get());
    };
    for (int round = 0; round < MAX_REWEIGHTINGS; ++round) {
        update();
        const Noise next = estimateNoise(e, spread.leverage);
        const bool settled = std::fabs(next.ratio / noise.ratio - 1.0) < NOISE_TOLERANCE &&
                             std::fabs(next.phase / noise.phase - 1.0) < NOISE_TOLERANCE;
        noise = next;
        if (settled) break;
        problem.ratioWeight = 1.0 / std::sqrt(noise.ratio);
        problem.phaseWeight = 1.0 / std::sqrt(noise.phase);
        if (!solve(problem, p, covariance.get())) return c;
    }
    update();

    double sa = 0.0, sp = 0.0;
    for (const Raw& r : e) {
        sa += r.a * r.a;
        sp += r.p * r.p;
    }
    const double n = static_cast<double>(samples.size());
    c.rmsRatio = std::sqrt(sa / n);
    c.rmsPhase = std::sqrt(sp / n);

    // The noise is taken from the same residuals, so ±1σ of a parameter covers the truth as often
    // as ±t does for Student's t with the freedom of that noise: per parameter, that of the
    // component with the larger share of its variance. (Pooling both freedoms, as
    // Welch–Satterthwaite would, assumes noise estimates independent of the estimate, which
    // weights taken from the same fit are not; Monte Carlo then covers too seldom.)
    const double freedomA = std::max(n - spread.leverage.a, MIN_FREEDOM);
    const double freedomP = std::max(n - spread.leverage.p, MIN_FREEDOM);
    std::array<double, PARAMETER_COUNT> t{};
    for (std::size_t i = 0; i < PARAMETER_COUNT; ++i) {
        const Raw v = spread.share[i];
        const double freedom = v.a >= v.p ? freedomA : freedomP;
        // Weighing with estimated noise loses to weighing with the true noise, to second order
        // in the error of the weights' ratio, the more the more both components inform the
        // parameter: its variance grows by the product of their shares times the variance of
        // ln(σa²/σp²), for each component that of the log of a χ² variable, ψ′(freedom/2).
        const double shareA = v.a / (v.a + v.p);
        const double misweighing =
            1.0 + shareA * (1.0 - shareA) * (gsl_sf_psi_1(freedomA / 2.0) + gsl_sf_psi_1(freedomP / 2.0));
        t[i] =
            std::isfinite(misweighing) ? gsl_cdf_tdist_Pinv(ONE_SIGMA_QUANTILE, freedom) * std::sqrt(misweighing) : 1.0;
    }
    ResonanceFit& fit = c.fit;
    for (std::size_t i = 0; i < PARAMETER_COUNT; ++i)
        for (std::size_t j = 0; j < PARAMETER_COUNT; ++j)
            fit.covariance[i * PARAMETER_COUNT + j] = gsl_matrix_get(covariance.get(), i, j) * t[i] * t[j];
    auto cov = [&](std::size_t i, std::size_t j) { return fit.covariance[i * PARAMETER_COUNT + j]; };

    fit.gain = std::exp(p[LN_GAIN]);
    fit.f0Hz = std::exp(p[LN_F0]);
    fit.q = std::exp(p[LN_Q]);
    fit.delayS = p[DELAY_MS] * 1e-3;
    // σ of a value from σ of its logarithm, to first order as everywhere in the covariance.
    fit.gainSigma = fit.gain * std::sqrt(cov(LN_GAIN, LN_GAIN));
    fit.f0SigmaHz = fit.f0Hz * std::sqrt(cov(LN_F0, LN_F0));
    fit.qSigma = fit.q * std::sqrt(cov(LN_Q, LN_Q));
    fit.delaySigmaS = std::sqrt(cov(DELAY_MS, DELAY_MS)) * 1e-3;
    fit.bandwidthHz = fit.f0Hz / fit.q;
    // ln B = ln f0 − ln Q.
    const double lnBandwidthVariance = cov(LN_F0, LN_F0) + cov(LN_Q, LN_Q) - 2.0 * cov(LN_F0, LN_Q);
    fit.bandwidthSigmaHz = fit.bandwidthHz * std::sqrt(std::max(lnBandwidthVariance, 0.0));
    fit.peakRatio = peakOf(form, fit.gain, fit.q);
    fit.residualRms = std::sqrt((sa + sp) / (2.0 * n));
    fit.ratioNoise = std::sqrt(noise.ratio);
    fit.phaseNoiseDeg = std::sqrt(noise.phase) * 180.0 / pi;
    c.solved = allFinite({fit.gain, fit.f0Hz, fit.q, fit.delayS, fit.gainSigma, fit.f0SigmaHz, fit.qSigma,
                          fit.delaySigmaS, fit.bandwidthSigmaHz, fit.peakRatio}) &&
               delayWithinLimit(p[DELAY_MS]);
    return c;
}

bool allowed(ModelForm form, KindChoice choice) {
    if (choice == KindChoice::SERIES) return kindOf(form) == CircuitKind::SERIES;
    if (choice == KindChoice::PARALLEL) return kindOf(form) == CircuitKind::PARALLEL;
    return true;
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

const char* kindText(CircuitKind kind) { return kind == CircuitKind::SERIES ? "series" : "parallel"; }

CircuitKind kindOf(ModelForm form) { return form == ModelForm::SERIES ? CircuitKind::SERIES : CircuitKind::PARALLEL; }

const char* formText(ModelForm form) {
    switch (form) {
        case ModelForm::SERIES: return "K/D";
        case ModelForm::PARALLEL_SIMULATED: return "K·jx/D";
        case ModelForm::PARALLEL_BENCH: return "K·(jx/Q − x²)/D";
    }
    return "";
}

std::complex<double> resonanceResponse(ModelForm form, double frequencyHz, double gain, double f0Hz, double q) {
    return gain * std::exp(logResponse(form, frequencyHz, f0Hz, q).value);
}

CurvePoint fittedCurve(const ResonanceFit& fit, double frequencyHz) {
    const LogResponse h = logResponse(fit.form, frequencyHz, fit.f0Hz, fit.q);
    // Gradients of ln|H| and arg H by ln K, ln f0, ln Q and τ (ms).
    const double a[PARAMETER_COUNT] = {1.0, h.byLnF0.real(), h.byLnQ.real(), 0.0};
    const double p[PARAMETER_COUNT] = {0.0, h.byLnF0.imag(), h.byLnQ.imag(), -2.0 * pi * frequencyHz * 1e-3};
    double va = 0.0, vp = 0.0;
    for (std::size_t i = 0; i < PARAMETER_COUNT; ++i)
        for (std::size_t j = 0; j < PARAMETER_COUNT; ++j) {
            const double c = fit.covariance[i * PARAMETER_COUNT + j];
            va += a[i] * c * a[j];
            vp += p[i] * c * p[j];
        }
    CurvePoint point;
    const double lnRatio = std::log(fit.gain) + h.value.real();
    const double sa = std::sqrt(std::max(va, 0.0));
    point.ratio = std::exp(lnRatio);
    point.ratioLow = std::exp(lnRatio - sa);
    point.ratioHigh = std::exp(lnRatio + sa);
    point.phaseDeg = (h.value.imag() - 2.0 * pi * frequencyHz * fit.delayS) * 180.0 / pi;
    point.phaseSigmaDeg = std::sqrt(std::max(vp, 0.0)) * 180.0 / pi;
    return point;
}

double fittedRatio(const ResonanceFit& fit, double frequencyHz) { return fittedCurve(fit, frequencyHz).ratio; }

double fittedPhaseDeg(const ResonanceFit& fit, double frequencyHz) { return fittedCurve(fit, frequencyHz).phaseDeg; }

ResonanceFit fitResonance(std::span<const Measurement> points, const FitOptions& options) {
    const KindChoice choice = options.kind;
    ResonanceFit fit;
    if (choice == KindChoice::PARALLEL) fit.form = ModelForm::PARALLEL_SIMULATED;
    if (points.size() < MIN_FIT_POINTS) return fit;
    fit.verdict = Verdict::MODEL_DOES_NOT_FIT;

    std::vector<Sample> samples;
    samples.reserve(points.size());
    for (const Measurement& m : points) {
        // A ratio that is not positive has no logarithm and no physical meaning.
        if (!(m.amplitudeRatio > 0.0) || !(m.frequencyHz > 0.0) || !allFinite({m.amplitudeRatio, m.phaseDeg}))
            return fit;
        samples.push_back({m.frequencyHz, std::log(m.amplitudeRatio), m.phaseDeg * pi / 180.0});
    }
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.frequencyHz < b.frequencyHz; });
    if (!(samples.back().frequencyHz > samples.front().frequencyHz)) return fit;

    gsl_set_error_handler_off();
    Candidate best;
    for (ModelForm form : MODEL_FORMS) {
        if (!allowed(form, choice)) continue;
        Candidate c = fitForm(form, samples);
        if (c.solved && (!best.solved || c.rmsRatio * c.rmsPhase < best.rmsRatio * best.rmsPhase)) best = c;
    }
    if (!best.solved) return fit;
    fit = best.fit;
    fit.verdict = Verdict::MODEL_DOES_NOT_FIT;
    if (options.frequencyError > 0.0) {
        // ln f0 and ln B move by the relative error, Q not at all.
        const double v = options.frequencyError * options.frequencyError;
        fit.covariance[LN_F0 * PARAMETER_COUNT + LN_F0] += v;
        fit.f0SigmaHz = std::hypot(fit.f0SigmaHz, options.frequencyError * fit.f0Hz);
        fit.bandwidthSigmaHz = std::hypot(fit.bandwidthSigmaHz, options.frequencyError * fit.bandwidthHz);
    }
    if (best.rmsRatio > MAX_RATIO_RMS || best.rmsPhase > MAX_PHASE_RMS) return fit;
    const bool inside = fit.f0Hz >= samples.front().frequencyHz && fit.f0Hz <= samples.back().frequencyHz;
    fit.verdict = inside ? Verdict::OK : Verdict::PEAK_NOT_COVERED;
    return fit;
}

}  // namespace report
