// The sound card as the measuring unit.
#include "link/sound_card_unit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "link/resampler.h"
#include "link/sound_calibration.h"
#include "link/unit_grid.h"
#include "platform/bios.h"
#include "platform/core.h"

namespace apparatus {

std::string soundCardDevice;
int generatorLevelDb = LEVEL_START_DB;
CardReadFault lastCardFault = CardReadFault::NONE;
int faultyInput = 0;

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr float START_FREQUENCY_HZ = 200.0f;
// The unit's time between two conversions, in milliseconds (as its grid is stored).
constexpr double STEP_MS = SAMPLE_STEP_MS;
constexpr int RATE = platform::SOUND_CARD_RATE;
constexpr double FRAMES_PER_MS = RATE / 1000.0;
// The latency's windows: 10 ms, one period of the first tone and four of the second, looked at
// every millisecond.
constexpr int LATENCY_WINDOW = RATE / LATENCY_FIRST_HZ;
constexpr int LATENCY_STEP = RATE / 1000;

float frequencyHz = START_FREQUENCY_HZ;
// When the generator last changed (the program's emulated time), and the delay measured on the
// open card in this run (0: none).
uint64_t changedUs = 0;
uint32_t measuredLatencyUs = 0;

// Decibels of amplitude, hence the 20: -6 dB gives about 0.501 of full scale, 0 dB gives 1.
float level() { return static_cast<float>(std::pow(10.0, generatorLevelDb / 20.0)); }

bool cardWorking() {
    return platform::soundCardIsOpen() && platform::soundCardFault() == platform::SoundCardFault::NONE;
}

void playGenerator() {
    platform::soundCardGenerator(frequencyHz, level());
    changedUs = platform::emulatedUs();
}

// Records the outcome and hands it back, so each exit of measureSines is one statement. It is
// called with NONE as well, which clears the fault and input of an earlier reading.
CardReadFault fail(CardReadFault fault, int input = 0) {
    lastCardFault = fault;
    faultyInput = input;
    return fault;
}

// A card that went away, or whose capture the sound server moved to another device, is closed:
// the reading tells the unplugged card, and the next one opens the card afresh.
CardReadFault wentAway() {
    platform::soundCardClose();
    return fail(CardReadFault::LOST);
}

CardReadFault notWorking() {
    const platform::SoundCardFault f = platform::soundCardFault();
    if (f == platform::SoundCardFault::LOST || f == platform::SoundCardFault::MOVED) return wentAway();
    return fail(CardReadFault::NOT_OPEN);
}

// A card not open (closed after it went away, or refused before) is opened before a reading.
CardReadFault haveCard() {
    if (cardWorking()) return CardReadFault::NONE;
    if (platform::soundCardIsOpen()) return wentAway();
    if (openSoundCard() == platform::SoundCardFault::NONE) return CardReadFault::NONE;
    return fail(CardReadFault::NOT_OPEN);
}

// Records frames; a card that went away or was moved during the capture, or just after it, gives
// nothing.
CardReadFault record(float* frames, int count) {
    const uint64_t limitUs = RECORD_LIMIT_US + static_cast<uint64_t>(count) * 1'000'000 / RATE;
    switch (platform::soundCardRecord(frames, count, limitUs)) {
        case platform::SoundCardFault::NONE: break;
        case platform::SoundCardFault::TIMED_OUT: return fail(CardReadFault::TIMED_OUT);
        case platform::SoundCardFault::LOST:
        case platform::SoundCardFault::MOVED: return wentAway();
        default: return fail(CardReadFault::NOT_OPEN);
    }
    if (platform::soundCardFault() != platform::SoundCardFault::NONE) return notWorking();
    return CardReadFault::NONE;
}

// Waits, keeping the screen and the keys alive, until the generator's last change is through.
void waitForTheLoop() {
    const uint64_t readyUs = changedUs + loopLatencyUs() + SETTLE_MARGIN_US;
    const uint64_t nowUs = platform::emulatedUs();
    if (nowUs < readyUs) bios::delay(static_cast<unsigned>((readyUs - nowUs + 999) / 1000));
}

// The amplitude of the second latency tone in a window of input 1: a whole number of periods of
// both tones, so that the first one and the offset leave nothing.
double secondToneIn(const std::vector<float>& frames, int first) {
    const double w = TWO_PI * LATENCY_SECOND_HZ / RATE;
    std::complex<double> sum;
    for (int k = 0; k < LATENCY_WINDOW; ++k)
        sum += static_cast<double>(frames[static_cast<std::size_t>(first + k) * 2]) * std::polar(1.0, -w * k);
    return 2.0 * std::abs(sum) / LATENCY_WINDOW;
}

// The sine of the right input taken back to what input 1 would read of the same voltage.
std::complex<double> corrected(const std::complex<double>& right, const CalibrationPoint& c) {
    return right / std::polar(static_cast<double>(c.gain), static_cast<double>(c.phase));
}

}  // namespace

