// The emulated display that the core draws into and a backend shows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

// A rectangle of pixels, both corners included; empty when right < left.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};

// One emulated display: indexed pixels, row by row, and the RGB palette of the mode.
struct Framebuffer {
    int width = 640;   // pixels
    int height = 480;  // pixels
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480, 0);
    std::array<uint32_t, 16> palette{};  // 0xRRGGBB per colour index
    bool dirty = false;                  // changed since the last present
    PixelRect dirtyRect{};               // holds every pixel changed since the last present
};

// Grows the framebuffer's changed area by a rectangle already within the screen.
inline void addDirty(Framebuffer& fb, int left, int top, int right, int bottom) {
    PixelRect& r = fb.dirtyRect;
    if (!fb.dirty || r.right < r.left) {
        r = {left, top, right, bottom};
    } else {
        if (left < r.left) r.left = left;
        if (top < r.top) r.top = top;
        if (right > r.right) r.right = right;
        if (bottom > r.bottom) r.bottom = bottom;
    }
    fb.dirty = true;
}

}  // namespace platform
