// The operating mode as the configuration file sets it, and its reset.
#include "link/operating_mode.h"

namespace apparatus {

void setOperatingMode(OperatingMode mode) { operatingMode = mode; }

bool simulating() { return operatingMode == OperatingMode::SIMULATION; }

void resetOperatingMode() { operatingMode = OPERATING_MODE_START; }

}  // namespace apparatus
