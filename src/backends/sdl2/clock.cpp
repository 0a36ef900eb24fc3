// Monotonic clock of the real backend.
#include "backends/sdl2/clock.h"

#include <chrono>

namespace sdl2 {
namespace {

// Taken during static initialisation, so the clock starts near zero when the program does.
const std::chrono::steady_clock::time_point START = std::chrono::steady_clock::now();

}  // namespace

uint64_t monotonicUs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - START).count());
}

}  // namespace sdl2
