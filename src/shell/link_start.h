// Link start of Apparatus mode: reads BEGIN.CFG and begins the measuring unit (the serial unit
// greeted, the sound card opened) before the main menu.
#pragma once

#include <cstdint>

#include "ui/panel.h"

namespace shell {

// 0 when the main menu may open (a unit without a link, as Simulation's model is, a link
// established, or the file switched to Simulation), 1 when the link failed.
int16_t startLink(const ui::Panel& linkPanel, const ui::BorderFrame& frame);

}  // namespace shell
