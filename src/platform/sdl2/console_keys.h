// Keys from standard input, for when there is no window to type into.
#pragma once

#include <cstdint>

namespace sdl2::console {

// Waits until untilUs on the backend's clock or until input arrives, handing the typed bytes to
// platform::pushKey. For a wait, end of input or no input at all counts as a key, so that a wait
// never hangs; a poll (untilUs in the past) reports none then, so that emptying the buffer ends.
// Returns true when a key was handed on.
bool readKeys(uint64_t untilUs, bool isWait);

// Puts the terminal back as it was found.
void restoreTerminal();

}  // namespace sdl2::console
