// What the student is told when the measuring unit could not measure.
#pragma once

#include "link/measuring_unit.h"

namespace experiment {

// Shows the unit's notice in the notice Panel until a key, the keyboard buffer emptied before
// and after; its terminal line goes to the standard error stream first.
void showUnitNotice(const apparatus::UnitNotice& notice);

}  // namespace experiment
