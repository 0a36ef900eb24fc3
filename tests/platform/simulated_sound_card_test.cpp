// The simulated sound card tells the truth about time and about the faults it is given, so that
// tests of the unit built on it measure what a real card would give.
#include "support/simulated_sound_card.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/core.h"
#include "platform/private/backend.h"
#include "support/headless_test.h"

namespace {

using platform::SoundCardFault;
using tests::SimulatedSoundCard;
using tests::SoundCardFaults;

constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr int FRAMES = 4800;  // 100 ms
constexpr uint64_t LIMIT_US = 1'000'000;

// Plugs a simulated card in behind the platform's sound card calls and compares its recordings
// with sines worked out here. A test sets card.faults, opens the card, sets the generator, lets
// virtual time pass and records; the faults are chosen before opening unless the test is about
// changing them on an open card. The samples are then checked one by one against the generator's
// output, or fitted with a sine when only amplitude and phase matter. Time comes from the headless
// backend's clock, so the results repeat exactly.
class SimulatedSoundCardTest : public tests::HeadlessTest {
protected:
    void SetUp() override {
        tests::HeadlessTest::SetUp();
        platform::useSoundCardBackend(&card);
    }
    void TearDown() override {
        // Takes the pointer back while card still exists, since it is a member of this fixture and
        // is destroyed after TearDown.
        platform::useSoundCardBackend(nullptr);
        tests::HeadlessTest::TearDown();
    }

    std::vector<float> record(int frames = FRAMES) {
        // Two samples to a frame, input 1 and then input 2. The fill value 7 lies outside the
        // range of -1 to 1, so a sample left unwritten stands out.
        std::vector<float> samples(static_cast<std::size_t>(frames) * 2, 7.0f);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_EQ(platform::soundCardRecord(samples.data(), frames, LIMIT_US), SoundCardFault::NONE);
        return samples;
    }

