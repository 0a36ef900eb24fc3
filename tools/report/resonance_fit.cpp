// The resonance fit with GSL's trust-region Levenberg–Marquardt solver: every form in turn, each
// weighed by the noise its own residuals show, and the covariance at those weights.
#include "resonance_fit.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlinear.h>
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
// The noise the weights assume is drawn towards that of both components by this many points.
constexpr double PRIOR_FREEDOM = 4.0;
// No measurement is finer than this (σ of ln ratio, of the phase in degrees): the rounding of
// exact data to the file's six decimals makes no point suspect.
constexpr double FLOOR_RATIO_NOISE = 1e-4;
constexpr double FLOOR_PHASE_NOISE_DEG = 0.005;
// A point is tried as suspect when its studentised residual in the fit exceeds this.
constexpr double SUSPECT_SCREEN = 3.0;
// The solver starts from so many of the best grid cells before a form is given up.
constexpr std::size_t START_COUNT = 4;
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

// Sums of the squared residuals of each component.
Raw sumsOfSquares(const std::vector<Raw>& e) {
    Raw sum{0.0, 0.0};
    for (const Raw& r : e) {
        sum.a += r.a * r.a;
        sum.p += r.p * r.p;
    }
    return sum;
}

// The noise of each component that the weights assume: its own sum of squares over the freedom
// the parameters left it (the number of points less the component's leverage), drawn towards
// the noise of both together by PRIOR_FREEDOM points' worth. Few residuals can be small by
// chance; weighed by their own estimate alone, that component would be fitted ever closer on
// the next round, and its σ would shrink with it.
Noise weightingNoise(const std::vector<Raw>& e, Raw leverage) {
    const Raw sum = sumsOfSquares(e);
    const double n = static_cast<double>(e.size());
    const double freedomA = std::max(n - leverage.a, MIN_FREEDOM), freedomP = std::max(n - leverage.p, MIN_FREEDOM);
    const double pooled = (sum.a + sum.p) / (freedomA + freedomP);
    return {std::max((sum.a + PRIOR_FREEDOM * pooled) / (freedomA + PRIOR_FREEDOM), MIN_VARIANCE),
            std::max((sum.p + PRIOR_FREEDOM * pooled) / (freedomP + PRIOR_FREEDOM), MIN_VARIANCE)};
}

using Start = std::array<double, PARAMETER_COUNT>;

