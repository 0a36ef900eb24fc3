// The sound card as the measuring unit: its generator on the left output, input 1 on the left
// line input, input 2 on the right, read as the unit's 512 pairs on the unit's time grid.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <string>

#include "platform/sound_card.h"

namespace apparatus {

enum class MeasuringUnit : uint8_t { SERIAL, SOUND_CARD };

// Which unit Apparatus mode talks to, and the sound card's device (empty: the system's default).
// Written by the shell from the start options or BEGIN.CFG; read by the commands.
extern MeasuringUnit measuringUnit;
extern std::string soundCardDevice;
void useSoundCard(const std::string& device);
void useSerialUnit();
bool soundCardChosen();

// The generator's peak level in decibels of full scale, in 3 dB steps.
constexpr int LEVEL_STEP_DB = 3;
constexpr int LEVEL_MAX_DB = 0;
constexpr int LEVEL_MIN_DB = -36;
constexpr int LEVEL_START_DB = -6;
extern int generatorLevelDb;
// Moves the level by steps (clamped) and applies it; false when it was at the limit.
bool stepGeneratorLevel(int steps);

// Frames one measurement records: the unit's 1023 steps (about 1014 frames) in the middle, with
// room each side for the resampler and for shifting input 2 by up to half a period at 50 Hz.
constexpr int RECORD_FRAMES = 2560;
constexpr double GRID_START_FRAME = 640.0;
// How long a capture may take to deliver its frames.
constexpr uint64_t RECORD_LIMIT_US = 2'000'000;
// A frame at least this near full scale counts as clipped.
constexpr float CLIP_LEVEL = 0.99f;
// An input whose sine at the generator frequency is below this (full scale) hears nothing.
constexpr double SILENCE_LEVEL = 0.001;

// Why a reading of the card failed.
enum class CardReadFault : uint8_t {
    NONE,
    NOT_OPEN,   // no card could be opened (again)
    LOST,       // the card went away
    TIMED_OUT,  // the capture did not deliver in time
    CLIPPED,    // an input beyond full scale
    SILENT,     // an input hears nothing (see faultyInput)
};
// Written by every reading: the last fault, and which input (1 or 2) was silent or clipped.
extern CardReadFault lastCardFault;
extern int faultyInput;

// Opens the chosen card and starts its generator at the last frequency set; the card's fault.
// A card already open and working is kept.
platform::SoundCardFault openSoundCard();
// Sets the card's generator (the level stays); a card not working takes it when opened again.
bool setSoundCardFrequency(float hertz);
// The frequency last set (200 Hz until one is).
float soundCardFrequency();

// Records RECORD_FRAMES frames at the generator frequency and returns the sine of each input
// there (full-scale phasors); checks that the card answered, that no input clipped and that
// each hears the generator.
CardReadFault measureSines(std::complex<double>& input1, std::complex<double>& input2,
                           std::array<float, 2 * RECORD_FRAMES>& frames);
// One measurement: records, checks, resamples input 1 at 2i·SampleStep and input 2 at
// (2i+1)·SampleStep through the calibration, in volts (or full-scale units without a reference).
// On a fault both arrays stay as they were.
CardReadFault readSoundCard(float* input, float* output);

// The recorded frames on the unit's grid: input 1 sample i at GRID_START_FRAME + 2i steps, input 2
// at one step later, moved by the calibration's phase at hertz and divided by its gain, times
// voltsPerUnit (1 when 0).
void resampleToGrid(const float* frames, double hertz, float* input, float* output);

void resetSoundCardUnit();

}  // namespace apparatus
