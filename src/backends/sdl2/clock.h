// The backend's clock: monotonic real time in microseconds, shared by the window and the sound thread.
#pragma once

#include <cstdint>

namespace sdl2 {

// Microseconds since the program started; never goes back, no midnight wrap. Thread-safe.
uint64_t monotonicUs();

}  // namespace sdl2
