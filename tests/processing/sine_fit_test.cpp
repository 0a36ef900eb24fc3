// The automatic sine fit: line fits, crossings, band edges, failures and the model's own signals.
#include "processing/sine_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "link/circuit_model.h"
#include "plot/plot_range.h"

namespace {

using processing::ProcessingResult;
using processing::SignalFit;
using Samples = std::array<float, experiment::SAMPLE_COUNT>;
constexpr int16_t N = experiment::SAMPLE_COUNT;

// The measurement run's time axis: sample i at 2·i·SampleStep ms.
Samples timeAxis() {
    Samples t{};
    for (int i = 0; i < N; ++i) t[i] = static_cast<float>(2 * i) * experiment::SampleStep;
    return t;
}
const Samples TIME = timeAxis();

// A·sin(2π·f·t − q) + offset at the sample times.
Samples sine(double hz, double qDegrees, double amplitude = 1.0, double offset = 0.0) {
    Samples s{};
    for (int i = 0; i < N; ++i)
        s[i] = static_cast<float>(
            amplitude * std::sin(processing::TWO_PI * hz * TIME[i] / 1000.0 - qDegrees * std::numbers::pi / 180.0) +
            offset);
    return s;
}

// Degrees a − b brought into −180..180.
double angleBetween(double a, double b) { return std::remainder(a - b, 360.0); }

// The degrees that the later conversion of input 2 adds at the frequency.
double sampleStepDegrees(double hz) { return hz * 360.0 * static_cast<double>(experiment::SampleStep) / 1000.0; }

TEST(FitStraightLine, FitsThePointsOfItsRangeOrLeavesTheResult) {
    struct Case {
        const char* name;
        std::vector<float> x, y;
        int16_t first, last;
        bool fitted;
        float slope, intercept;
    };
    const std::vector<Case> cases = {
        {"exact line", {0, 1, 2, 3}, {1, 3, 5, 7}, 0, 3, true, 2.0f, 1.0f},
        {"least squares", {0, 1, 2}, {0, 2, 1}, 0, 2, true, 0.5f, 0.5f},
        {"only its range", {0, 1, 2, 3, 4}, {9, 2, 4, 6, -9}, 1, 3, true, 2.0f, 0.0f},
        {"one point", {0, 1}, {1, 2}, 1, 1, false, 7.0f, 8.0f},
        {"equal x", {2, 2, 2}, {1, 2, 3}, 0, 2, false, 7.0f, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        processing::LineFit line{7.0f, 8.0f};
        EXPECT_EQ(processing::fitStraightLine(c.first, c.last, c.x.data(), c.y.data(), line), c.fitted);
        EXPECT_NEAR(line.slope, c.slope, 1e-6f);
        EXPECT_NEAR(line.intercept, c.intercept, 1e-6f);
    }
}

TEST(FindFirstReaching, FirstIndexAtOrPastTheValueInTheArraysDirection) {
    struct Case {
        std::vector<float> a;
        float value;
        int16_t index;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3, 4}, 0.0f, 0}, {{1, 2, 3, 4}, 2.5f, 2}, {{1, 2, 3, 4}, 3.0f, 2}, {{1, 2, 3, 4}, 9.0f, 3},
        {{4, 3, 2, 1}, 5.0f, 0}, {{4, 3, 2, 1}, 2.5f, 2}, {{4, 3, 2, 1}, 0.0f, 3}, {{1, 1, 0, 5}, 0.5f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "a[0] " << c.a[0] << " value " << c.value);
        EXPECT_EQ(processing::findFirstReaching(static_cast<int16_t>(c.a.size()), c.a.data(), c.value), c.index);
    }
}

// A·sin(2π·f·t − q) gives f, A and the phase −q (up to whole turns, within a hair of −180..180).
TEST(FitSignal, CleanSinesGiveTheirFrequencyAmplitudeAndPhase) {
    struct Case {
        double hz, q;
        int16_t minCrossings, maxCrossings;
        double phaseTolerance;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {200, 0, 8, 9, 0.2},     // sin(2πft): phase 0
        {200, 90, 8, 9, 0.2},    // −90°
        {200, 45, 8, 9, 0.2},   {200, 150, 8, 9, 0.2}, {200, -120, 8, 9, 0.2}, {200, 180, 8, 9, 0.2},
        {50, 0, 2, 2, 0.3},      // the lowest generator frequency: two crossings
        {50, 90, 2, 2, 0.2},
        {50, -12, 3, 3, 1.0},    // three, the first from a segment cut by the record's start
        {232.2, 30, 9, 10, 0.2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hz << " Hz, q " << c.q);
        const Samples s = sine(c.hz, c.q, 0.7);
        SignalFit fit;
        EXPECT_NE(processing::fitSignal(N, TIME.data(), s.data(), fit), 0);
        EXPECT_GE(fit.crossingCount, c.minCrossings);
        EXPECT_LE(fit.crossingCount, c.maxCrossings);
        EXPECT_NEAR(1000.0 / fit.period, c.hz, c.hz * 0.005);
        EXPECT_NEAR(fit.amplitude, 0.7, 0.7 * 0.005);
        EXPECT_NEAR(angleBetween(fit.phase, -c.q), 0.0, c.phaseTolerance);
        EXPECT_LE(std::fabs(fit.phase), 180.0 + c.phaseTolerance);
    }
}

