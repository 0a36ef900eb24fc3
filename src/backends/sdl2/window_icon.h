// The program's icon on its window, so that the task bar and the window list show it.
#pragma once

struct SDL_Window;

namespace sdl2 {

// Sets the icon drawn at build time from packaging/resonance.svg; a window without it is left so.
void setWindowIcon(SDL_Window* window);

}  // namespace sdl2
