// A ring of frames: the capture writes at the head, a record reads a numbered stretch of it.
#include "platform/sdl2/capture_ring.h"

#include <algorithm>

namespace sdl2 {

void CaptureRing::reserve(std::size_t frames) {
    if (frames <= capacity_) return;
    samples_.assign(frames * 2, 0.0f);
    capacity_ = frames;
    keptFrom_ = written_;
}

void CaptureRing::write(const float* stereo, std::size_t frames) {
    if (capacity_ == 0) {
        written_ += frames;
        keptFrom_ = written_;
        return;
    }
    // Only the newest capacity frames of a long write can be kept.
    if (frames > capacity_) {
        stereo += (frames - capacity_) * 2;
        written_ += frames - capacity_;
        frames = capacity_;
    }
    while (frames > 0) {
        const std::size_t at = static_cast<std::size_t>(written_ % capacity_);
        const std::size_t n = std::min(frames, capacity_ - at);
        std::copy_n(stereo, n * 2, samples_.begin() + static_cast<std::ptrdiff_t>(at * 2));
        stereo += n * 2;
        frames -= n;
        written_ += n;
    }
    keptFrom_ = std::max(keptFrom_, written_ > capacity_ ? written_ - capacity_ : 0);
}

bool CaptureRing::copy(uint64_t first, std::size_t frames, float* stereo) const {
    if (first < keptFrom_ || first + frames > written_ || frames > capacity_) return frames == 0;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t at = static_cast<std::size_t>((first + done) % capacity_);
        const std::size_t n = std::min(frames - done, capacity_ - at);
        std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(at * 2), n * 2, stereo + done * 2);
        done += n;
    }
    return true;
}

}  // namespace sdl2
