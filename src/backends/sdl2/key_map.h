// Translation of the window's key events into BIOS key codes through the platform's key table.
#pragma once

#include <cstdint>

#include "platform/private/key_table.h"

namespace sdl2 {

using keys::KeyDown;
using keys::OwnKey;

// A key-down by its position (SDL_Scancode) and the modifier state (SDL_Keymod bits).
KeyDown translateKeyDown(int scancode, unsigned modifiers);

using keys::consoleByteCode;
using keys::textKeyCode;

}  // namespace sdl2
