// The resets of the core's parts, each defined beside the state it resets: resetCore (core.h)
// calls them all, and choosing a backend restarts the pacing.
#pragma once

namespace platform {

// The graphics state and the mode: no graphics mode, default colours, styles and viewport.
void resetGraphics();
// The keyboard buffer emptied.
void resetKeyboard();
// The far heap emptied, with a limit in bytes (0: none).
void resetFarHeap(unsigned long limitBytes);
// Emulated time back to the backend's clock, nothing waiting to be presented.
void resetPacing();

}  // namespace platform
