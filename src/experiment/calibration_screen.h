// The sound card's calibration screen: both inputs on the generator, a sweep from 50 to 450 Hz,
// the reference level from a voltmeter, and the file that every later measurement uses.
#pragma once

#include <cstdint>

namespace experiment {

// Runs the screen; ENTER when a calibration was made (and is in use), ESC otherwise. The
// generator is left at the frequency it had before.
int16_t runCalibration();

}  // namespace experiment