bool stepGeneratorLevel(int steps) {
    const int next = std::clamp(generatorLevelDb + steps * LEVEL_STEP_DB, LEVEL_MIN_DB, LEVEL_MAX_DB);
    if (next == generatorLevelDb) return false;
    generatorLevelDb = next;
    if (cardWorking()) playGenerator();
    return true;
}

platform::SoundCardFault openSoundCard() {
    if (cardWorking() && (soundCardDevice.empty() || platform::soundCardName() == soundCardDevice))
        return platform::SoundCardFault::NONE;
    platform::soundCardClose();
    measuredLatencyUs = 0;
    const platform::SoundCardFault fault = platform::soundCardOpen(soundCardDevice.c_str());
    if (fault == platform::SoundCardFault::NONE) playGenerator();
    return fault;
}

bool setSoundCardFrequency(float hertz) {
    const bool changed = hertz != frequencyHz;
    frequencyHz = hertz;
    // A card that is not working takes the frequency when it is opened again, at the next reading.
    if (changed && cardWorking()) playGenerator();
    return true;
}

float soundCardFrequency() { return frequencyHz; }

uint32_t loopLatencyUs() {
    if (measuredLatencyUs > 0) return measuredLatencyUs;
    if (soundCalibration.valid && soundCalibration.latencyUs > 0) return soundCalibration.latencyUs;
    return DEFAULT_LATENCY_US;
}

CardReadFault measureLoopLatency(uint32_t& latencyUs) {
    if (const CardReadFault f = haveCard(); f != CardReadFault::NONE) return f;
    std::vector<float> frames(static_cast<std::size_t>(LATENCY_RECORD_FRAMES) * 2);
    // The first tone plays for a whole capture, so that the loop holds nothing else; then the
    // change, and the capture that shows when it comes through.
    (void)setSoundCardFrequency(static_cast<float>(LATENCY_FIRST_HZ));
    if (const CardReadFault f = record(frames.data(), LATENCY_RECORD_FRAMES); f != CardReadFault::NONE) return f;
    (void)setSoundCardFrequency(static_cast<float>(LATENCY_SECOND_HZ));
    if (const CardReadFault f = record(frames.data(), LATENCY_RECORD_FRAMES); f != CardReadFault::NONE) return f;

    const int lastWindow = LATENCY_RECORD_FRAMES - LATENCY_WINDOW;
    const double final = secondToneIn(frames, lastWindow);
    if (final < SILENCE_LEVEL) return fail(CardReadFault::SILENT, 1);
    // Where the new tone reaches half its level, the change stands in the window's middle.
    int at = 0;
    while (at < lastWindow && secondToneIn(frames, at) < 0.5 * final) at += LATENCY_STEP;
    latencyUs = static_cast<uint32_t>((static_cast<int64_t>(at) + LATENCY_WINDOW / 2) * 1'000'000 / RATE);
    measuredLatencyUs = std::max<uint32_t>(latencyUs, 1);
    return fail(CardReadFault::NONE);
}

