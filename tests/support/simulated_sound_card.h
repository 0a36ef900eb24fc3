// A sound card for tests on the headless backend's virtual clock: the generator drives a circuit
// whose response the test gives, input 1 hears the generator and input 2 the circuit, both
// through the faults of a real card. Recording takes the virtual time a capture takes.
//
//   tests::SimulatedSoundCard card;
//   card.response = [](double hz) { return seriesResponse(hz); };
//   platform::useSoundCardBackend(&card);   // and useSoundCardBackend(nullptr) after the test
//
// Signals are the steady state of each stretch of the generator between two changes: a change
// reaches the inputs one latency later, and a recording shows the old frequency before that.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sound_card.h"

namespace tests {

// What the card does besides the ideal; the defaults are those of an ordinary cheap card.
struct SoundCardFaults {
    // What open() answers: NONE opens; NO_DEVICE, MONO, NO_OUTPUT or NO_ACCESS refuse. With
    // NO_DEVICE names() is empty too. Default NONE.
    platform::SoundCardFault openFault = platform::SoundCardFault::NONE;
    // Records that succeed before the device goes away (LOST from then on); -1: never. Default -1.
    int lostAfterRecords = -1;
    // Every record waits its whole time limit and gives TIMED_OUT. Default off.
    bool timesOut = false;
    // The sound server moves the capture to another device (the monitor of the card's own
    // output: input 1 the generator without the input's faults, input 2 silent), as it does when
    // the device opened goes away: before the record of this number (counted from 0 since the
    // card opened), which then gives MOVED, or in the middle of it, whose frames come in and after
    // which fault() gives MOVED; -1: never. Defaults -1.
    int movedBeforeRecord = -1;
    int movedInRecord = -1;
    // In the middle of the record of this number input 2 changes by changedGain (a loose
    // contact); -1: never. Defaults -1 and 0.8.
    int changedInRecord = -1;
    double changedGain = 0.8;
    // Input 1 hears a sine of this frequency, not the generator (another device); 0: the
    // generator. Default 0.
    double input1Hertz = 0.0;
    // The output's volume: the circuit and both inputs get the generator times this. Default 1.
    double outputGain = 1.0;
    // Nothing plugged into the input: it carries silence (and the noise floor). Default off.
    bool input1Unconnected = false;
    bool input2Unconnected = false;

    // Gain of each input relative to the output. Defaults 1 and 1.05.
    double input1Gain = 1.0;
    double input2Gain = 1.05;
    // The channel sampled one frame late: 0 none, 1 or 2. Default 2.
    int delayedInput = 2;
    // First-order high-pass (the coupling capacitor) of each input, in hertz; 0: none.
    // Defaults 12 and 18.
    double input1HighPassHz = 12.0;
    double input2HighPassHz = 18.0;
    // Gaussian noise on both inputs, RMS relative to full scale; 0: none. Default 0.001 (-60 dB).
    double noiseRms = 0.001;
    // Seed of the noise; the same seed gives the same noise at the same frames. Default 1.
    uint64_t noiseSeed = 1;
    // Time from a sample leaving the output to its capture, microseconds. Default 30000.
    double latencyUs = 30'000.0;
    // How much faster the capture clock runs than the output clock, in parts per million.
    // Default 100.
    double driftPpm = 100.0;
    // The converter clips at ±1 full scale. Default on.
    bool clips = true;

    // No fault at all: equal gains, no delay, filter, noise, latency or drift (clipping stays).
    static SoundCardFaults ideal();
};

// One setting of the generator: from atUs on the output (virtual clock) it plays a sine of hertz
// at the peak level, starting at phase (radians, the phase the previous setting had reached).
struct GeneratorSetting {
    double atUs = 0;
    double hertz = 0;
    float level = 0;
    double phase = 0;
};

class SimulatedSoundCard final : public platform::SoundCardBackend {
public:
    SoundCardFaults faults{};
    // The circuit between the generator and input 2 as a complex gain of the frequency in hertz.
    // Default: a wire (1).
    std::function<std::complex<double>(double hertz)> response = [](double) { return std::complex<double>(1.0); };
    // Names of the capture devices; the first is the default. Default one name.
    std::vector<std::string> deviceNames{"Simulated line input"};

    std::vector<std::string> names() override;
    platform::SoundCardFault open(const char* name) override;
    void close() override;
    bool isOpen() override { return open_; }
    platform::SoundCardFault fault() override;
    std::string name() override { return open_ ? name_ : std::string{}; }
    void generator(double hertz, float level) override;
    platform::SoundCardFault record(float* interleaved, int frames, uint64_t timeLimitUs) override;

    // Every setting of the generator since the card was opened, the first the silent start.
    const std::vector<GeneratorSetting>& generatorHistory() const { return history_; }
    // The left output at a time of the virtual clock (0 before the card opened).
    double outputAt(double atUs) const;
    // Virtual time at which the first frame of the last record was captured (capture clock
    // converted to the output's), and how many records succeeded since the card opened.
    double lastRecordStartUs() const { return lastStartUs_; }
    int recordCount() const { return records_; }
    // The capture's frame period in microseconds of the virtual clock (drift included).
    double framePeriodUs() const;

private:
    // Input channel 0 or 1 at a capture time, before noise and clipping.
    double inputAt(int channel, double captureUs) const;
    double noise(int channel, uint64_t frame) const;

    bool open_ = false;
    bool lost_ = false;
    bool moved_ = false;
    std::string name_;
    double openUs_ = 0;
    std::vector<GeneratorSetting> history_;
    double lastStartUs_ = 0;
    int records_ = 0;
};

}  // namespace tests
