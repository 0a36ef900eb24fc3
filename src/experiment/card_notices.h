// What the student is told when the sound card could not measure.
#pragma once

namespace experiment {

// Shows why the last reading of the sound card failed (apparatus::lastCardFault) in the notice
// Panel until a key; the keyboard buffer is emptied before and after.
void showCardFaultNotice();

}  // namespace experiment
