// The speaker's time of the samples an audio callback renders.
#pragma once

namespace sdl2 {

// Maps audio callbacks onto the speaker's clock. The stream is continuous, each callback's
// samples following the last one's, so its time advances by the frames rendered and is steered
// only slowly toward the clock, which the sound card's crystal drifts from. Sound servers ask in
// bursts (two buffers at once when a stream starts) and stop asking for a while (a server whose
// sink wakes up late): a burst is no reason to go back, since those samples are played later;
// a callback far later than its samples is a stream that ran dry or had not started, and the time
// moves forward to the clock, where the changes that fell into the gap play late with their
// spacing kept.
struct StreamClock {
    int rate = 48000;
    double delayUs = 0;  // changes are played this long after their stamp
    bool anchored = false;
    int callbacks = 0;    // since the stream started
    double cursorUs = 0;  // speaker time of the next sample

    // Speaker time of the first sample of a callback made at nowUs on the clock that renders
    // frames samples; moves past them.
    double next(double nowUs, int frames);
};

}  // namespace sdl2
