// The resonance fit: exact recovery on the program's own model circuits for both kinds, honest
// σ on noisy data in three noise mixes, and the verdicts of chains no form describes.
#include "resonance_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "link/circuit_model.h"
#include "processing/sine_fit.h"

namespace {

using apparatus::modelResonance;
using report::KindChoice;
using report::Measurement;
using report::ModelForm;
using report::ResonanceFit;
using report::Verdict;
using Complex = std::complex<double>;

constexpr double SAMPLE_STEP_MS = 0.02065;

enum class Source { SERIES, PARALLEL_SIMULATED, PARALLEL_BENCH };

// What the program records for a model circuit at f, without noise. Series and Simulation's
// parallel from the program's own model and its processing rules: the capacitor's voltage over
// the generator's, the phase corrected for a conversion delay the model does not have, and for
// a parallel circuit the ratio times 2π·f·C·R of the known elements and 90° more. The bench's
// parallel circuit from its elements: the current through C over the supply current into C in
// parallel with L and the coil's resistance.
Measurement recorded(Source source, int16_t circuit, int f) {
    double ratio = 0.0, phase = 0.0;
    if (source == Source::PARALLEL_BENCH) {
        const apparatus::ModelCircuit& c = apparatus::modelCircuitTable[static_cast<std::size_t>(circuit)];
        const double w = 2.0 * M_PI * f;
        const Complex coil{double(c.resistanceKOhm) * 1000.0 + 50.0, w * 1.0};
        const Complex capacitor = 1.0 / Complex(0.0, w * double(c.capacitanceMicroF) * 1e-6);
        const Complex h = coil / (coil + capacitor);
        ratio = std::abs(h);
        phase = std::arg(h) * 180.0 / M_PI;
    } else {
        const apparatus::ModelResponse m = apparatus::modelResponse(static_cast<int16_t>(f), circuit);
        ratio = double(m.capacitiveReactance) / m.impedance;
        phase = -double(m.outputPhase) * 180.0 / M_PI;
        if (source == Source::PARALLEL_SIMULATED) {
            ratio *= f * 2.0 * M_PI * double(processing::knownCapacitance) * double(processing::knownResistance);
            phase += 90.0;
        }
    }
    phase -= f * 360.0 * SAMPLE_STEP_MS / 1000.0;
    if (phase > 180.0) phase -= 360.0;
    if (phase < -180.0) phase += 360.0;
    return {double(f), ratio, phase};
}

// A student's frequencies: eleven steps over two and a half bandwidths either side of f0, in
// the generator's 2 Hz steps within 50..450 Hz.
std::vector<int> sessionFrequencies(int16_t circuit) {
    const apparatus::ModelResonance m = modelResonance(circuit);
    const double lo = std::max(50.0, m.f0Hz - 2.5 * m.f0Hz / m.q), hi = std::min(450.0, m.f0Hz + 2.5 * m.f0Hz / m.q);
    std::vector<int> f;
    for (int k = 0; k < 11; ++k) {
        const int v = static_cast<int>(std::lround((lo + (hi - lo) * k / 10) / 2.0)) * 2;
        if (f.empty() || f.back() != v) f.push_back(v);
    }
    return f;
}

std::vector<Measurement> chain(Source source, int16_t circuit, const std::vector<int>& frequencies) {
    std::vector<Measurement> points;
    for (int f : frequencies) points.push_back(recorded(source, circuit, f));
    return points;
}

// A normal deviate by Box–Muller on the standard engine, the same on every platform.
double gaussian(std::mt19937& engine) {
    const double u1 = (double(engine()) + 1.0) / 4294967296.0;
    const double u2 = double(engine()) / 4294967296.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

const char* sourceName(Source s) {
    return s == Source::SERIES               ? "series"
           : s == Source::PARALLEL_SIMULATED ? "parallel (Simulation)"
                                             : "parallel (bench)";
}

TEST(ResonanceFit, RecoversEveryModelCircuitOfEitherKindFromExactData) {
    double worst = 0.0;
    for (Source source : {Source::SERIES, Source::PARALLEL_SIMULATED, Source::PARALLEL_BENCH}) {
        for (int16_t circuit = 0; circuit < apparatus::MODEL_CIRCUIT_COUNT; ++circuit) {
            SCOPED_TRACE(testing::Message() << sourceName(source) << ", circuit " << circuit);
            const apparatus::ModelResonance truth = modelResonance(circuit);
            const ResonanceFit fit = report::fitResonance(chain(source, circuit, sessionFrequencies(circuit)));
            ASSERT_EQ(fit.verdict, Verdict::OK);
            EXPECT_EQ(report::kindOf(fit.form),
                      source == Source::SERIES ? report::CircuitKind::SERIES : report::CircuitKind::PARALLEL);
            for (const auto& [found, exact] : {std::pair{fit.f0Hz, truth.f0Hz}, std::pair{fit.q, truth.q},
                                               std::pair{fit.bandwidthHz, truth.f0Hz / truth.q}}) {
                EXPECT_NEAR(found / exact, 1.0, 1e-3);
                worst = std::max(worst, std::fabs(found / exact - 1.0));
            }
            // The one sample step the processing takes off data that never had it.
            EXPECT_NEAR(fit.delayS * 1e3, SAMPLE_STEP_MS, 1e-3);
        }
    }
    RecordProperty("worst_relative_error", std::to_string(worst));
    std::printf("exact data, worst relative error of f0, Q, bandwidth: %.2g\n", worst);
}

// A student's frequencies with fewer points: count steps over the same span.
std::vector<int> fewerFrequencies(int16_t circuit, int count) {
    const std::vector<int> all = sessionFrequencies(circuit);
    std::vector<int> f;
    for (int k = 0; k < count; ++k) f.push_back(all[static_cast<std::size_t>(k * (all.size() - 1) / (count - 1))]);
    return f;
}

// On a fixed seed, for 4, 5 and 11 points: ±1σ covers f0, Q and the bandwidth about two times
// in three, and no more than a few chains lie beyond 3σ (a noise estimate trusted on a handful
// of residuals gave a tenth of them there).
TEST(ResonanceFit, SigmaCoversTheTruthTwoTimesInThreeForEveryNoiseMixAndLength) {
    struct Mix {
        const char* name;
        double ratio, phaseDeg;  // σ of ln(ratio) and of the phase
    };
    const Mix mixes[] = {{"1 % and 0.57°", 0.01, 0.573}, {"1 % and 2°", 0.01, 2.0}, {"5 % and 0.2°", 0.05, 0.2}};
    // Per circuit: 175 chains per kind, mix and length; the unoptimised builds (sanitizers) fit a
    // few, for the faults of memory, too few to judge a share by.
    // Four points leave each noise estimate about two degrees of freedom: where one component's
    // noise is many times the other's, σ errs on the wide side.
#ifdef NDEBUG
    constexpr int RUNS = 25;
    constexpr bool JUDGED = true;
#else
    constexpr int RUNS = 3;
    constexpr bool JUDGED = false;
#endif
    for (int points : {4, 5, 11}) {
        for (Source source : {Source::SERIES, Source::PARALLEL_BENCH}) {
            for (const Mix& mix : mixes) {
                SCOPED_TRACE(testing::Message()
                             << points << " points, " << sourceName(source) << ", noise " << mix.name);
                int ok = 0, runs = 0;
                std::array<int, 3> covered{}, far{};
                for (int16_t circuit = 0; circuit < apparatus::MODEL_CIRCUIT_COUNT; ++circuit) {
                    const apparatus::ModelResonance truth = modelResonance(circuit);
                    const std::vector<Measurement> exact = chain(source, circuit, fewerFrequencies(circuit, points));
                    for (int run = 0; run < RUNS; ++run) {
                        std::mt19937 engine(static_cast<uint32_t>(run * 7919 + circuit));
                        std::vector<Measurement> noisy = exact;
                        for (Measurement& m : noisy) {
                            m.amplitudeRatio *= std::exp(mix.ratio * gaussian(engine));
                            m.phaseDeg += mix.phaseDeg * gaussian(engine);
                        }
                        const ResonanceFit fit = report::fitResonance(noisy);
                        ++runs;
                        if (fit.verdict != Verdict::OK) continue;
                        ++ok;
                        const std::array<double, 3> error = {fit.f0Hz - truth.f0Hz, fit.q - truth.q,
                                                             fit.bandwidthHz - truth.f0Hz / truth.q};
                        const std::array<double, 3> sigma = {fit.f0SigmaHz, fit.qSigma, fit.bandwidthSigmaHz};
                        for (std::size_t i = 0; i < 3; ++i) {
                            if (std::fabs(error[i]) <= sigma[i]) ++covered[i];
                            if (std::fabs(error[i]) > 3.0 * sigma[i]) ++far[i];
                        }
                    }
                }
                EXPECT_GE(ok, runs * 97 / 100);
                std::printf("%2d points, %s, noise %s: ±1σ covers f0 %.1f %%, Q %.1f %%, B %.1f %% of %d chains\n",
                            points, sourceName(source), mix.name, 100.0 * covered[0] / ok, 100.0 * covered[1] / ok,
                            100.0 * covered[2] / ok, ok);
                for (std::size_t i = 0; JUDGED && i < 3; ++i) {
                    SCOPED_TRACE(i == 0 ? "f0" : i == 1 ? "Q" : "bandwidth");
                    EXPECT_GE(double(covered[i]) / ok, 0.60);
                    EXPECT_LE(double(covered[i]) / ok, points == 4 ? 0.85 : 0.80);
                    // Student's t of so few degrees of freedom has tails of its own.
                    EXPECT_LE(double(far[i]) / ok, points == 4 ? 0.09 : points == 5 ? 0.05 : 0.03);
                }
            }
        }
    }
}

TEST(ResonanceFit, APointFarOffIsNamedWithTheFitWithoutIt) {
    // Twenty points around circuit 0's resonance with 1 % and 0.57° of noise; the one nearest
    // f0 reads 30 % high.
    std::vector<int> frequencies;
    for (int f = 176; f <= 290; f += 6) frequencies.push_back(f);
    std::vector<Measurement> points = chain(Source::SERIES, 0, frequencies);
    std::mt19937 engine(7);
    for (Measurement& m : points) {
        m.amplitudeRatio *= std::exp(0.01 * gaussian(engine));
        m.phaseDeg += 0.573 * gaussian(engine);
    }
    const ResonanceFit clean = report::fitResonance(points);
    EXPECT_EQ(clean.verdict, Verdict::OK);
    points[9].amplitudeRatio *= 1.3;  // 230 Hz
    const ResonanceFit fit = report::fitResonance(points);
    ASSERT_EQ(fit.verdict, Verdict::SUSPECT_POINT);
    EXPECT_EQ(fit.suspect.frequencyHz, 230.0);
    EXPECT_GT(fit.suspect.deviation, report::SUSPECT_DEVIATION);
    EXPECT_EQ(fit.suspect.verdictWithout, Verdict::OK);
    EXPECT_NEAR(fit.suspect.f0Hz, clean.f0Hz, 2.0 * clean.f0SigmaHz);
    EXPECT_NEAR(fit.suspect.q, clean.q, 2.0 * clean.qSigma);
    // Too few points to tell a point from the noise: none is named.
    std::vector<Measurement> few(points.begin() + 6, points.begin() + 12);
    EXPECT_NE(report::fitResonance(few).verdict, Verdict::SUSPECT_POINT);
}

TEST(ResonanceFit, AnOverdampedChainIsFittedWhenItSpansF0) {
    // Circuit 0's L and C with so much resistance that Q is 0.6: no peak in the ratio at all.
    const double l = 1.0, c = 0.47e-6, q = 0.6, r = std::sqrt(l / c) / q;
    std::vector<Measurement> points;
    for (int f = 60; f <= 440; f += 40) {
        const double w = 2.0 * M_PI * f;
        const Complex h = 1.0 / (Complex(1.0, 0.0) + Complex(0.0, w * r * c) - w * w * l * c);
        points.push_back({double(f), std::abs(h), std::arg(h) * 180.0 / M_PI});
    }
    const ResonanceFit fit = report::fitResonance(points);
    ASSERT_EQ(fit.verdict, Verdict::OK);
    EXPECT_EQ(fit.form, ModelForm::SERIES);
    EXPECT_NEAR(fit.q, q, 1e-3 * q);
    EXPECT_NEAR(fit.f0Hz, 1.0 / (2.0 * M_PI * std::sqrt(l * c)), 0.1);
}

TEST(ResonanceFit, ChainsThatNoFormDescribesSayWhy) {
    const std::vector<int> around = sessionFrequencies(0);
    const std::vector<Measurement> series = chain(Source::SERIES, 0, around);
    const std::vector<Measurement> parallel = chain(Source::PARALLEL_SIMULATED, 0, around);
    std::vector<Measurement> exactRatios = series;
    std::mt19937 engine(3);
    for (Measurement& m : exactRatios) m.phaseDeg += 1.0 * gaussian(engine);
    std::vector<Measurement> belowExactRatios = chain(Source::SERIES, 0, {100, 130, 160, 190, 200});
    for (Measurement& m : belowExactRatios) m.phaseDeg += 1.0 * gaussian(engine);
    std::vector<Measurement> scrambled = series;
    // A peak in the ratio, but phases that no resonance has.
    for (std::size_t i = 0; i < scrambled.size(); ++i) scrambled[i].phaseDeg = i % 2 == 0 ? 10.0 : -170.0;
    struct Case {
        const char* name;
        std::vector<Measurement> points;
        KindChoice kind;
        Verdict verdict;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"three records", {series[4], series[5], series[6]}, KindChoice::AUTOMATIC, Verdict::TOO_FEW_POINTS},
        {"no records", {}, KindChoice::AUTOMATIC, Verdict::TOO_FEW_POINTS},
        {"all below the peak", chain(Source::SERIES, 0, {100, 130, 160, 190}), KindChoice::AUTOMATIC,
         Verdict::PEAK_NOT_COVERED},
        {"all above the peak", chain(Source::SERIES, 0, {300, 340, 380, 420}), KindChoice::AUTOMATIC,
         Verdict::PEAK_NOT_COVERED},
        {"exact ratios, noisy phases", exactRatios, KindChoice::AUTOMATIC, Verdict::OK},
        {"below the peak, exact ratios, noisy phases", belowExactRatios, KindChoice::AUTOMATIC,
         Verdict::PEAK_NOT_COVERED},
        {"phases of no resonance", scrambled, KindChoice::AUTOMATIC, Verdict::MODEL_DOES_NOT_FIT},
        {"a series chain taken as parallel", series, KindChoice::PARALLEL, Verdict::MODEL_DOES_NOT_FIT},
        {"a parallel chain taken as series", parallel, KindChoice::SERIES, Verdict::MODEL_DOES_NOT_FIT},
        {"a ratio of zero", {series[3], series[4], {series[5].frequencyHz, 0.0, -90.0}, series[6], series[7]},
         KindChoice::AUTOMATIC, Verdict::MODEL_DOES_NOT_FIT},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report::FitOptions options;
        options.kind = c.kind;
        EXPECT_EQ(report::fitResonance(c.points, options).verdict, c.verdict);
    }
}

}  // namespace
