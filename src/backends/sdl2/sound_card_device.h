// The system's sound cards (SDL's capture and output devices) as the platform's sound card.
#pragma once

#include <cstdint>

#include "platform/sound_card.h"

namespace sdl2::card {

// The stand-in for the system's cards; sdl2::install() installs it.
platform::SoundCardBackend& soundCard();
// The event loop saw an audio device go away (SDL_AUDIODEVICEREMOVED's device id).
void deviceRemoved(uint32_t deviceId);

}  // namespace sdl2::card
