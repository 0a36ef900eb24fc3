// The operating mode as the configuration file sets it.
#include "link/operating_mode.h"

namespace apparatus {

void setOperatingMode(int mode) {
    operatingMode = mode == APPARATUS || mode == SIMULATION ? static_cast<int16_t>(mode) : SIMULATION;
}

}  // namespace apparatus