// Start values: the grid cells of least squares at equal weights, no delay and the best K for
// each f0 and Q, best first; one a row of the f0 grid at most, so that a second start is
// really another one.
std::vector<Start> startValues(const Problem& problem) {
    const double lo = problem.samples.front().frequencyHz * START_F0_BELOW;
    const double hi = problem.samples.back().frequencyHz * START_F0_ABOVE;
    std::vector<std::pair<double, Start>> cells;
    std::vector<Complex> h(problem.samples.size());
    for (int i = 0; i <= START_F0_STEPS; ++i) {
        const double f0 = lo * std::pow(hi / lo, double(i) / START_F0_STEPS);
        std::pair<double, Start> best{INFINITY, {}};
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
            if (cost < best.first) best = {cost, {lnGain, std::log(f0), std::log(q), 0.0}};
        }
        cells.push_back(best);
    }
    std::sort(cells.begin(), cells.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<Start> starts;
    for (std::size_t i = 0; i < cells.size() && i < START_COUNT; ++i) starts.push_back(cells[i].second);
    return starts;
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
// rows): its leverage, the sum of its rows' diagonal of the hat matrix J·(JᵀJ)⁻¹·Jᵀ, and its
// part of the parameters' covariance, (JᵀJ)⁻¹·J_cᵀJ_c·(JᵀJ)⁻¹, for noise of unit variance.
using Matrix = std::array<double, PARAMETER_COUNT * PARAMETER_COUNT>;

struct Spread {
    Raw leverage{0.0, 0.0};
    Matrix ratioPart{}, phasePart{};
    Matrix ratioGram{}, phaseGram{};  // J_cᵀJ_c
    std::vector<double> rowLeverage;  // of every row: ratio of point i at 2i, its phase at 2i + 1
};

Spread spreadOf(Problem& problem, const Start& p, const Matrix& inverse) {
    const std::size_t n = 2 * problem.samples.size();
    std::unique_ptr<gsl_matrix, MatrixFree> jac(gsl_matrix_alloc(n, PARAMETER_COUNT));
    Spread spread;
    spread.rowLeverage.assign(n, 0.0);
    if (!jac) return spread;
    gsl_vector_const_view x = gsl_vector_const_view_array(p.data(), PARAMETER_COUNT);
    jacobian(&x.vector, &problem, jac.get());
    for (std::size_t row = 0; row < n; ++row) {
        // u = (JᵀJ)⁻¹·j of this row: its part of every parameter's estimate.
        std::array<double, PARAMETER_COUNT> u{};
        double h = 0.0;
        for (std::size_t i = 0; i < PARAMETER_COUNT; ++i) {
            for (std::size_t j = 0; j < PARAMETER_COUNT; ++j)
                u[i] += inverse[i * PARAMETER_COUNT + j] * gsl_matrix_get(jac.get(), row, j);
            h += gsl_matrix_get(jac.get(), row, i) * u[i];
        }
        const bool ratioRow = row % 2 == 0;
        (ratioRow ? spread.leverage.a : spread.leverage.p) += h;
        spread.rowLeverage[row] = h;
        Matrix& part = ratioRow ? spread.ratioPart : spread.phasePart;
        Matrix& gram = ratioRow ? spread.ratioGram : spread.phaseGram;
        for (std::size_t i = 0; i < PARAMETER_COUNT; ++i)
            for (std::size_t j = 0; j < PARAMETER_COUNT; ++j) {
                part[i * PARAMETER_COUNT + j] += u[i] * u[j];
                gram[i * PARAMETER_COUNT + j] += gsl_matrix_get(jac.get(), row, i) * gsl_matrix_get(jac.get(), row, j);
            }
    }
    return spread;
}

// tr(X·Y) of two symmetric matrices.
double traceOfProduct(const Matrix& x, const Matrix& y) {
    double t = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) t += x[i] * y[i];
    return t;
}

double quadratic(const Matrix& m, const std::array<double, PARAMETER_COUNT>& g) {
    double v = 0.0;
    for (std::size_t i = 0; i < PARAMETER_COUNT; ++i)
        for (std::size_t j = 0; j < PARAMETER_COUNT; ++j) v += g[i] * m[i * PARAMETER_COUNT + j] * g[j];
    return v;
}

// The covariance of the parameters from the noise the residuals show in each component, and
// for any combination of them its variance widened to cover the truth two times in three.
struct Uncertainty {
    Matrix covariance{};
    Raw variance{0.0, 0.0};  // of each component's noise, in the units of its weighted residuals
    Raw freedom{0.0, 0.0};
    Spread spread;

    // Each component's noise is estimated from its own few residuals, so the variance of a
    // combination g is that of a sum of two scaled χ² variables: its ±1σ covers as often as
    // ±t does for Student's t with the Welch–Satterthwaite freedom of that sum.
    double widenedVariance(const std::array<double, PARAMETER_COUNT>& g) const {
        const double va = variance.a * quadratic(spread.ratioPart, g);
        const double vp = variance.p * quadratic(spread.phasePart, g);
        const double total = va + vp;
        if (!(total > 0.0)) return 0.0;
        const double nu = total * total / (va * va / freedom.a + vp * vp / freedom.p);
        const double t = gsl_cdf_tdist_Pinv(ONE_SIGMA_QUANTILE, std::max(nu, MIN_FREEDOM));
        return total * t * t;
    }
};

