// The measurement run: circuit kind, generator frequency, acquisition, the result plot and the decision.
#pragma once

#include <cstdint>

#include "ui/panel.h"

namespace experiment {

constexpr int16_t SERIES = 0;
constexpr int16_t PARALLEL = 1;

// SERIES or PARALLEL; chosen on the first screen of every run, kept between runs; read by processing.
extern int16_t circuitKind;

// Records of a run, computed from the screen metrics before each use.
struct ExperimentScreen {
    ui::Panel instruction;
    ui::Panel kind;  // caption: the name of the circuit kind
    ui::Panel wait;
    ui::Panel plotFrame;
    ui::Panel plotArea;
    ui::Panel notice;  // the unit did not answer
    ui::BorderFrame frame;
};
// Written by computeExperimentScreen.
extern ExperimentScreen experimentScreen;

void computeExperimentScreen();

// Handler of the main menu's Experiment entry; always returns 0 (the main screen is redrawn).
// A kept experiment leaves signalSet with freshData 1; a dropped one, or a unit that did not
// answer in time, leaves freshData 0.
int16_t runExperiment();

// Puts circuitKind and the records back to their start state (for tests).
void resetMeasurementRun();

}  // namespace experiment
