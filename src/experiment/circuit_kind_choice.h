// The circuit kind screen: the instructions over the main menu and SPACE to switch the kind.
#pragma once

#include <cstdint>

namespace experiment {

// Needs computeExperimentScreen first. Returns ENTER or ESC; SPACE switches circuitKind.
int16_t chooseCircuitKind();

}  // namespace experiment