Uncertainty uncertaintyOf(const std::vector<Raw>& e, const Spread& spread, const Problem& problem) {
    Uncertainty u;
    u.spread = spread;
    const Raw sum = sumsOfSquares(e);
    const double n = static_cast<double>(e.size());
    u.freedom = {std::max(n - spread.leverage.a, MIN_FREEDOM), std::max(n - spread.leverage.p, MIN_FREEDOM)};
    // In the units of the weighted residuals, in which the parts of the spread are given. At
    // weights that are not those of the true noise, the residuals of one component also carry
    // some of the other's noise: the expected sums of squares are T·(σa², σp²) with
    // T_cc = n − 2·h_c + tr(P_c·G_c), T_cd = tr(P_c·G_d) (h the leverage, G_c = J_cᵀJ_c and
    // P_c = (JᵀJ)⁻¹·G_c·(JᵀJ)⁻¹ the component's part of the covariance), solved for both.
    const double wa = problem.ratioWeight * problem.ratioWeight, wp = problem.phaseWeight * problem.phaseWeight;
    const double saw = sum.a * wa, spw = sum.p * wp;
    const double taa = n - 2.0 * spread.leverage.a + traceOfProduct(spread.ratioPart, spread.ratioGram);
    const double tpp = n - 2.0 * spread.leverage.p + traceOfProduct(spread.phasePart, spread.phaseGram);
    const double tap = traceOfProduct(spread.ratioPart, spread.phaseGram);
    const double tpa = traceOfProduct(spread.phasePart, spread.ratioGram);
    const double det = taa * tpp - tap * tpa;
    Raw v{saw / u.freedom.a, spw / u.freedom.p};
    if (det > 0.0) v = {(saw * tpp - tap * spw) / det, (taa * spw - tpa * saw) / det};
    u.variance = {std::max(v.a, MIN_VARIANCE * wa), std::max(v.p, MIN_VARIANCE * wp)};
    for (std::size_t i = 0; i < u.covariance.size(); ++i)
        u.covariance[i] = u.variance.a * spread.ratioPart[i] + u.variance.p * spread.phasePart[i];
    return u;
}

struct Candidate {
    bool solved = false;
    double rmsRatio = 0.0, rmsPhase = 0.0;
    ResonanceFit fit{};
    // The point whose externally studentised residual is largest, and that residual.
    std::size_t worstPoint = 0;
    double worstDeviation = 0.0;
};

// Each residual against the noise of the rest of its component: r/(s·√(1 − h)), s² the
// component's sum of squares without it over one freedom less. Sets the candidate's worst point.
void findWorstPoint(Candidate& c, const std::vector<Raw>& e, const Spread& spread, const Problem& problem,
                    const Uncertainty& u) {
    const Raw sum = sumsOfSquares(e);
    const std::array<double, 2> weight = {problem.ratioWeight, problem.phaseWeight};
    const std::array<double, 2> total = {sum.a * weight[0] * weight[0], sum.p * weight[1] * weight[1]};
    const std::array<double, 2> freedom = {u.freedom.a, u.freedom.p};
    for (std::size_t i = 0; i < e.size(); ++i) {
        const std::array<double, 2> r = {e[i].a * weight[0], e[i].p * weight[1]};
        for (std::size_t k = 0; k < 2; ++k) {
            const double rest = 1.0 - spread.rowLeverage[2 * i + k];
            if (freedom[k] < 2.0 || rest < 1e-6) continue;
            const double others = std::max(total[k] - r[k] * r[k], 0.0) / (freedom[k] - 1.0);
            const double deviation = std::fabs(r[k]) / std::sqrt(std::max(others * rest, MIN_VARIANCE));
            if (deviation > c.worstDeviation) {
                c.worstDeviation = deviation;
                c.worstPoint = i;
            }
        }
    }
}

bool delayWithinLimit(double delayMs) { return std::fabs(delayMs * 1e-3) <= DELAY_LIMIT_STEPS * SAMPLE_STEP_S; }

Matrix toMatrix(const gsl_matrix* m) {
    Matrix out{};
    for (std::size_t i = 0; i < PARAMETER_COUNT; ++i)
        for (std::size_t j = 0; j < PARAMETER_COUNT; ++j) out[i * PARAMETER_COUNT + j] = gsl_matrix_get(m, i, j);
    return out;
}

