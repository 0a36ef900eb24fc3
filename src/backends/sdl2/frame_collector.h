// The frames a record waits for, taken from the capture as they arrive.
#pragma once

#include <cstddef>
#include <vector>

namespace sdl2 {

// Collects the next frames the capture delivers into a buffer of its own. The capture's callback
// copies each delivery in as it comes, so that no delivery is missed however fast the device
// runs and however late the main thread looks. Not synchronised: the capture device's lock
// guards it.
class FrameCollector {
public:
    // Starts collecting the given number of interleaved stereo frames; what was collected before
    // is dropped.
    void start(std::size_t frames);
    // Stops collecting: later deliveries are dropped.
    void stop() { wanted_ = collected_ = 0; }
    // A delivery of the capture.
    void write(const float* stereo, std::size_t frames);
    bool complete() const { return wanted_ > 0 && collected_ == wanted_; }
    std::size_t collected() const { return collected_; }
    // The collected frames, interleaved.
    const float* frames() const { return samples_.data(); }

private:
    std::vector<float> samples_;
    std::size_t wanted_ = 0;
    std::size_t collected_ = 0;
};

}  // namespace sdl2
