// Saved screen rectangles: imagesize, getimage and putimage.
//
// An image is a 6-byte header (width - 1 and height - 1 as little-endian 16-bit numbers, then the
// bits per pixel and a zero byte) followed by the rows, packed 4 bits per pixel (2 on CGA), each
// row starting on a byte. That never takes more than the planar size imagesize reports.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/graphics.h"
#include "platform/pacing.h"
#include "platform/private/graphics_state.h"

namespace platform {
namespace {

constexpr unsigned HEADER_BYTES = 6;
constexpr unsigned long IMAGE_LIMIT = 65535;

// The header holds width - 1 in 16 bits: wider images keep no rows.
constexpr long long MAX_IMAGE_WIDTH = 65536;

int bitsPerPixel() { return graphicsState.maxColour > 3 ? 4 : (graphicsState.maxColour > 1 ? 2 : 1); }

unsigned long long rowBytes(long long width) {
    return (static_cast<unsigned long long>(width) * bitsPerPixel() + 7) / 8;
}

// The size as the period adapter stores it: four planes of whole bytes per row on EGA/VGA.
unsigned long long planarSize(long long width, long long height) {
    const auto w = static_cast<unsigned long long>(width);
    const unsigned long long perRow = bitsPerPixel() == 4 ? 4 * ((w + 7) / 8) : rowBytes(width);
    return HEADER_BYTES + perRow * static_cast<unsigned long long>(height);
}

// Extent of a span with both ends included, in either order; any two ints give a positive count.
long long spanOf(int a, int b) { return std::llabs(static_cast<long long>(b) - a) + 1; }

}  // namespace
}  // namespace platform

namespace bgi {

using platform::graphicsState;

unsigned imagesize(int left, int top, int right, int bottom) {
    const unsigned long long size = platform::planarSize(platform::spanOf(left, right), platform::spanOf(top, bottom));
    return size >= 65536 ? 65535u : static_cast<unsigned>(size);
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
    if (!bitmap) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const long long width = platform::spanOf(left, right);
    long long height = platform::spanOf(top, bottom);
    // An image of 64 KiB or more cannot be had in one block: keep the rows that fit in the 65535
    // bytes imagesize told the caller to provide, so that nothing is written past the block.
    const unsigned long long perRow = platform::rowBytes(width);
    if (width > platform::MAX_IMAGE_WIDTH) {
        height = 0;
    } else if (platform::planarSize(width, height) >= 65536) {
        const unsigned long long fit = (platform::IMAGE_LIMIT - platform::HEADER_BYTES) / perRow;
        height = static_cast<long long>(std::min<unsigned long long>(fit, static_cast<unsigned long long>(height)));
    }
    auto* out = static_cast<uint8_t*>(bitmap);
    const int bpp = platform::bitsPerPixel();
    const long long lastColumn = height > 0 ? width - 1 : 0;
    const long long lastRow = height > 0 ? height - 1 : 0;
    out[0] = static_cast<uint8_t>(lastColumn & 0xFF);
    out[1] = static_cast<uint8_t>(lastColumn >> 8);
    out[2] = static_cast<uint8_t>(lastRow & 0xFF);
    out[3] = static_cast<uint8_t>(lastRow >> 8);
    out[4] = static_cast<uint8_t>(height > 0 ? bpp : 0);
    out[5] = 0;
    const platform::Framebuffer& fb = platform::drawingFramebuffer();
    const platform::Viewport& v = graphicsState.viewport;
    uint8_t* row = out + platform::HEADER_BYTES;
    const int perByte = 8 / bpp;
    for (long long y = 0; y < height; ++y, row += perRow) {
        std::memset(row, 0, perRow);
        const long long sy = top + y + v.top;
        for (long long x = 0; x < width; ++x) {
            const long long sx = left + x + v.left;
            unsigned value = 0;
            if (sx >= 0 && sy >= 0 && sx < fb.width && sy < fb.height)
                value = fb.pixels[static_cast<std::size_t>(sy) * fb.width + static_cast<std::size_t>(sx)];
            const int shift = 8 - bpp * static_cast<int>(x % perByte + 1);
            row[x / perByte] = static_cast<uint8_t>(row[x / perByte] | (value << shift));
        }
    }
    platform::charge(platform::COSTS.image, static_cast<uint64_t>(height > 0 ? width * height : 0));
}

void putimage(int left, int top, const void* bitmap, int op) {
    if (!bitmap) return;
    const auto* in = static_cast<const uint8_t*>(bitmap);
    const int bpp = in[4];
    if (bpp != 1 && bpp != 2 && bpp != 4) return;  // empty image
    const int width = (in[0] | in[1] << 8) + 1;
    const int height = (in[2] | in[3] << 8) + 1;
    const unsigned long perRow = (static_cast<unsigned long>(width) * bpp + 7) / 8;
    const int perByte = 8 / bpp;
    const unsigned mask = (1u << bpp) - 1;
    const platform::ClipRect clip = platform::clipRect();
    const platform::Viewport& v = graphicsState.viewport;
    platform::Framebuffer& fb = platform::drawingFramebuffer();
    const uint8_t* row = in + platform::HEADER_BYTES;
    uint64_t touched = 0;
    // The touched pixels' bounds: the image's rectangle cut to the clip rectangle.
    platform::PixelRect changed{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < height; ++y, row += perRow) {
        const long long sy = static_cast<long long>(top) + y + v.top;
        if (sy < clip.top || sy > clip.bottom) continue;
        for (int x = 0; x < width; ++x) {
            const long long sx = static_cast<long long>(left) + x + v.left;
            if (sx < clip.left || sx > clip.right) continue;
            const int shift = 8 - bpp * (x % perByte + 1);
            const uint8_t value = static_cast<uint8_t>((row[x / perByte] >> shift) & mask);
            uint8_t& p = fb.pixels[static_cast<std::size_t>(sy) * fb.width + static_cast<std::size_t>(sx)];
            switch (op) {
                case XOR_PUT: p = static_cast<uint8_t>(p ^ value); break;
                case OR_PUT: p = static_cast<uint8_t>(p | value); break;
                case AND_PUT: p = static_cast<uint8_t>(p & value); break;
                case NOT_PUT: p = static_cast<uint8_t>(~value & graphicsState.maxColour); break;
                default: p = value; break;
            }
            ++touched;
            changed.left = std::min(changed.left, static_cast<int>(sx));
            changed.right = std::max(changed.right, static_cast<int>(sx));
            changed.top = std::min(changed.top, static_cast<int>(sy));
            changed.bottom = std::max(changed.bottom, static_cast<int>(sy));
        }
    }
    if (touched > 0) platform::addDirty(fb, changed.left, changed.top, changed.right, changed.bottom);
    platform::charge(platform::COSTS.image, touched);
}

}  // namespace bgi
