// The operating mode as the configuration file sets it, and its reset.
#include "link/operating_mode.h"

namespace apparatus {

void setOperatingMode(int mode) {
    operatingMode = mode == APPARATUS || mode == SIMULATION ? static_cast<int16_t>(mode) : SIMULATION;
}

void resetOperatingMode() { operatingMode = OPERATING_MODE_START; }

}  // namespace apparatus
