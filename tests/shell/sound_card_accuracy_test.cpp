// After calibration the sound card measures what the unit would: for every model circuit in series,
// and for parallel tanks on the known resistance, at the ends and the middle of the range,
// through a cheap card's faults, the 512 pairs on the unit's grid hold the circuit's exact
// response, and the automatic processing records from them what it records from exact samples
// of the same instants.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "experiment/centring.h"
#include "link/median_filter.h"
#include "processing/sine_fit.h"
#include "sound_card_fixture.h"

namespace {

using cardtest::seriesResponse;
using cardtest::TWO_PI;
using Samples = std::array<float, experiment::SAMPLE_COUNT>;

constexpr double DEGREES = 360.0 / TWO_PI;
constexpr double STEP_S = double(experiment::SampleStep) * 1e-3;

// The highest level (3 dB steps) at which neither input comes near full scale.
int levelFor(double gain, double input2Gain) {
    int db = apparatus::LEVEL_MAX_DB;
    while (db > apparatus::LEVEL_MIN_DB && std::pow(10.0, db / 20.0) * std::max(1.0, gain * input2Gain) > 0.8)
        db -= apparatus::LEVEL_STEP_DB;
    return db;
}

// The sine of a known frequency in samples at the given instants (s), by least squares.
std::complex<double> phasorAt(const Samples& x, double hertz, double offsetS) {
    std::array<float, 2 * experiment::SAMPLE_COUNT> frames{};
    for (int i = 0; i < experiment::SAMPLE_COUNT; ++i) frames[2 * i] = x[i];
    // sinePhasor counts its frames from 0 at the rate; the first sample stands at offsetS.
    const std::complex<double> p =
        apparatus::sinePhasor(frames.data(), experiment::SAMPLE_COUNT, 0, hertz, 0.5 / STEP_S);
    return p * std::exp(std::complex<double>(0.0, -TWO_PI * hertz * offsetS));
}

// What the run would have kept from an exact unit: the same input 1, input 2 through h.
void exactTwin(std::complex<double> input1, std::complex<double> h, double hertz, Samples& in, Samples& out) {
    const std::complex<double> output = input1 * h;
    for (int i = 0; i < experiment::SAMPLE_COUNT; ++i) {
        const double t1 = 2.0 * i * STEP_S;
        const double t2 = t1 + STEP_S;
        in[i] = static_cast<float>(std::abs(input1) * std::sin(TWO_PI * hertz * t1 + std::arg(input1)));
        out[i] = static_cast<float>(std::abs(output) * std::sin(TWO_PI * hertz * t2 + std::arg(output)));
    }
    apparatus::medianFilter3(experiment::SAMPLE_COUNT, in.data());
    apparatus::medianFilter3(experiment::SAMPLE_COUNT, out.data());
    experiment::centre(in);
    experiment::centre(out);
}

double phaseGap(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

// The tank on the card: the generator, the known resistance, then the coil (with its own
// resistance) beside the known capacitance to ground; input 2 on the tank.
std::complex<double> tankResponse(double coilOhm, double hertz) {
    const double w = TWO_PI * hertz;
    const std::complex<double> coil(coilOhm, w * 1.0);
    const std::complex<double> capacitor(0.0, -1.0 / (w * double(processing::knownCapacitance)));
    const std::complex<double> tank = coil * capacitor / (coil + capacitor);
    return tank / (double(processing::knownResistance) + tank);
}

struct Circuit {
    experiment::CircuitKind kind;
    int series;      // the model circuit in series
    double coilOhm;  // the coil's resistance of a parallel tank
};

class SoundCardAccuracy : public cardtest::SoundCardTest {};

TEST_F(SoundCardAccuracy, EveryCircuitSeriesAndParallelAfterCalibration) {
    ASSERT_EQ(apparatus::openSoundCard(), platform::SoundCardFault::NONE);
    calibrate();
    ASSERT_TRUE(apparatus::soundCalibration.valid);

    double worstRatio = 0.0, worstPhase = 0.0, worstRecordedRatio = 0.0, worstRecordedPhase = 0.0;
    double worstExactRatio = 0.0, worstExactPhase = 0.0;
    std::vector<Circuit> circuits;
    for (int circuit = 0; circuit < apparatus::MODEL_CIRCUIT_COUNT; ++circuit)
        circuits.push_back({experiment::CircuitKind::SERIES, circuit, 0.0});
    for (double coilOhm : {30.0, 100.0, 400.0}) circuits.push_back({experiment::CircuitKind::PARALLEL, 0, coilOhm});
    for (const Circuit& circuit : circuits) {
        for (int16_t hertz : {50, 232, 450}) {
            const bool parallel = circuit.kind == experiment::CircuitKind::PARALLEL;
            SCOPED_TRACE(testing::Message() << (parallel ? "tank with coil of " : "series circuit ")
                                            << (parallel ? circuit.coilOhm : circuit.series) << ", " << hertz << " Hz");
            const auto response = [circuit, parallel](double f) {
                return parallel ? tankResponse(circuit.coilOhm, f) : seriesResponse(circuit.series, f);
            };
            const std::complex<double> h = response(hertz);
            // On the unit's grid: the tank's voltage over the known resistance's.
            const std::complex<double> grid = parallel ? h / (1.0 - h) : h;
            card.response = response;
            apparatus::generatorLevelDb = levelFor(std::abs(h), card.faults.input2Gain);
            ASSERT_TRUE(measure(hertz, circuit.kind)) << "the run waited for a key";
            ASSERT_EQ(apparatus::lastCardFault, apparatus::CardReadFault::NONE);
            const auto& s = experiment::signalSet;

            // The samples: input 2 over input 1 at the generator frequency.
            const std::complex<double> in1 = phasorAt(s.input, hertz, 0.0);
            const std::complex<double> measured = phasorAt(s.output, hertz, STEP_S) / in1;
            const double ratioError = std::fabs(std::abs(measured) / std::abs(grid) - 1.0);
            const double phaseError = phaseGap(std::arg(measured) * DEGREES, std::arg(grid) * DEGREES);
            EXPECT_LT(ratioError, 0.005) << std::abs(measured) << " against " << std::abs(grid);
            EXPECT_LT(phaseError, 0.5) << std::arg(measured) * DEGREES << " against " << std::arg(grid) * DEGREES;

            // What the automatic processing records, against exact samples at the same instants.
            const auto recorded = processing::fitSignalPair(s.time, s.input, s.output, circuit.kind);
            Samples in{}, out{};
            exactTwin(in1, grid, hertz, in, out);
            const auto exact = processing::fitSignalPair(s.time, in, out, circuit.kind);
            ASSERT_TRUE(recorded.has_value());
            ASSERT_TRUE(exact.has_value());
            const double recordedRatio = std::fabs(recorded->amplitudeRatio / exact->amplitudeRatio - 1.0);
            const double recordedPhase = phaseGap(recorded->phaseDifference, exact->phaseDifference);
            // The twin has no noise: the processing's fit of a small signal (a tank far from its
            // resonance) moves with the card's noise relative to that signal.
            const double smaller =
                std::min(std::abs(in1), std::abs(in1 * grid)) /
                (apparatus::soundCalibration.voltsPerUnit > 0 ? apparatus::soundCalibration.voltsPerUnit : 1.0);
            const double noise = card.faults.noiseRms / smaller;
            EXPECT_LT(recordedRatio, 0.005 + noise) << recorded->amplitudeRatio << " against " << exact->amplitudeRatio;
            EXPECT_LT(recordedPhase, 0.5 + noise * DEGREES)
                << recorded->phaseDifference << " against " << exact->phaseDifference;

            // The truth: the voltage ratio, or for the tank the currents in the capacitance and
            // in the known resistance.
            double ratio = std::abs(grid);
            double phase = std::arg(grid) * DEGREES;
            if (parallel) {
                ratio *= TWO_PI * hertz * double(processing::knownCapacitance) * processing::knownResistance;
                phase += 90.0;
            }
            worstExactRatio = std::max(worstExactRatio, std::fabs(recorded->amplitudeRatio / ratio - 1.0));
            worstExactPhase = std::max(worstExactPhase, phaseGap(recorded->phaseDifference, phase));
            worstRatio = std::max(worstRatio, ratioError);
            worstPhase = std::max(worstPhase, phaseError);
            worstRecordedRatio = std::max(worstRecordedRatio, recordedRatio);
            worstRecordedPhase = std::max(worstRecordedPhase, recordedPhase);
        }
    }
    std::printf("largest errors of the samples: ratio %.3f %%, phase %.3f degrees\n", worstRatio * 100.0, worstPhase);
    std::printf("of the recorded values against the exact samples' fit: ratio %.3f %%, phase %.3f degrees\n",
                worstRecordedRatio * 100.0, worstRecordedPhase);
    std::printf("of the recorded values against the exact response: ratio %.3f %%, phase %.3f degrees\n",
                worstExactRatio * 100.0, worstExactPhase);
}

}  // namespace
