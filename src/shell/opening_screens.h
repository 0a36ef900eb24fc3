// The screens around the main menu: greeting, university name, title screen and exit dialog.
#pragma once

#include <cstdint>

#include "ui/panel.h"

namespace shell {

// "WELCOME !" with the greeting melody, repeated with 5-second pauses until a key ends a melody.
void showWelcome();
// The university name growing size by size: 1 when it ran to its end, 0 when a key cut it short.
int16_t showUniversity();
// The title, the credits and the title melody: 0 when left with ESC, 1 for any other key.
int16_t showTitle();
// Asks what to do on leaving: -1 for ESC (leave), 0 for DEL (memory cleared) or ENTER (stay).
int16_t runExitDialog(const ui::Panel& panel, const ui::BorderFrame& frame);

}  // namespace shell
