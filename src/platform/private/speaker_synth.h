// The PC speaker as a sound: a square wave whose frequency changes at time-stamped moments.
#pragma once

#include <cstdint>
#include <deque>

namespace platform {

// Renders the speaker into samples. Not synchronised: the owner serialises schedule and render.
class SpeakerSynth {
public:
    explicit SpeakerSynth(int sampleRate);

    // The wave changes to hertz (0 = off) at atUs on the speaker's clock. Times go forward: a
    // change stamped before the previous one takes effect right after it.
    void schedule(uint64_t atUs, unsigned hertz);
    // Fills frames mono samples in -1..1; the first sample is at startUs on the speaker's clock.
    void render(float* out, int frames, double startUs);
    // Drops the waiting changes and lets the tone fade out now.
    void stop();
    void setMuted(bool muted);
    bool sounding() const;

    // Waiting changes kept at most; beyond it the last waiting change takes the new frequency.
    static constexpr std::size_t MAX_WAITING = 8192;
    // Frequencies from here up are not heard and would only alias.
    static constexpr unsigned MAX_AUDIBLE_HZ = 20000;

private:
    struct Change {
        uint64_t atUs;
        unsigned hertz;
    };
    void apply(unsigned hertz);
    float nextSample();

    int rate_;
    std::deque<Change> waiting_;
    // Added to the stamps of changes that came too late to play at their time, so that a late
    // burst keeps its rhythm instead of collapsing into one sample.
    double lateShiftUs_ = 0;
    double lastChangeUs_ = 0;
    unsigned hertz_ = 0;      // the frequency the speaker is set to
    double waveHz_ = 0;       // the frequency still sounding while the level fades out
    double phase_ = 0;        // 0..1 through one period
    float level_ = 0;         // envelope 0..1
    float gain_ = 1;          // 0..1, fades with mute and unmute
    bool attacking_ = false;  // a tone that started fades in fully, however short, so it clicks
    bool muted_ = false;
    float previousIn_ = 0;  // DC blocker state
    float previousOut_ = 0;
    float rampStep_;
    float dcPole_;
};

}  // namespace platform
