// The real backend: a window, the keyboard, the speaker through the sound card.
#pragma once

#include "platform/backend.h"

namespace sdl2 {

platform::Backend& backend();

}  // namespace sdl2
