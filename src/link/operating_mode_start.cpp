/*
 * Starts the constant and the current mode from one shared value.
 */
#include "link/operating_mode.h"

namespace apparatus {

const int16_t OPERATING_MODE_START = OPERATING_MODE_START_VALUE;
int16_t operatingMode = OPERATING_MODE_START_VALUE;

}  // namespace apparatus
