// Graphics start: driver and mode, then the screen set-up of the screen toolkit.
#pragma once

namespace shell {

// Enters graphics mode with the linked-in drivers and font and sets the screen up for it
// (ui::setUpScreen). On hardware without a supported adapter it prints the graphics error in
// text mode, waits for one key and returns false.
bool startGraphics();

}  // namespace shell
