// The sound card as the measuring unit: its generator on the left output, input 1 on the left
// line input, input 2 on the right, read as the unit's 512 pairs on the unit's time grid.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <string>

#include "link/card_reading.h"
#include "link/circuit_kind.h"
#include "link/unit_outcomes.h"
#include "platform/sound_card.h"

namespace apparatus {

// The word that names the sound card as the unit in BEGIN.CFG's first value ("sound",
// "sound:NAME"), and the card's device (empty: the system's default), written by the unit's
// choice (measuring_unit.h).
constexpr const char* SOUND_CARD_WORD = "sound";
extern std::string soundCardDevice;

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

// The loop's delay from a change of the generator to the capture that hears it: measured by the
// calibration; an uncalibrated card is given DEFAULT_LATENCY_US. A capture starts that delay
// plus SETTLE_MARGIN_US (the coupling capacitors and the circuit settling) after the generator's
// last change. A delay beyond LATENCY_LIMIT_US is too long for the lab.
constexpr uint32_t DEFAULT_LATENCY_US = 250'000;
constexpr uint32_t SETTLE_MARGIN_US = 150'000;
constexpr uint32_t LATENCY_LIMIT_US = 500'000;
// The delay is measured as the time the capture takes to hear a change from the first tone to
// the second, in windows that hold whole periods of both; up to the length of its capture.
constexpr int LATENCY_FIRST_HZ = 100;
constexpr int LATENCY_SECOND_HZ = 400;
constexpr int LATENCY_RECORD_FRAMES = 72'000;

// Written by every reading: the last fault, and which input (1 or 2) was silent or clipped.
extern CardReadFault lastCardFault;
extern int faultyInput;

// Opens the chosen card and starts its generator at the last frequency set; the card's fault.
// A card already open and working is kept; a refusal is never kept: every call tries afresh.
platform::SoundCardFault openSoundCard();
// Sets the card's generator (the level stays); a card not working takes it when opened again.
bool setSoundCardFrequency(float hertz);
// The frequency last set (200 Hz until one is).
float soundCardFrequency();

// The loop's delay that captures wait for: the one measured on the open card in this run, else
// the calibration's, else DEFAULT_LATENCY_US.
uint32_t loopLatencyUs();
// Measures the loop's delay with input 1 on the generator, and uses it from then on for this
// card; TIMED_OUT-like faults as a reading's. A delay longer than the capture gives its length.
CardReadFault measureLoopLatency(uint32_t& latencyUs);

// Waits until the generator's last change has come through, records RECORD_FRAMES frames at the
// generator frequency and checks them: the card answered and is the one opened, no input
// clipped, each hears the generator, input 1 carries it (and, with checkLevel and a calibration
// in volts, at its level), both are steady. The sines are those of the capture.
CardReadFault captureSines(CaptureSines& sines, std::array<float, 2 * RECORD_FRAMES>& frames, bool checkLevel);
// One measurement of a circuit of the kind: a checked capture, resampled onto the unit's grid
// through the calibration (see resampleToGrid), in volts (or full-scale units without a
// reference). On a fault both arrays stay as they were. The card's inputs share one ground, so
// each kind has its wiring. Series: input 1 on the generator, input 2 on the element under
// study. Parallel: generator, the known resistance, the tank to ground, input 1 on the generator
// and input 2 on the tank, so that the unit's input 1 (the voltage on the known resistance) is
// left input less right input.
CardReadFault readSoundCard(float* input, float* output, CircuitKind kind = CircuitKind::SERIES);

// The recorded frames on the unit's grid: input 2 (the right input, moved by the calibration's
// phase at hertz and divided by its gain) at GRID_START_FRAME + (2i+1) steps; input 1 at 2i
// steps, the left input, or with the parallel circuit's wiring the left input less the
// corrected right one there; times voltsPerUnit (1 when 0).
void resampleToGrid(const float* frames, double hertz, CircuitKind kind, float* input, float* output);

void resetSoundCardUnit();

}  // namespace apparatus
