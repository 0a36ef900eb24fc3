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
// Closes the speaker's own device (not a card's output it plays on), so that the audio driver
// can be started afresh; the next tone opens the device again.
void releaseDevice();

// While the sound card is open the speaker plays in the right channel of the card's output
// (rightChannel false: not at all), rendered by the card's output callback; the speaker's own
// device is closed. Call before the card's output is unpaused.
void hostOnCard(uint32_t cardOutput, int bufferFrames, bool rightChannel);
// Adds the speaker to the right channel of interleaved stereo frames; the card's output
// callback calls it, the device lock held.
void renderOnCard(float* stereo, int frames);
// The card closes: the next tone opens the speaker's own device. Call before closing the card's
// output.
void leaveCard();

}  // namespace sdl2::audio
