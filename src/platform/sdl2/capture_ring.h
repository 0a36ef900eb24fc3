// The frames the capture has delivered, kept for the main thread to take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sdl2 {

// Interleaved stereo frames numbered from the first ever written; the newest capacity frames are
// kept. Not synchronised: the capture device's lock guards it.
class CaptureRing {
public:
    // Room for at least the given frames; growing forgets what is kept (the numbers go on).
    void reserve(std::size_t frames);
    std::size_t capacity() const { return capacity_; }
    void write(const float* stereo, std::size_t frames);
    // Frames written so far: the number the next frame will have.
    uint64_t written() const { return written_; }
    // Copies frames from the frame numbered first into stereo; false (nothing copied) when some
    // of them are not written yet or no longer kept.
    bool copy(uint64_t first, std::size_t frames, float* stereo) const;

private:
    std::vector<float> samples_;
    std::size_t capacity_ = 0;  // frames
    uint64_t written_ = 0;
    uint64_t keptFrom_ = 0;  // the first frame still kept since the last growth
};

}  // namespace sdl2
