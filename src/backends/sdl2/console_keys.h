// Keys from standard input, for when there is no window to type into.
#pragma once

#include <cstdint>

namespace sdl2::console {

// Waits until untilUs on the backend's clock or until input arrives, handing the typed bytes to
// platform::pushKey. For a key read (isKeyRead), end of input or no input at all counts as a
// key, so that it never hangs; polls and delays report none then, so that emptying the buffer ends.
// Returns true when a key was handed on.
bool readKeys(uint64_t untilUs, bool isKeyRead);

// Puts the terminal back as it was found.
void restoreTerminal();

}  // namespace sdl2::console