// Crossings are taken at 0 V, so an offset of half the amplitude keeps the signal inside the band.
TEST(FitSignal, DcOffsetAboveHalfTheAmplitudeFails) {
    struct Case {
        double offset;
        bool fits;
    };
    const std::vector<Case> cases = {{0.2, true},   {0.45, true},  {-0.45, true},
                                     {0.55, false}, {-0.6, false}, {0.9, false}};
    for (const Case& c : cases)
        for (double q : {0.0, 30.0, 77.0}) {
            SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " q " << q);
            const Samples s = sine(200, q, 1.0, c.offset);
            SignalFit fit;
            EXPECT_EQ(processing::fitSignal(N, TIME.data(), s.data(), fit) != 0, c.fits);
        }
}

// Samples with max 1 and min −1, so that the band half-width h is exactly 0.5.
TEST(FitSignal, ASampleEqualToHNeitherEntersNorLeavesTheBand) {
    struct Case {
        const char* name;
        std::vector<float> s;
        int16_t crossings;
    };
    const std::vector<Case> cases = {
        {"jump through ±h", {-1, -1, -0.5f, 0.5f, 1, 1}, 0},
        {"jump inside the band", {-1, -1, -0.4f, 0.4f, 1, 1}, 1},
        {"bump to h", {-1, -1, -0.2f, 0.2f, 0.5f, 0.5f, 0.2f, -0.2f, -1, -1, 1}, 0},
        {"bump beyond h", {-1, -1, -0.2f, 0.2f, 0.6f, 0.6f, 0.2f, -0.2f, -1, -1, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignalFit fit;
        processing::fitSignal(static_cast<int16_t>(c.s.size()), TIME.data(), c.s.data(), fit);
        EXPECT_EQ(fit.crossingCount, c.crossings);
    }
}

TEST(FitSignal, ACrossingFittedAtExactlyZeroIsDropped) {
    // The first segment is 0, 0.25, 0.5 at 0, 2·step, 4·step: its line passes exactly through 0 ms.
    // The falling segment at the end gives a second crossing.
    const std::vector<float> atZero = {0, 0.25f, 0.5f, 0.75f, 0.75f, 0.75f, 0.25f, 0.125f, 0, -0.75f, -0.75f};
    processing::LineFit line;
    ASSERT_TRUE(processing::fitStraightLine(0, 2, TIME.data(), atZero.data(), line));
    ASSERT_EQ(line.intercept, 0.0f);
    ASSERT_GT(line.slope, 0.0f);

    SignalFit fit;
    EXPECT_EQ(processing::fitSignal(static_cast<int16_t>(atZero.size()), TIME.data(), atZero.data(), fit), 0);
    ASSERT_EQ(fit.crossingCount, 1);
    EXPECT_EQ(fit.firstDirection, -1);

    // One sample earlier the same rising segment crosses at one sample time and counts.
    std::vector<float> later = atZero;
    later.insert(later.begin(), -0.25f);
    EXPECT_NE(processing::fitSignal(static_cast<int16_t>(later.size()), TIME.data(), later.data(), fit), 0);
    EXPECT_EQ(fit.crossingCount, 2);
    EXPECT_EQ(fit.firstDirection, 1);
}

// Crossings are accepted up to one segment length outside their segment, so a mid-point can
// fall before the first or after the last sample. The samples read around it stay inside the
// signal: values planted just outside it would show in the amplitude.
TEST(FitSignal, SamplesAroundAMidPointAtAnEndStayInsideTheSignal) {
    constexpr int16_t COUNT = 40;
    constexpr float PLANTED = 1e30f;
    struct Case {
        const char* name;
        int16_t midPointIndex;  // where the mid-point falls without the guard
    };
    for (const Case& c : {Case{"before the start", 0}, Case{"after the end", COUNT - 1}}) {
        SCOPED_TRACE(c.name);
        std::array<float, COUNT + 2> buffer{};
        buffer.fill(PLANTED);
        float* s = buffer.data() + 1;
        if (c.midPointIndex == 0) {
            // Rising crossing at −7 steps from samples 2..13, falling one at +6 steps from 16..27.
            for (int i = 0; i < COUNT; ++i) s[i] = -1.0f;
            for (int i = 2; i <= 13; ++i) s[i] = 0.02f * static_cast<float>(i + 7);
            s[14] = s[15] = 1.0f;
            for (int i = 16; i <= 27; ++i) s[i] = -0.02f * static_cast<float>(i - 6);
        } else {
            // Falling crossing at 32 steps from samples 12..23, rising one at 47 steps from 26..37.
            for (int i = 0; i < COUNT; ++i) s[i] = 1.0f;
            for (int i = 12; i <= 23; ++i) s[i] = 0.02f * static_cast<float>(32 - i);
            s[24] = s[25] = -1.0f;
            for (int i = 26; i <= 37; ++i) s[i] = 0.02f * static_cast<float>(i - 47);
        }
        SignalFit fit;
        EXPECT_NE(processing::fitSignal(COUNT, TIME.data(), s, fit), 0);
        ASSERT_EQ(fit.crossingCount, 2);
        const auto middle = static_cast<float>((fit.crossings[0] + fit.crossings[1]) / 2.0);
        ASSERT_EQ(processing::findFirstReaching(COUNT, TIME.data(), middle), c.midPointIndex);
        EXPECT_LE(fit.amplitude, 1.0f);
    }
}

TEST(WrapPhaseDifference, OneTurnAtMostIntoMinus180To180) {
    struct Case {
        float in, out;
    };
    for (const Case& c :
         {Case{190, -170}, Case{-200, 160}, Case{180, 180}, Case{-180, -180}, Case{540, 180}, Case{-17.5f, -17.5f}}) {
        SCOPED_TRACE(c.in);
        EXPECT_FLOAT_EQ(processing::wrapPhaseDifference(c.in), c.out);
    }
}

// Input A_in·sin(2πft), output A_out·sin(2πft − q): the three recorded values of both circuit kinds.
TEST(FitSignalPair, SeriesAndParallelValues) {
    struct Case {
        experiment::CircuitKind kind;
        double hz, q, outputAmplitude;
        double ratioOverAmplitudes;  // amplitudeRatio / (A_out / A_in)
        double phaseDifference;      // before the SampleStep correction
    };
    const double parallelFactor = 232.2 * processing::TWO_PI * 4.7e-7 * 1e4;
    ASSERT_NEAR(parallelFactor, 6.857, 5e-4);
    const std::vector<Case> cases = {
        {experiment::CircuitKind::SERIES, 200, 90, 1.5, 1.0, -90},
        {experiment::CircuitKind::SERIES, 232.2, 100, 0.3, 1.0, -100},
        {experiment::CircuitKind::PARALLEL, 232.2, 30, 2.0, parallelFactor, 60},
        // Output phase +100, plus the quarter turn: 190 − correction, shown as −170 − correction.
        {experiment::CircuitKind::PARALLEL, 232.2, -100, 2.0, parallelFactor, -170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << " q " << c.q);
        const std::optional<ProcessingResult> fitted =
            processing::fitSignalPair(TIME, sine(c.hz, 0, 0.5), sine(c.hz, c.q, c.outputAmplitude), c.kind);
        ASSERT_TRUE(fitted.has_value());
        const ProcessingResult& r = *fitted;
        EXPECT_FLOAT_EQ(r.frequency, static_cast<float>((double(r.inputFrequency) + r.outputFrequency) / 2.0));
        EXPECT_NEAR(r.frequency, c.hz, c.hz * 0.002);
        EXPECT_NEAR(r.amplitudeRatio / (r.outputAmplitude / r.inputAmplitude), c.ratioOverAmplitudes, 0.02);
        EXPECT_NEAR(r.outputAmplitude / r.inputAmplitude, c.outputAmplitude / 0.5, 0.01 * c.outputAmplitude / 0.5);
        EXPECT_NEAR(r.phaseDifference, c.phaseDifference - sampleStepDegrees(r.frequency), 0.3);
        EXPECT_GE(r.phaseDifference, -180.0f);
        EXPECT_LE(r.phaseDifference, 180.0f);
    }
}

// Signals that the fit must refuse, as input or as output, without a value that is not finite.
TEST(FitSignalPair, UnfittableSignalsFail) {
    Samples sawtooth{};  // rises through 0 V again and again, falls back in one step
    for (int i = 0; i < N; ++i) sawtooth[i] = static_cast<float>((i % 64) - 32) / 32.0f;
    Samples zero{};
    Samples flat{};
    flat.fill(0.3f);
    Samples spike = sine(200, 0, 0.5);  // one sample far off makes the band wider than the sine
    spike[100] = 40.0f;
    struct Case {
        const char* name;
        Samples s;
    };
    const std::vector<Case> cases = {
        {"all zero", zero},
        {"flat", flat},
        {"DC offset 0.6 A", sine(200, 30, 1.0, 0.6)},
        {"one crossing", sine(20, 0)},
        {"crossings in one direction", sawtooth},
        {"spike", spike},
    };
    const Samples good = sine(200, 20, 0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignalFit fit;
        EXPECT_EQ(processing::fitSignal(N, TIME.data(), c.s.data(), fit), 0);
        for (bool asInput : {true, false}) {
            // No result at all, not a partly written one.
            EXPECT_FALSE(processing::fitSignalPair(TIME, asInput ? c.s : good, asInput ? good : c.s,
                                                   experiment::CircuitKind::SERIES));
        }
    }
}

TEST(FitSignalPair, ARatioBeyondSinglePrecisionFails) {
    EXPECT_FALSE(
        processing::fitSignalPair(TIME, sine(200, 0, 1e-30), sine(200, 20, 1e30), experiment::CircuitKind::SERIES));
    EXPECT_FALSE(
        processing::fitSignalPair(TIME, sine(200, 0, 1e-20), sine(200, 20, 1e20), experiment::CircuitKind::PARALLEL));
    // A large but representable ratio is a result.
    const std::optional<ProcessingResult> r =
        processing::fitSignalPair(TIME, sine(200, 0, 1e-3), sine(200, 20, 1e3), experiment::CircuitKind::SERIES);
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(r->amplitudeRatio, 1e6, 1e4);
}

// The model's worked experiment: 200 Hz asked, 199 Hz simulated on circuit 0 (lastChainNumber 0),
// A_in 0.495035 V, A_out 1.789069 V, φ_out 0.320891 rad = 18.386°. Both signals are computed at
// the same instants, so the fit's SampleStep correction shows as a bias of f·360°·SampleStep
// (1.479° here). The fit gives 199.048 and 198.935 Hz, A_in 0.49558 V, A_out 1.79039 V, ratio
// 3.6127 (model 3.6140) and a phase difference of −19.872° (model −18.386° − 1.479° = −19.865°).
TEST(FitSignalPair, TheModelsOwnSignalsGiveItsNumbers) {
    apparatus::resetSimulation();
    const apparatus::SimulatedSignals simulated = apparatus::simulateSignals(200, 0);
    const apparatus::SimulatedExperiment& model = simulated.experiment;
    ASSERT_EQ(model.frequency, 199);
    ASSERT_EQ(model.circuit, 0);

    // As the measurement run leaves them: the time axis, each signal's mid-range removed.
    Samples input = simulated.input;
    Samples output = simulated.output;
    for (Samples* signal : {&input, &output}) {
        const float mid = (plot::arrayMaximum(N, signal->data()) + plot::arrayMinimum(N, signal->data())) * 0.5f;
        for (float& v : *signal) v -= mid;
    }

    const std::optional<ProcessingResult> fitted =
        processing::fitSignalPair(TIME, input, output, experiment::CircuitKind::SERIES);
    ASSERT_TRUE(fitted.has_value());
    const ProcessingResult& r = *fitted;
    const double phaseDifference =
        -model.response.outputPhase * 180.0 / std::numbers::pi - sampleStepDegrees(r.frequency);
    EXPECT_NEAR(r.inputAmplitude, model.inputAmplitude, 0.01 * model.inputAmplitude);
    EXPECT_NEAR(r.outputAmplitude, model.outputAmplitude, 0.01 * model.outputAmplitude);
    EXPECT_NEAR(r.inputFrequency, 199.0, 0.3);
    EXPECT_NEAR(r.outputFrequency, 199.0, 0.3);
    EXPECT_NEAR(r.frequency, 199.0, 0.2);
    EXPECT_NEAR(r.amplitudeRatio, model.outputAmplitude / model.inputAmplitude, 0.01 * 3.614);
    EXPECT_NEAR(r.phaseDifference, phaseDifference, 0.3);
    EXPECT_NEAR(phaseDifference, -19.865, 0.001);
}

}  // namespace
