// The generator frequency screen: a scale with a movable marker, the frequency display and a tone.
#pragma once

#include <array>
#include <cstdint>

#include "ui/panel.h"

namespace experiment {

// Limits and step of the frequency, in hertz.
struct FrequencyRange {
    int16_t minimum = 50;
    int16_t maximum = 450;
    int16_t step = 2;
};
extern const FrequencyRange frequencyRange;

// Hz; written only when the frequency screen is left with ENTER, kept between runs.
extern int16_t generatorFrequency;

// Records of the frequency screen, computed from the screen metrics before each use.
struct FrequencyScreen {
    ui::Panel scaleFrame;
    ui::Panel scaleBar;
    ui::Panel display;  // caption: displayText
    ui::BorderFrame frame;
    std::array<char, 11> displayText{};  // ten characters of "%.0f гц" and the NUL
};
// Written by computeFrequencyScreen and by the screen while it runs.
extern FrequencyScreen frequencyScreen;

void computeFrequencyScreen();

// Column of a frequency on the scale bar.
int16_t scalePosition(float hertz);
// Pitch of the step tone: 100 Hz at the minimum, 1100 Hz at the maximum.
int16_t frequencyTone(float hertz);

// Runs the screen; returns ENTER (generatorFrequency set to the chosen value) or ESC (unchanged).
// Every LEFT or RIGHT tells the measuring unit the screen's frequency.
int16_t selectFrequency();
// Moves f one step for LEFT or RIGHT within the range, moving the marker and redrawing the
// display; a refused step changes nothing. Only while selectFrequency runs.
void stepFrequency(int16_t key, float& f);

// generatorFrequency and the screen records back to their start state (for tests).
void resetFrequencySelection();

}  // namespace experiment
