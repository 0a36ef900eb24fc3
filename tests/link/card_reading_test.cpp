// The checks of a sound card's capture: a reading is kept only when input 1 carries the
// generator (and its level, where known) and both inputs stay the same over the capture, the
// noise of a line input allowed for.
#include "link/card_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

using apparatus::CaptureCheck;

constexpr double TWO_PI = 6.283185307179586;
constexpr double RATE = 48000.0;
constexpr int FRAMES = 2560;
constexpr double HERTZ = 200.0;
constexpr double DEGREE = TWO_PI / 360.0;

// A channel's sine: amplitude, frequency and phase in each half of the capture.
struct Sine {
    double amplitude = 0.5;
    double hertz = HERTZ;
    double phase = 0.0;
    double laterAmplitude = -1.0;  // from the middle on; -1: the same
    double laterPhase = 0.0;       // added from the middle on
};

std::vector<float> capture(const Sine& in1, const Sine& in2, double noiseRms) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, noiseRms);
    std::vector<float> frames(2 * FRAMES);
    for (int k = 0; k < FRAMES; ++k) {
        const bool later = k >= FRAMES / 2;
        int channel = 0;
        for (const Sine* s : {&in1, &in2}) {
            const double a = later && s->laterAmplitude >= 0 ? s->laterAmplitude : s->amplitude;
            const double phase = s->phase + (later ? s->laterPhase : 0.0);
            frames[static_cast<std::size_t>(2 * k + channel)] =
                static_cast<float>(a * std::sin(TWO_PI * s->hertz * k / RATE + phase) + noise(random));
            ++channel;
        }
    }
    return frames;
}

TEST(CardReading, KeptOnlyWhenInputOneCarriesTheGeneratorAndBothStaySteady) {
    struct Case {
        const char* name;
        Sine in1;
        Sine in2;
        double noiseRms;
        double expectedInput1;  // 0: no calibration in volts
        CaptureCheck check;
    };
    const Sine in2{0.2, HERTZ, -1.0};
    // clang-format off
    const Case cases[] = {
        {"steady, a line input's noise",         {},                          in2, 1e-3, 0.0, CaptureCheck::GOOD},
        {"the card's clock 500 ppm off",         {0.5, HERTZ * 1.0005},       {0.2, HERTZ * 1.0005, -1.0}, 1e-3, 0.0, CaptureCheck::GOOD},
        {"the old frequency of a slow path",     {0.5, HERTZ - 2},            {0.2, HERTZ - 2, -1.0}, 1e-3, 0.0, CaptureCheck::NOT_GENERATOR},
        {"another device's sound",               {0.5, 333.0},                in2, 1e-3, 0.0, CaptureCheck::NOT_GENERATOR},
        {"input 2 3 % lower from the middle",    {},                          {0.2, HERTZ, -1.0, 0.194}, 1e-3, 0.0, CaptureCheck::UNSTEADY},
        {"input 2 2 degrees later from the middle", {},                       {0.2, HERTZ, -1.0, -1.0, -2 * DEGREE}, 1e-3, 0.0, CaptureCheck::UNSTEADY},
        {"input 2 flat from the middle",         {},                          {0.2, HERTZ, -1.0, 0.0}, 1e-3, 0.0, CaptureCheck::UNSTEADY},
        {"input 1 3 % lower from the middle",    {0.5, HERTZ, 0.0, 0.485},    in2, 1e-3, 0.0, CaptureCheck::UNSTEADY},
        // Three times the noise floor: the halves differ by the noise, which is allowed for.
        {"input 2 barely above the noise",       {},                          {0.003, HERTZ, -1.0}, 1e-3, 0.0, CaptureCheck::GOOD},
        {"the level the calibration found",      {},                          in2, 1e-3, 0.5, CaptureCheck::GOOD},
        {"a circuit's load on the output",       {0.45, HERTZ},               in2, 1e-3, 0.5, CaptureCheck::GOOD},
        {"the volume turned down 6 dB",          {0.25, HERTZ},               in2, 1e-3, 0.5, CaptureCheck::WRONG_LEVEL},
        {"the volume turned up 4 dB",            {0.8, HERTZ},                in2, 1e-3, 0.5, CaptureCheck::WRONG_LEVEL},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> frames = capture(c.in1, c.in2, c.noiseRms);
        const apparatus::CaptureSines sines = apparatus::analyseCapture(frames.data(), FRAMES, HERTZ, RATE);
        EXPECT_EQ(apparatus::checkCapture(sines, HERTZ, RATE, c.expectedInput1), c.check);
    }
}

TEST(CardReading, InputOnesFrequencyAndTheNoiseOfEachInput) {
    for (double offset : {-0.8, -0.1, 0.0, 0.3, 1.5}) {
        SCOPED_TRACE(offset);
        const std::vector<float> frames = capture({0.3, HERTZ + offset, 0.4}, {0.1, HERTZ + offset}, 2e-3);
        const apparatus::CaptureSines s = apparatus::analyseCapture(frames.data(), FRAMES, HERTZ, RATE);
        EXPECT_NEAR(s.input1Hertz, HERTZ + offset, 0.02);
        // Off the frequency, the halves' fits leave the difference over as well.
        if (offset == 0.0) {
            EXPECT_NEAR(s.input1.noiseRms, 2e-3, 2e-4);
            EXPECT_NEAR(s.input2.noiseRms, 2e-3, 2e-4);
            EXPECT_NEAR(std::abs(s.input1.whole), 0.3, 1e-3);
            EXPECT_NEAR(std::arg(s.input1.whole), 0.4, 1e-2);
        }
    }
}

}  // namespace
