// The sound card on the page: Web Audio's output for the generator, the line input through
// getUserMedia (the page's sound_card.js).
#pragma once

#include "platform/sound_card.h"

namespace web {

// The page's stand-in for the sound card; main_web installs it.
platform::SoundCardBackend& soundCard();

}  // namespace web