CardReadFault captureSines(CaptureSines& sines, std::array<float, 2 * RECORD_FRAMES>& frames, bool checkLevel) {
    if (const CardReadFault f = haveCard(); f != CardReadFault::NONE) return f;
    waitForTheLoop();
    if (const CardReadFault f = record(frames.data(), RECORD_FRAMES); f != CardReadFault::NONE) return f;
    for (int k = 0; k < RECORD_FRAMES; ++k)
        for (int channel = 0; channel < 2; ++channel)
            if (std::fabs(frames[static_cast<std::size_t>(2 * k + channel)]) >= CLIP_LEVEL)
                return fail(CardReadFault::CLIPPED, channel + 1);
    sines = analyseCapture(frames.data(), RECORD_FRAMES, frequencyHz, RATE);
    if (std::abs(sines.input1.whole) < SILENCE_LEVEL) return fail(CardReadFault::SILENT, 1);
    if (std::abs(sines.input2.whole) < SILENCE_LEVEL) return fail(CardReadFault::SILENT, 2);
    double expected = 0.0;
    if (checkLevel && soundCalibration.valid && soundCalibration.voltsPerUnit > 0.0)
        expected = static_cast<double>(correctionAt(frequencyHz).loop) * level();
    switch (checkCapture(sines, frequencyHz, RATE, expected)) {
        case CaptureCheck::GOOD: break;
        case CaptureCheck::NOT_GENERATOR: return fail(CardReadFault::NOT_GENERATOR, 1);
        case CaptureCheck::WRONG_LEVEL: return fail(CardReadFault::WRONG_LEVEL, 1);
        case CaptureCheck::UNSTEADY: return fail(CardReadFault::UNSTEADY);
    }
    return fail(CardReadFault::NONE);
}

void resampleToGrid(const float* frames, double hertz, CircuitKind kind, float* input, float* output) {
    const CalibrationPoint c = correctionAt(hertz);
    // Input 2 leads by the phase: it is read that much earlier, which is at most half a period.
    const double shiftFrames = static_cast<double>(c.phase) / (TWO_PI * hertz) * RATE;
    const double scale = soundCalibration.voltsPerUnit > 0.0 ? soundCalibration.voltsPerUnit : 1.0;
    constexpr int channels = platform::SOUND_CARD_CHANNELS;
    const auto right = [&](double at) {
        return resampleAt(frames, RECORD_FRAMES, channels, 1, at - shiftFrames) / c.gain;
    };
    for (int i = 0; i < SIGNAL_SAMPLES; ++i) {
        const double at1 = GRID_START_FRAME + (2.0 * i) * STEP_MS * FRAMES_PER_MS;
        const double at2 = GRID_START_FRAME + (2.0 * i + 1.0) * STEP_MS * FRAMES_PER_MS;
        double in = resampleAt(frames, RECORD_FRAMES, channels, 0, at1);
        // The known resistance lies between the generator and the tank: its voltage is the
        // difference, both taken at the same instant and in input 1's terms.
        if (kind == CircuitKind::PARALLEL) in -= right(at1);
        input[i] = static_cast<float>(in * scale);
        output[i] = static_cast<float>(right(at2) * scale);
    }
}

CardReadFault readSoundCard(float* input, float* output, CircuitKind kind) {
    std::array<float, 2 * RECORD_FRAMES> frames{};
    CaptureSines sines;
    if (const CardReadFault f = captureSines(sines, frames, true); f != CardReadFault::NONE) return f;
    // Input 2 wired to the generator as well leaves the known resistance without a voltage.
    if (kind == CircuitKind::PARALLEL &&
        std::abs(sines.input1.whole - corrected(sines.input2.whole, correctionAt(frequencyHz))) < SILENCE_LEVEL)
        return fail(CardReadFault::SILENT, 1);
    resampleToGrid(frames.data(), frequencyHz, kind, input, output);
    return CardReadFault::NONE;
}

void resetSoundCardUnit() {
    platform::soundCardClose();
    soundCardDevice.clear();
    generatorLevelDb = LEVEL_START_DB;
    frequencyHz = START_FREQUENCY_HZ;
    lastCardFault = CardReadFault::NONE;
    faultyInput = 0;
    changedUs = 0;
    measuredLatencyUs = 0;
    resetSoundCalibration();
}

}  // namespace apparatus
