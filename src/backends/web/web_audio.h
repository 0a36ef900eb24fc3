// The speaker through Web Audio: the page's audio callback renders the time-stamped tone changes.
#pragma once

#include <cstdint>

namespace web::audio {

// Tone changes before the page's sound has started (on the first key, as browsers require)
// are not heard.
void speaker(uint64_t atUs, unsigned hertz);
void toggleMute();

}  // namespace web::audio
