// The sound card as the measuring unit.
#include "link/sound_card_unit.h"

#include <algorithm>
#include <cmath>

#include "link/resampler.h"
#include "link/sound_calibration.h"

namespace apparatus {

MeasuringUnit measuringUnit = MeasuringUnit::SERIAL;
std::string soundCardDevice;
int generatorLevelDb = LEVEL_START_DB;
CardReadFault lastCardFault = CardReadFault::NONE;
int faultyInput = 0;

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr float START_FREQUENCY_HZ = 200.0f;
// The unit's time between two conversions, in milliseconds (as its grid is stored).
constexpr double STEP_MS = 0.02065f;
constexpr double FRAMES_PER_MS = platform::SOUND_CARD_RATE / 1000.0;

float frequencyHz = START_FREQUENCY_HZ;

// Decibels of amplitude, hence the 20: -6 dB gives about 0.501 of full scale, 0 dB gives 1.
float level() { return static_cast<float>(std::pow(10.0, generatorLevelDb / 20.0)); }

bool cardWorking() {
    return platform::soundCardIsOpen() && platform::soundCardFault() == platform::SoundCardFault::NONE;
}

// A card that went away (a USB card pulled out and put back) is opened again before a reading.
bool haveCard() {
    if (cardWorking()) return true;
    return openSoundCard() == platform::SoundCardFault::NONE;
}

// Records the outcome and hands it back, so each exit of measureSines is one statement. It is
// called with NONE as well, which clears the fault and input of an earlier reading.
CardReadFault fail(CardReadFault fault, int input = 0) {
    lastCardFault = fault;
    faultyInput = input;
    return fault;
}

}  // namespace

// Only notes the choice. A reading keeps a card that already works, so changing from one card to
// another takes a call of openSoundCard.
void useSoundCard(const std::string& device) {
    measuringUnit = MeasuringUnit::SOUND_CARD;
    soundCardDevice = device;
}

void useSerialUnit() {
    measuringUnit = MeasuringUnit::SERIAL;
    soundCardDevice.clear();
}

bool soundCardChosen() { return measuringUnit == MeasuringUnit::SOUND_CARD; }

bool stepGeneratorLevel(int steps) {
    // From -6 dB, five steps up would be 9 dB and are held at 0; that still counts as a change. A
    // further step up returns false.
    const int next = std::clamp(generatorLevelDb + steps * LEVEL_STEP_DB, LEVEL_MIN_DB, LEVEL_MAX_DB);
    if (next == generatorLevelDb) return false;
    generatorLevelDb = next;
    if (cardWorking()) platform::soundCardGenerator(frequencyHz, level());
    return true;
}

platform::SoundCardFault openSoundCard() {
    // An empty name accepts whichever card is open. A different name closes it and opens the
    // chosen one, with the stored frequency and level applied again.
    if (cardWorking() && (soundCardDevice.empty() || platform::soundCardName() == soundCardDevice))
        return platform::SoundCardFault::NONE;
    platform::soundCardClose();
    const platform::SoundCardFault fault = platform::soundCardOpen(soundCardDevice.c_str());
    if (fault == platform::SoundCardFault::NONE) platform::soundCardGenerator(frequencyHz, level());
    return fault;
}

bool setSoundCardFrequency(float hertz) {
    frequencyHz = hertz;
    // A card that is not working takes the frequency when it is opened again, at the next reading.
    if (cardWorking()) platform::soundCardGenerator(hertz, level());
    return true;
}

float soundCardFrequency() { return frequencyHz; }

// The checks run in order: card, capture, clipping, then silence. The first to fail decides the
// fault. The phasors are written before the silence test, so they can change even when SILENT is
// returned.
CardReadFault measureSines(std::complex<double>& input1, std::complex<double>& input2,
                           std::array<float, 2 * RECORD_FRAMES>& frames) {
    if (!haveCard())
        return fail(platform::soundCardFault() == platform::SoundCardFault::LOST ? CardReadFault::LOST
                                                                                 : CardReadFault::NOT_OPEN);
    switch (platform::soundCardRecord(frames.data(), RECORD_FRAMES, RECORD_LIMIT_US)) {
        case platform::SoundCardFault::NONE: break;
        case platform::SoundCardFault::TIMED_OUT: return fail(CardReadFault::TIMED_OUT);
        case platform::SoundCardFault::LOST: return fail(CardReadFault::LOST);
        default: return fail(CardReadFault::NOT_OPEN);
    }
    // Checked before the fit, because a flattened peak would distort the amplitude and phase
    // found. Frames are interleaved: index 2k is input 1, 2k + 1 is input 2.
    for (int k = 0; k < RECORD_FRAMES; ++k)
        for (int channel = 0; channel < 2; ++channel)
            if (std::fabs(frames[static_cast<std::size_t>(2 * k + channel)]) >= CLIP_LEVEL)
                return fail(CardReadFault::CLIPPED, channel + 1);
    input1 = sinePhasor(frames.data(), RECORD_FRAMES, 0, frequencyHz, platform::SOUND_CARD_RATE);
    input2 = sinePhasor(frames.data(), RECORD_FRAMES, 1, frequencyHz, platform::SOUND_CARD_RATE);
    if (std::abs(input1) < SILENCE_LEVEL) return fail(CardReadFault::SILENT, 1);
    if (std::abs(input2) < SILENCE_LEVEL) return fail(CardReadFault::SILENT, 2);
    return fail(CardReadFault::NONE);
}

// Both arrays must hold 512 values, and hertz must be above 0 because the phase is divided by it.
void resampleToGrid(const float* frames, double hertz, float* input, float* output) {
    const CalibrationPoint c = correctionAt(hertz);
    // Input 2 leads by the phase: it is read that much earlier, which is at most half a period.
    const double shiftFrames = static_cast<double>(c.phase) / (TWO_PI * hertz) * platform::SOUND_CARD_RATE;
    const double scale = soundCalibration.voltsPerUnit > 0.0 ? soundCalibration.voltsPerUnit : 1.0;
    constexpr int channels = platform::SOUND_CARD_CHANNELS;
    for (int i = 0; i < 512; ++i) {
        const double at1 = GRID_START_FRAME + (2.0 * i) * STEP_MS * FRAMES_PER_MS;
        const double at2 = GRID_START_FRAME + (2.0 * i + 1.0) * STEP_MS * FRAMES_PER_MS - shiftFrames;
        input[i] = static_cast<float>(resampleAt(frames, RECORD_FRAMES, channels, 0, at1) * scale);
        // Dividing by the gain brings input 2 to the scale of input 1, so one voltsPerUnit serves
        // both.
        output[i] = static_cast<float>(resampleAt(frames, RECORD_FRAMES, channels, 1, at2) * scale / c.gain);
    }
}

CardReadFault readSoundCard(float* input, float* output) {
    std::array<float, 2 * RECORD_FRAMES> frames{};
    std::complex<double> in1;
    std::complex<double> in2;
    // Returns before the caller's arrays are touched; they are filled only from a record that
    // passed every check.
    if (const CardReadFault f = measureSines(in1, in2, frames); f != CardReadFault::NONE) return f;
    resampleToGrid(frames.data(), frequencyHz, input, output);
    return CardReadFault::NONE;
}

void resetSoundCardUnit() {
    // Closed here because useSerialUnit only changes the selection and would leave the card
    // running.
    platform::soundCardClose();
    useSerialUnit();
    generatorLevelDb = LEVEL_START_DB;
    frequencyHz = START_FREQUENCY_HZ;
    lastCardFault = CardReadFault::NONE;
    faultyInput = 0;
    resetSoundCalibration();
}

}  // namespace apparatus
