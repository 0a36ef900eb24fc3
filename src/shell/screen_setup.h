// Graphics start and screen set-up: driver and mode, screen metrics, colour scheme, hint line, frames.
#pragma once

namespace shell {

// Enters graphics mode with the linked-in drivers and font and fills the size, colour count, driver
// and mode of ui::screen. On hardware without a supported adapter it prints the graphics error in
// text mode, waits for one key and returns false.
bool startGraphics();

// Chooses the start-up text style, measures the character cell and fills the colour scheme, the
// hint line and the frame colours, in this order (the last two read the scheme).
void setUpScreen();

// Empties the colour scheme table (for tests).
void resetScreenSetup();

}  // namespace shell
