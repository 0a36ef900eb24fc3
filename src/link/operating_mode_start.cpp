// The start value of the operating mode, a number that each build defines (1 Simulation, 0
// Apparatus).
#include "link/operating_mode.h"

namespace apparatus {

constexpr OperatingMode START = operatingModeOfNumber(OPERATING_MODE_START_VALUE);
const OperatingMode OPERATING_MODE_START = START;
OperatingMode operatingMode = START;

}  // namespace apparatus
