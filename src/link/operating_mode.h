// The operating mode: Apparatus (a measuring unit: the serial unit or the sound card) or
// Simulation (the circuit model).
#pragma once

#include <cstdint>

namespace apparatus {

enum class OperatingMode : uint8_t { APPARATUS, SIMULATION };

// Start value of this build (resonance: Simulation, resonance-apparatus: Apparatus).
extern const OperatingMode OPERATING_MODE_START;
// Written only by setOperatingMode (the configuration reading) and the link's reset; everything
// else reads it.
extern OperatingMode operatingMode;

// The mode a number names: BEGIN.CFG's third value and the build's start value, 0 Apparatus and
// 1 Simulation; any other number counts as Simulation.
constexpr OperatingMode operatingModeOfNumber(int number) {
    return number == 0 ? OperatingMode::APPARATUS : OperatingMode::SIMULATION;
}
void setOperatingMode(OperatingMode mode);
// The signals come from the circuit model, whose circuit follows the newest chain: a recorded
// result goes under the chain whose circuit made it, and a CGA screen takes the palette of
// Simulation.
bool simulating();
// Back to the build's start value.
void resetOperatingMode();

}  // namespace apparatus
