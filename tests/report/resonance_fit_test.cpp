// The resonance fit: exact recovery on the program's own model circuits, honest σ on noisy data,
// and the verdicts of chains that cannot be fitted.
#include "resonance_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "experiment/circuit_model.h"

namespace {

using report::Measurement;
using report::ResonanceFit;
using report::Verdict;

constexpr double INDUCTANCE_H = 1.0;
constexpr double SERIES_RESISTANCE_OHM = 50.0;

struct Truth {
    double f0Hz, q;
};

Truth truthOf(int16_t circuit) {
    const experiment::ModelCircuit& c = experiment::modelCircuitTable[static_cast<std::size_t>(circuit)];
    const double capacitance = double(c.capacitanceMicroF) * 1e-6;
    const double resistance = double(c.resistanceKOhm) * 1000.0 + SERIES_RESISTANCE_OHM;
    return {1.0 / (2.0 * M_PI * std::sqrt(INDUCTANCE_H * capacitance)),
            std::sqrt(INDUCTANCE_H / capacitance) / resistance};
}

// What the program's model gives across the capacitor: the voltage ratio and the phase of the
// output against the input, which lags (negative degrees).
std::vector<Measurement> modelPoints(int16_t circuit, int first, int last, int step) {
    std::vector<Measurement> points;
    for (int f = first; f <= last; f += step) {
        const experiment::ModelResponse m = experiment::modelResponse(static_cast<int16_t>(f), circuit);
        points.push_back({double(f), double(m.capacitiveReactance) / m.impedance, -double(m.outputPhase) * 180.0 / M_PI});
    }
    return points;
}

// A normal deviate by Box–Muller on the standard engine, the same on every platform.
double gaussian(std::mt19937& engine) {
    const double u1 = (double(engine()) + 1.0) / 4294967296.0;
    const double u2 = double(engine()) / 4294967296.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

TEST(ResonanceFit, RecoversTheModelCircuitsFromExactData) {
    struct Case {
        int16_t circuit;
        int first, last, step;
    };
    for (const Case& c : {Case{0, 180, 290, 10}, Case{2, 214, 250, 4}}) {
        SCOPED_TRACE(c.circuit);
        const Truth truth = truthOf(c.circuit);
        const ResonanceFit fit = report::fitResonance(modelPoints(c.circuit, c.first, c.last, c.step));
        ASSERT_EQ(fit.verdict, Verdict::OK);
        EXPECT_NEAR(fit.f0Hz / truth.f0Hz, 1.0, 1e-4);
        EXPECT_NEAR(fit.q / truth.q, 1.0, 1e-4);
        EXPECT_NEAR(fit.gain, 1.0, 1e-4);
        EXPECT_NEAR(fit.bandwidthHz / (truth.f0Hz / truth.q), 1.0, 1e-4);
        EXPECT_NEAR(fit.delayS, 0.0, 1e-7);
    }
}

TEST(ResonanceFit, SigmaCoversTheTrueValueAboutTwoTimesInThree) {
    // 1 % noise: relative on the ratio, 0.01 rad on the phase.
    const Truth truth = truthOf(0);
    const std::vector<Measurement> exact = modelPoints(0, 180, 290, 10);
    int f0Covered = 0, qCovered = 0;
    constexpr int SEEDS = 200;
    for (int seed = 0; seed < SEEDS; ++seed) {
        std::mt19937 engine(static_cast<uint32_t>(seed));
        std::vector<Measurement> noisy = exact;
        for (Measurement& m : noisy) {
            m.amplitudeRatio *= 1.0 + 0.01 * gaussian(engine);
            m.phaseDeg += 0.01 * gaussian(engine) * 180.0 / M_PI;
        }
        const ResonanceFit fit = report::fitResonance(noisy);
        ASSERT_EQ(fit.verdict, Verdict::OK) << "seed " << seed;
        if (std::fabs(fit.f0Hz - truth.f0Hz) <= fit.f0SigmaHz) ++f0Covered;
        if (std::fabs(fit.q - truth.q) <= fit.qSigma) ++qCovered;
    }
    const double f0Coverage = double(f0Covered) / SEEDS, qCoverage = double(qCovered) / SEEDS;
    RecordProperty("f0_coverage", std::to_string(f0Coverage));
    RecordProperty("q_coverage", std::to_string(qCoverage));
    std::printf("coverage of 1 sigma over %d seeds: f0 %.3f, Q %.3f\n", SEEDS, f0Coverage, qCoverage);
    EXPECT_GE(f0Coverage, 0.55);
    EXPECT_LE(f0Coverage, 0.80);
    EXPECT_GE(qCoverage, 0.55);
    EXPECT_LE(qCoverage, 0.80);
}

TEST(ResonanceFit, ChainsThatCannotBeFittedSayWhy) {
    const std::vector<Measurement> all = modelPoints(0, 180, 290, 10);
    std::vector<Measurement> scrambled = all;
    // A peak in the ratio, but phases that no resonance has.
    for (std::size_t i = 0; i < scrambled.size(); ++i) scrambled[i].phaseDeg = i % 2 == 0 ? 10.0 : -170.0;
    struct Case {
        const char* name;
        std::vector<Measurement> points;
        Verdict verdict;
    };
    const std::vector<Case> cases = {
        {"three records", {all[4], all[5], all[6]}, Verdict::TOO_FEW_POINTS},
        {"no records", {}, Verdict::TOO_FEW_POINTS},
        {"all below the peak", modelPoints(0, 100, 220, 20), Verdict::PEAK_NOT_COVERED},
        {"all above the peak", modelPoints(0, 250, 400, 30), Verdict::PEAK_NOT_COVERED},
        {"largest ratio twice at the top frequency", {all[0], all[1], all[2], all[5], {all[5].frequencyHz, 20.0, -90.0}},
         Verdict::PEAK_NOT_COVERED},
        {"phases of no resonance", scrambled, Verdict::MODEL_DOES_NOT_FIT},
        {"a ratio of zero", {all[3], all[4], {all[5].frequencyHz, 0.0, -90.0}, all[6], all[7]}, Verdict::MODEL_DOES_NOT_FIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(report::fitResonance(c.points).verdict, c.verdict);
    }
}

}  // namespace
