// Circuit model: the program's random sequence, the circuit choice and the simulated signals.
#include "link/circuit_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/headless_test.h"

namespace {

// Pins the simulation to fixed or recomputed values: random draws, circuit choice, reactances and
// noisy samples. The tests share one random sequence, so the fixture rewinds it before each of
// them, and the expected numbers depend on the order of draws. A simulation takes its frequency
// offset from the first draw and its input amplitude from the second; the rest go to the samples'
// noise.
class CircuitModelTest : public ::testing::Test {
protected:
    void SetUp() override { tests::resetLayers(); }
};

TEST_F(CircuitModelTest, GeneratorIsTheClassicLinearCongruentialOne) {
    // State 1, s = s·22695477 + 1, bits 16..30.
    uint32_t s = 1;
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. The first step gives s
    // = 22695478, whose upper half is 346.
    for (int i = 0; i < 2000; ++i) {
        s = s * 22695477u + 1u;
        ASSERT_EQ(apparatus::nextRandom(), static_cast<int16_t>((s >> 16) & 0x7FFF)) << "draw " << i;
    }
    apparatus::resetRandom();
    EXPECT_EQ(apparatus::nextRandom(), 346);
    EXPECT_EQ(apparatus::nextRandom(), 130);
}

TEST_F(CircuitModelTest, RndScalesTheDrawAndTruncates) {
    EXPECT_EQ(apparatus::rnd(2000), 21);  // 346·2000/32768
    EXPECT_EQ(apparatus::rnd(2000), 7);   // 130·2000/32768
    // A draw is at most 32767, and 32767·2000/32768 truncates to 1999, so the limit itself is
    // never returned.
    for (int i = 0; i < 5000; ++i) {
        const int16_t r = apparatus::rnd(2000);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 2000);
    }
}

TEST_F(CircuitModelTest, WorkedExampleAt200HzOnTheFirstCircuit) {
    const apparatus::SimulatedExperiment s = apparatus::simulateSignals(200, 0).experiment;
    EXPECT_EQ(s.frequency, 199);  // r = 21
    EXPECT_EQ(s.circuit, 0);
    EXPECT_NEAR(s.inputAmplitude, 0.495035f, 1e-6f);  // r = 7
    EXPECT_NEAR(s.response.inductiveReactance, 1250.354f, 1e-3f);
    EXPECT_NEAR(s.response.capacitiveReactance, 1701.646f, 1e-3f);
    // √(150² + (1701.646 − 1250.354)²).
    EXPECT_NEAR(s.response.impedance, 475.5675f, 1e-3f);
    // Based on the nominal 0.5, not on the drawn input amplitude: 0.5·1701.646/475.5675 =
    // 1.789069.
    EXPECT_NEAR(s.outputAmplitude, 1.789069f, 1e-6f);
    // The lag of the capacitor's voltage behind the generator: atan(150/451.292).
    EXPECT_NEAR(s.response.outputPhase, 0.320891f, 1e-6f);
    EXPECT_FLOAT_EQ(s.response.resistance, 150.0f);
}

TEST_F(CircuitModelTest, OneSimulationDraws1026Numbers) {
    (void)apparatus::simulateSignals(200, 0);
    const int16_t afterSimulation = apparatus::nextRandom();
    apparatus::resetRandom();
    // One draw for the frequency, one for the amplitude and two for each of the 512 sample pairs:
    // 2 + 1024.
    for (int i = 0; i < 1026; ++i) apparatus::nextRandom();
    EXPECT_EQ(afterSimulation, apparatus::nextRandom());
}

TEST_F(CircuitModelTest, SamplesFollowTheModelWithAtMostFivePercentNoise) {
    const apparatus::SimulatedSignals signals = apparatus::simulateSignals(200, 0);
    const apparatus::SimulatedExperiment& s = signals.experiment;
    for (int i = 0; i < apparatus::SIGNAL_SAMPLES; ++i) {
        // Samples lie two steps apart, and 0.001 turns milliseconds into seconds. The drawn
        // frequency counts here, 199 Hz and not the 200 asked for.
        const double t = s.frequency * 6.283185307179586 * i * 0.001 * 2.0 * double(apparatus::SAMPLE_STEP_MS);
        ASSERT_LE(std::abs(signals.input[i] - s.inputAmplitude * std::sin(t)), 0.05 * s.inputAmplitude + 1e-5) << i;
        ASSERT_LE(std::abs(signals.output[i] - s.outputAmplitude * std::sin(t - s.response.outputPhase)),
                  0.05 * s.outputAmplitude + 1e-5)
            << i;
    }
}

TEST_F(CircuitModelTest, TheSameStartGivesTheSameSignals) {
    const apparatus::SimulatedSignals first = apparatus::simulateSignals(300, 0);
    apparatus::resetRandom();
    const apparatus::SimulatedSignals again = apparatus::simulateSignals(300, 0);
    EXPECT_EQ(first.input, again.input);
    EXPECT_EQ(first.output, again.output);
}

TEST_F(CircuitModelTest, CircuitOfTheLastChainNumber) {
    const struct {
        int16_t lastChain;
        int16_t circuit;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {7, 6}, {8, 0}, {15, 0}};
    // Chain numbers 1 to 7 select circuits 0 to 6; 0 and the numbers above 7 fall back to circuit
    // 0.
    for (const auto& c : cases) {
        EXPECT_EQ(apparatus::modelCircuitFor(c.lastChain), c.circuit) << "lastChainNumber " << c.lastChain;
    }
}

TEST_F(CircuitModelTest, ResponseAtResonanceAndFarFromIt) {
    // Circuit 2 (50 Ω) near 232 Hz: phase close to π/2, output about 29 times the generator.
    const apparatus::ModelResponse atResonance = apparatus::modelResponse(232, 2);
    EXPECT_NEAR(atResonance.outputPhase, 1.5708f, 0.05f);
    EXPECT_NEAR(atResonance.capacitiveReactance * atResonance.current / 0.5f, 29.0f, 1.0f);
    // Far below resonance the capacitor carries nearly the whole 0.5 V of the generator, in phase
    // with it.
    const apparatus::ModelResponse low = apparatus::modelResponse(10, 0);
    EXPECT_LT(low.outputPhase, 0.01f);
    EXPECT_NEAR(low.capacitiveReactance * low.current, 0.5f, 0.01f);
    // Far above resonance the inductor takes the voltage, and the small output lags by almost π.
    const apparatus::ModelResponse high = apparatus::modelResponse(20000, 0);
    EXPECT_GT(high.outputPhase, 3.13f);
    EXPECT_LT(high.capacitiveReactance * high.current, 0.001f);
}

TEST_F(CircuitModelTest, FrequencyThatIsNotPositiveBecomesTenHertz) {
    const apparatus::SimulatedSignals signals = apparatus::simulateSignals(1, 0);  // r = 21: 1 − 1 = 0
    EXPECT_EQ(signals.experiment.frequency, 10);
    // A frequency of 0 would make the capacitive reactance infinite and spoil the samples.
    for (float v : signals.output) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