    SimulatedSoundCard card;
};

// Amplitude and phase (of A·sin(ωk + φ)) of one channel at a known frequency in cycles per frame,
// by least squares.
struct SineFit {
    double amplitude;
    double phase;
};
// Fits x = a sin(w) + b cos(w) by solving the two normal equations for a and b. Keeping the mixed
// sum sc makes the fit exact for a pure sine even when the samples do not span whole periods. It
// needs a frequency above zero, since otherwise the sines are all 0 and so is the determinant.
SineFit fitSine(const std::vector<float>& samples, int channel, double cyclesPerFrame) {
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (std::size_t k = 0; k < samples.size() / 2; ++k) {
        const double w = TWO_PI * cyclesPerFrame * static_cast<double>(k);
        const double s = std::sin(w), c = std::cos(w), x = samples[k * 2 + static_cast<std::size_t>(channel)];
        ss += s * s, sc += s * c, cc += c * c, xs += x * s, xc += x * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;  // sin part
    const double b = (xc * ss - xs * sc) / det;  // cos part
    // A sin(w + φ) expands to A cos φ sin(w) + A sin φ cos(w), so a is A cos φ and b is A sin φ.
    // For example, a = 0 and b = 0.5 give amplitude 0.5 and phase π/2.
    return {std::hypot(a, b), std::atan2(b, a)};
}

// Brings a phase difference into -π to π, so that whole turns do not count: 3π/2 becomes -π/2.
double wrap(double radians) { return std::remainder(radians, TWO_PI); }

TEST_F(SimulatedSoundCardTest, InputOneIsTheGeneratorAtTheLatencyShiftedCaptureTimes) {
    SoundCardFaults f = SoundCardFaults::ideal();
    f.latencyUs = 30'000;
    f.driftPpm = 100;
    card.faults = f;
    ASSERT_EQ(platform::soundCardOpen(""), SoundCardFault::NONE);
    platform::soundCardGenerator(440.0, 0.5f);
    // Longer than the latency of 30 ms, so the first frame already carries the tone, and no whole
    // number of frame periods, so the record is called between two frames.
    platform::backend().waitUntilUs(platform::backend().nowUs() + 123'457);

    const uint64_t calledUs = platform::emulatedUs();
    const std::vector<float> samples = record();
    // The frames come after the call, and the call takes as long as capturing them.
    const double startUs = card.lastRecordStartUs();
    EXPECT_GE(startUs, static_cast<double>(calledUs));
    // Capturing starts on the card's next frame, less than one period after the call.
    EXPECT_LT(startUs, static_cast<double>(calledUs) + card.framePeriodUs());
    // The clock counts whole microseconds while the frames end at fractions of one, hence the
    // tolerance of 1.
    EXPECT_NEAR(static_cast<double>(platform::backend().nowUs()), startUs + FRAMES * card.framePeriodUs(), 1.0);

    const double period = card.framePeriodUs();
    // A clock 100 ppm fast shortens the period from about 20.8333 to 20.8313 microseconds.
    EXPECT_NEAR(period, 1e6 / 48'000 / 1.0001, 1e-9);
    for (int k = 0; k < FRAMES; k += 97) {
        // What arrives at the input now left the output one latency earlier.
        const double t = startUs + k * period - 30'000;
        EXPECT_NEAR(samples[static_cast<std::size_t>(k) * 2], card.outputAt(t), 1e-6) << k;
        EXPECT_NEAR(samples[static_cast<std::size_t>(k) * 2 + 1], card.outputAt(t), 1e-6) << k;
    }
    // The capture's faster clock makes the tone a little lower on its grid.
    EXPECT_NEAR(fitSine(samples, 0, 440.0 * period * 1e-6).amplitude, 0.5, 1e-6);
}

TEST_F(SimulatedSoundCardTest, AChangeLaterThanTheRecordMinusTheLatencyShowsTheOldFrequencyFirst) {
    SoundCardFaults f = SoundCardFaults::ideal();
    f.latencyUs = 30'000;
    card.faults = f;
    ASSERT_EQ(platform::soundCardOpen(""), SoundCardFault::NONE);
    platform::soundCardGenerator(100.0, 0.8f);
    platform::backend().waitUntilUs(platform::backend().nowUs() + 200'000);
    const uint64_t changeUs = platform::emulatedUs();
    platform::soundCardGenerator(1000.0, 0.4f);
    // The record starts 10 ms after the change, but the input lags by 30 ms, so its first 20 ms
    // still show the old tone.
    platform::backend().waitUntilUs(changeUs + 10'000);

    const std::vector<float> samples = record();
    const double startUs = card.lastRecordStartUs();
    const std::vector<tests::GeneratorSetting>& history = card.generatorHistory();
    // The generator was set twice, so the first entry stems from neither call; the two tones are
    // entries 1 and 2.
    ASSERT_EQ(history.size(), 3u);
    const tests::GeneratorSetting& old = history[1];
    const tests::GeneratorSetting& now = history[2];
    // Phase continuous across the change.
    EXPECT_NEAR(wrap(now.phase - (old.phase + TWO_PI * 100.0 * (now.atUs - old.atUs) * 1e-6)), 0.0, 1e-9);
    for (int k = 0; k < FRAMES; k += 31) {
        const double t = startUs + k * card.framePeriodUs() - 30'000;
        const tests::GeneratorSetting& s = t < now.atUs ? old : now;
        // Works the sample out from the setting's own phase and start time instead of asking
        // outputAt, so the two ways check each other.
        const double want = s.level * std::sin(s.phase + TWO_PI * s.hertz * (t - s.atUs) * 1e-6);
        EXPECT_NEAR(samples[static_cast<std::size_t>(k) * 2], want, 1e-5) << k;
    }
    // 20 ms of the old tone (960 frames) lead the new one.
    EXPECT_NEAR(fitSine(std::vector<float>(samples.begin(), samples.begin() + 1900), 0, 100.0 / 48'000).amplitude, 0.8,
                1e-3);
}

TEST_F(SimulatedSoundCardTest, GainHighPassAndDelayShowInTheRatioOfTheInputsAt50Hz) {
    SoundCardFaults f;  // the defaults, without noise
    f.noiseRms = 0;
    card.faults = f;
    // A circuit that halves and lags by a quarter turn.
    card.response = [](double) { return std::complex<double>(0.0, -0.5); };
    ASSERT_EQ(platform::soundCardOpen(""), SoundCardFault::NONE);
    platform::soundCardGenerator(50.0, 0.9f);
    platform::backend().waitUntilUs(platform::backend().nowUs() + 100'000);
    const std::vector<float> samples = record(9600);

    const double cycles = 50.0 * card.framePeriodUs() * 1e-6;
    const SineFit in1 = fitSine(samples, 0, cycles);
    const SineFit in2 = fitSine(samples, 1, cycles);
    // A first-order high-pass: at its corner frequency fc the amplitude falls to 0.707 and the
    // phase leads by 45 degrees.
    const auto hp = [](double fc) {
        return std::complex<double>(0, 50 / fc) / (1.0 + std::complex<double>(0, 50 / fc));
    };
    // Both inputs get the same generator signal, so its level and phase cancel in the ratio. What
    // remains is the path of input 2, with the circuit in it, divided by the high-pass of input 1.
    const std::complex<double> expected =
        1.05 * hp(f.input2HighPassHz) * std::complex<double>(0.0, -0.5) / hp(f.input1HighPassHz);
    EXPECT_NEAR(in2.amplitude / in1.amplitude, std::abs(expected), 1e-5);
    // Input 2 is sampled a frame late.
    const double delay = TWO_PI * cycles;
    EXPECT_NEAR(wrap(in2.phase - in1.phase - (std::arg(expected) - delay)), 0.0, 1e-5);
}

TEST_F(SimulatedSoundCardTest, NoiseIsSixtyDecibelsDownAndTheSameForTheSameSeed) {
    SoundCardFaults f = SoundCardFaults::ideal();
    // 20 log10(0.001) is -60 dB relative to full scale. No generator is set in this test, so the
    // recording holds the noise alone.
    f.noiseRms = 0.001;
    card.faults = f;
    ASSERT_EQ(platform::soundCardOpen(""), SoundCardFault::NONE);
    const std::vector<float> first = record(48'000);
    double sum = 0;
    for (float v : first) sum += static_cast<double>(v) * v;
    EXPECT_NEAR(std::sqrt(sum / static_cast<double>(first.size())), 0.001, 0.00005);

    // The same frames of a card opened again at the same time carry the same noise.
    platform::soundCardClose();
    // Starts the virtual clock anew, so that the second recording covers the same frames; the card
    // is registered again after it.
    headless::install();
    platform::useSoundCardBackend(&card);
    ASSERT_EQ(platform::soundCardOpen(""), SoundCardFault::NONE);
    EXPECT_EQ(record(48'000), first);
}

TEST_F(SimulatedSoundCardTest, ClipsAtFullScale) {
    card.faults = SoundCardFaults::ideal();
    // At level 1 the peaks would reach 1.5, so the crests have to be cut at exactly 1 and -1.
    card.faults.input2Gain = 1.5;
    ASSERT_EQ(platform::soundCardOpen(""), SoundCardFault::NONE);
    platform::soundCardGenerator(1000.0, 1.0f);
    const std::vector<float> samples = record();
    float low = 0, high = 0;
    // Starts at 1 and steps by 2 to look at input 2 alone, the one with the gain.
    for (std::size_t k = 1; k < samples.size(); k += 2)
        low = std::min(low, samples[k]), high = std::max(high, samples[k]);
    EXPECT_EQ(high, 1.0f);
    EXPECT_EQ(low, -1.0f);
}

TEST_F(SimulatedSoundCardTest, OpenFaultsAndNames) {
    // An empty name asks for no particular card. The last column is the number of names listed: a
    // card that is present but fails to open is still listed, and only a missing device leaves the
    // list empty.
    struct Case {
        SoundCardFault openFault;
        const char* name;
        SoundCardFault expected;
        std::size_t names;
    };
    // clang-format off
    const Case cases[] = {
        {SoundCardFault::NONE,      "",                     SoundCardFault::NONE,      1},
        {SoundCardFault::NONE,      "Simulated line input", SoundCardFault::NONE,      1},
        {SoundCardFault::NONE,      "USB card",             SoundCardFault::NO_DEVICE, 1},
        {SoundCardFault::NO_DEVICE, "",                     SoundCardFault::NO_DEVICE, 0},
        {SoundCardFault::MONO,      "",                     SoundCardFault::MONO,      1},
        {SoundCardFault::NO_OUTPUT, "",                     SoundCardFault::NO_OUTPUT, 1},
        {SoundCardFault::NO_ACCESS, "",                     SoundCardFault::NO_ACCESS, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        card.faults.openFault = c.openFault;
        EXPECT_EQ(platform::soundCardOpen(c.name), c.expected) << c.name;
        EXPECT_EQ(platform::soundCardIsOpen(), c.expected == SoundCardFault::NONE) << c.name;
        EXPECT_EQ(platform::soundCardNames().size(), c.names);
        EXPECT_EQ(platform::soundCardName(), c.expected == SoundCardFault::NONE ? "Simulated line input" : "");
        // Also follows a failed open, so each case begins with the card closed.
        platform::soundCardClose();
    }
}

TEST_F(SimulatedSoundCardTest, LostAfterRecordsAndTimedOutLeaveTheBufferAndTakeTheirTime) {
    card.faults.lostAfterRecords = 2;
    ASSERT_EQ(platform::soundCardOpen(""), SoundCardFault::NONE);
    record();
    record();
    std::vector<float> samples(200, 7.0f);
    // The third record after opening, one more than the fault allows.
    EXPECT_EQ(platform::soundCardRecord(samples.data(), 100, LIMIT_US), SoundCardFault::LOST);
    EXPECT_EQ(platform::soundCardFault(), SoundCardFault::LOST);
    EXPECT_EQ(samples, std::vector<float>(200, 7.0f));
    // Reopened, it works again.
    card.faults.lostAfterRecords = -1;
    // Opened again without closing first; a successful open must also clear the LOST fault that
    // was still being reported.
    ASSERT_EQ(platform::soundCardOpen(""), SoundCardFault::NONE);
    EXPECT_EQ(platform::soundCardFault(), SoundCardFault::NONE);

    // A capture that stalls, and one that cannot finish within the limit, wait the limit.
    for (const bool stalls : {true, false}) {
        card.faults.timesOut = stalls;
        const uint64_t before = platform::emulatedUs();
        // 100 frames would take about 2 ms, so only the stall can use up the limit; 48,000 frames
        // take about a second, twice the limit of 500 ms.
        EXPECT_EQ(platform::soundCardRecord(samples.data(), stalls ? 100 : 48'000, 500'000), SoundCardFault::TIMED_OUT);
        EXPECT_EQ(platform::backend().nowUs(), before + 500'000);
        EXPECT_EQ(samples, std::vector<float>(200, 7.0f));
    }
}

TEST_F(SimulatedSoundCardTest, AnUnconnectedInputCarriesOnlyTheNoiseFloor) {
    for (const int unconnected : {1, 2}) {
        // Starts from fresh faults, so the input disconnected in the first pass is connected again
        // in the second.
        card.faults = SoundCardFaults::ideal();
        card.faults.noiseRms = 0.001;
        card.faults.input1Unconnected = unconnected == 1;
        card.faults.input2Unconnected = unconnected == 2;
        ASSERT_EQ(platform::soundCardOpen(""), SoundCardFault::NONE);
        platform::soundCardGenerator(200.0, 0.5f);
        const std::vector<float> samples = record();
        const double cycles = 200.0 / 48'000;
        // Inputs count from 1 and channels from 0, so the silent channel is unconnected - 1 and
        // the other one 2 - unconnected. Fitted over 4800 frames, noise of 0.001 averages out to
        // an amplitude of a few hundred-thousandths.
        EXPECT_LT(fitSine(samples, unconnected - 1, cycles).amplitude, 0.001) << unconnected;
        EXPECT_NEAR(fitSine(samples, 2 - unconnected, cycles).amplitude, 0.5, 0.001) << unconnected;
    }
}

TEST_F(SimulatedSoundCardTest, ATimedKeyArrivesDuringARecord) {
    ASSERT_EQ(platform::soundCardOpen(""), SoundCardFault::NONE);
    // Half way through the 100 ms recording, which starts near time 0.
    headless::pushKeyAt(50'000, bios::KEY_ESC);
    record();
    // The key must be waiting but not taken, and the check after it shows that its arrival did not
    // cut the recording short.
    EXPECT_EQ(platform::keysWaiting(), 1);
    EXPECT_GE(static_cast<double>(platform::backend().nowUs()), FRAMES * card.framePeriodUs());
}

}  // namespace
