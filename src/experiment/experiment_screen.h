// The records of the measurement run's screens, computed from the screen metrics before each use.
#pragma once

#include "ui/panel.h"

namespace experiment {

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

// The records back to their start state.
void resetExperimentScreen();

}  // namespace experiment