// The solution at equal weights from the first start that converges to a delay within the
// limit: a solver that stops at its iteration limit from one start is tried from the next.
bool solveFromStarts(Problem& problem, Start& p, Matrix& inverse) {
    std::unique_ptr<gsl_matrix, MatrixFree> covariance(gsl_matrix_alloc(PARAMETER_COUNT, PARAMETER_COUNT));
    if (!covariance) return false;
    for (const Start& start : startValues(problem)) {
        p = start;
        if (solve(problem, p, covariance.get()) && delayWithinLimit(p[DELAY_MS])) {
            inverse = toMatrix(covariance.get());
            return true;
        }
    }
    return false;
}

// Weighs again until the noise settles. A round whose solver does not converge ends the
// reweighting with the last solution that did, rather than giving up the form.
void reweigh(Problem& problem, Start& p, Matrix& inverse, std::vector<Raw>& e, Spread& spread) {
    const std::vector<Sample>& samples = problem.samples;
    std::unique_ptr<gsl_matrix, MatrixFree> covariance(gsl_matrix_alloc(PARAMETER_COUNT, PARAMETER_COUNT));
    auto update = [&] {
        for (std::size_t i = 0; i < samples.size(); ++i) e[i] = rawResidual(samples[i], problem.form, p.data());
        spread = spreadOf(problem, p, inverse);
    };
    update();
    Noise noise{};
    for (int round = 0; covariance && round < MAX_REWEIGHTINGS; ++round) {
        const Noise next = weightingNoise(e, spread.leverage);
        if (std::fabs(next.ratio / noise.ratio - 1.0) < NOISE_TOLERANCE &&
            std::fabs(next.phase / noise.phase - 1.0) < NOISE_TOLERANCE)
            break;
        const Problem before = problem;
        const Start from = p;
        problem.ratioWeight = 1.0 / std::sqrt(next.ratio);
        problem.phaseWeight = 1.0 / std::sqrt(next.phase);
        if (!solve(problem, p, covariance.get()) || !delayWithinLimit(p[DELAY_MS])) {
            problem = before;
            p = from;
            break;
        }
        noise = next;
        inverse = toMatrix(covariance.get());
        update();
    }
}

// The covariance with each parameter's ±1σ widened for the freedom of its own estimate, and the
// correlations kept.
Matrix widenedCovariance(const Uncertainty& u) {
    std::array<double, PARAMETER_COUNT> t{};
    for (std::size_t i = 0; i < PARAMETER_COUNT; ++i) {
        std::array<double, PARAMETER_COUNT> g{};
        g[i] = 1.0;
        const double v = u.covariance[i * PARAMETER_COUNT + i];
        t[i] = v > 0.0 ? std::sqrt(u.widenedVariance(g) / v) : 1.0;
    }
    Matrix widened{};
    for (std::size_t i = 0; i < PARAMETER_COUNT; ++i)
        for (std::size_t j = 0; j < PARAMETER_COUNT; ++j)
            widened[i * PARAMETER_COUNT + j] = u.covariance[i * PARAMETER_COUNT + j] * t[i] * t[j];
    return widened;
}

// The parameters of the solution p with their σ, the curve's derived values and the noise its
// residuals (sums of squares over n points) show at the problem's weights.
void setFittedValues(ResonanceFit& fit, const Start& p, const Uncertainty& u, const Problem& problem, const Raw& sum,
                     double n) {
    fit.covariance = widenedCovariance(u);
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
    // ln B = ln f0 − ln Q, with a freedom of its own.
    fit.bandwidthSigmaHz = fit.bandwidthHz * std::sqrt(u.widenedVariance({0.0, 1.0, -1.0, 0.0}));
    fit.peakRatio = peakOf(fit.form, fit.gain, fit.q);
    fit.residualRms = std::sqrt((sum.a + sum.p) / (2.0 * n));
    fit.ratioNoise = std::sqrt(u.variance.a) / problem.ratioWeight;
    fit.phaseNoiseDeg = std::sqrt(u.variance.p) / problem.phaseWeight * 180.0 / pi;
}

