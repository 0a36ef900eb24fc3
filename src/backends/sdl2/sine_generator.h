// The sound card's generator: a sine on the left output channel.
#pragma once

namespace sdl2 {

// A sine whose frequency and level change at the next sample, the phase carried over. Not
// synchronised: the owner serialises set and render.
class SineGenerator {
public:
    explicit SineGenerator(int sampleRate);

    // hertz 0 (or at or beyond half the rate): silence, the phase kept. level 0..1 of full scale.
    void set(double hertz, float level);
    // Writes frames interleaved stereo frames: the sine on the left, silence on the right.
    void render(float* stereo, int frames);
    // The phase the next sample starts from, 0..2π.
    double phase() const { return phase_; }

private:
    double rate_;
    double step_ = 0;   // radians per sample
    double phase_ = 0;  // radians, 0..2π
    float level_ = 0;
};

}  // namespace sdl2
