// The emulated display that the core draws into and a backend shows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

// One emulated display: indexed pixels, row by row, and the RGB palette of the mode.
struct Framebuffer {
    int width = 640;   // pixels
    int height = 480;  // pixels
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480, 0);
    std::array<uint32_t, 16> palette{};  // 0xRRGGBB per colour index
    bool dirty = false;                  // changed since the last present
};

}  // namespace platform
