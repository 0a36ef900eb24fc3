/*
 * Defines the operating mode and its start value from one constant.
 */
#include "shell/operating_mode.h"

namespace shell {

const int16_t OPERATING_MODE_START = OPERATING_MODE_START_VALUE;
int16_t operatingMode = OPERATING_MODE_START_VALUE;

}  // namespace shell
