// Link start of Apparatus mode: reads BEGIN.CFG and greets the measuring unit before the main menu.
#pragma once

#include <cstdint>

#include "ui/panel.h"

namespace shell {

// 0 when the main menu may open (link established, or the file switched to Simulation),
// 1 when the link failed.
int16_t startLink(const ui::Panel& linkPanel, const ui::BorderFrame& frame);

}  // namespace shell
