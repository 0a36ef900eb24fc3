// The real backend: a window, the keyboard, the speaker through the sound card.
#pragma once

namespace sdl2 {

// Makes the window the backend in use, and the system's sound cards the sound card.
void install();

}  // namespace sdl2
