// Link start of Apparatus mode: reads BEGIN.CFG and begins the measuring unit (the serial unit
// greeted, the sound card opened) before the main menu.
#pragma once

#include <cstdint>

#include "ui/panel.h"

namespace shell {

// True when the main menu may open (a unit without a link, as Simulation's model is, a link
// established, or the file switched to Simulation), false when the link failed.
bool startLink(const ui::Panel& linkPanel, const ui::BorderFrame& frame);

}  // namespace shell
