// Copying the capture's deliveries into the record's buffer.
#include "backends/sdl2/frame_collector.h"

#include <algorithm>

namespace sdl2 {

void FrameCollector::start(std::size_t frames) {
    // The buffer only grows, so that records of one size allocate once.
    if (samples_.size() < frames * 2) samples_.resize(frames * 2);
    wanted_ = frames;
    collected_ = 0;
}

void FrameCollector::write(const float* stereo, std::size_t frames) {
    if (collected_ >= wanted_) return;
    const std::size_t n = std::min(frames, wanted_ - collected_);
    std::copy_n(stereo, n * 2, samples_.begin() + static_cast<std::ptrdiff_t>(collected_ * 2));
    collected_ += n;
}

}  // namespace sdl2
