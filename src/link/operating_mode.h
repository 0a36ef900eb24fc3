// The operating mode: Apparatus (measuring unit on a serial port) or Simulation (circuit model).
#pragma once

#include <cstdint>

namespace apparatus {

constexpr int16_t APPARATUS = 0;
constexpr int16_t SIMULATION = 1;

// Start value of this build (resonance: Simulation, resonance-apparatus: Apparatus).
extern const int16_t OPERATING_MODE_START;
// Changed only by the configuration reading (through setOperatingMode) and the link's reset
// (resetOperatingMode); everything else reads it.
extern int16_t operatingMode;

// The mode a configuration file names: APPARATUS or SIMULATION, any other number counts as
// SIMULATION.
void setOperatingMode(int mode);
// Back to the build's start value.
void resetOperatingMode();

}  // namespace apparatus
