// The speaker through the sound card: time-stamped tone changes played by the audio thread.
#pragma once

#include <cstdint>

namespace sdl2::audio {

// Opens the sound device on first use; without one the speaker is silent.
void speaker(uint64_t atUs, unsigned hertz);
void toggleMute();
// Opens the device ahead of the first tone, so that the first tone is not late.
void open();
// Called by long waits: closes the device after a second without tones, so that its thread
// sleeps; the next tone opens it again.
void idle();
// Switches the speaker off and closes the device.
void close();

}  // namespace sdl2::audio