Candidate fitForm(ModelForm form, const std::vector<Sample>& samples) {
    Candidate c;
    c.fit.form = form;
    Problem problem{form, samples};
    Start p{};
    Matrix inverse{};
    // A form that needs a delay of many sample steps already at equal weights is the wrong one.
    if (!solveFromStarts(problem, p, inverse)) return c;
    std::vector<Raw> e(samples.size());
    Spread spread;
    reweigh(problem, p, inverse, e, spread);

    const Raw sum = sumsOfSquares(e);
    const double n = static_cast<double>(samples.size());
    c.rmsRatio = std::sqrt(sum.a / n);
    c.rmsPhase = std::sqrt(sum.p / n);

    const Uncertainty u = uncertaintyOf(e, spread, problem);
    ResonanceFit& fit = c.fit;
    setFittedValues(fit, p, u, problem, sum, n);
    c.solved = allFinite({fit.gain, fit.f0Hz, fit.q, fit.delayS, fit.gainSigma, fit.f0SigmaHz, fit.qSigma,
                          fit.delaySigmaS, fit.bandwidthSigmaHz, fit.peakRatio}) &&
               delayWithinLimit(p[DELAY_MS]);
    findWorstPoint(c, e, spread, problem, u);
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
        case Verdict::SUSPECT_POINT: return "suspect point";
    }
    return "";
}

bool hasValues(Verdict verdict) { return verdict == Verdict::OK || verdict == Verdict::SUSPECT_POINT; }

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

namespace {

ResonanceFit fitChain(std::span<const Measurement> points, const FitOptions& options, bool lookForSuspects);

// How far a point lies from the fit of the other points, in units of their noise and of the
// curve's own σ there: the larger of ratio and phase.
double deviationFrom(const ResonanceFit& others, const Sample& point) {
    const CurvePoint c = fittedCurve(others, point.frequencyHz);
    const double ratioSigma = std::log(c.ratioHigh / c.ratio);
    const double phase = std::remainder(point.phaseRad * 180.0 / pi - c.phaseDeg, 360.0);
    const double ratioNoise = std::max(others.ratioNoise, FLOOR_RATIO_NOISE);
    const double phaseNoise = std::max(others.phaseNoiseDeg, FLOOR_PHASE_NOISE_DEG);
    return std::max(std::fabs(point.lnRatio - std::log(c.ratio)) / std::hypot(ratioNoise, ratioSigma),
                    std::fabs(phase) / std::hypot(phaseNoise, c.phaseSigmaDeg));
}

// Names the worst point of a good fit when it lies far from the fit of the other points, and
// keeps that fit beside. Only a point that stands out among the fit's own residuals is tried.
void nameSuspect(ResonanceFit& fit, const Candidate& best, const std::vector<Sample>& samples,
                 std::span<const Measurement> points, const FitOptions& options) {
    if (samples.size() < MIN_SUSPECT_POINTS || best.worstDeviation <= SUSPECT_SCREEN) return;
    const Sample& point = samples[best.worstPoint];
    std::vector<Measurement> others;
    bool left = false;
    for (const Measurement& m : points) {
        if (!left && m.frequencyHz == point.frequencyHz && std::log(m.amplitudeRatio) == point.lnRatio) {
            left = true;
            continue;
        }
        others.push_back(m);
    }
    const ResonanceFit without = fitChain(others, options, false);
    if (!hasValues(without.verdict)) return;
    const double deviation = deviationFrom(without, point);
    if (!(deviation > SUSPECT_DEVIATION)) return;
    fit.verdict = Verdict::SUSPECT_POINT;
    fit.suspect = {point.frequencyHz, deviation,           without.verdict,
                   without.f0Hz,      without.f0SigmaHz,   without.q,
                   without.qSigma,    without.bandwidthHz, without.bandwidthSigmaHz};
}

ResonanceFit fitChain(std::span<const Measurement> points, const FitOptions& options, bool lookForSuspects) {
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
    if (inside && lookForSuspects) nameSuspect(fit, best, samples, points, options);
    return fit;
}

}  // namespace

ResonanceFit fitResonance(std::span<const Measurement> points, const FitOptions& options) {
    return fitChain(points, options, true);
}

}  // namespace report
