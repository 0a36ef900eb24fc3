// The two fonts built into the program, generated at build time from Debian's font packages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::fonts {

// DEFAULT_FONT: the 8x8 glyph of each CP866 byte, top row first, bit 7 the leftmost pixel.
extern const std::array<std::array<uint8_t, 8>, 256> BITMAP;

// SMALL_FONT: strokes in font units, x to the right from the glyph's left edge, y downward from
// the baseline (capitals reach up to -STROKE_CAP_HEIGHT). The pen lifts before a point with penUp.
struct StrokePoint {
    int8_t x;
    int8_t y;
    uint8_t penUp;
};
struct StrokeGlyph {
    uint8_t advance;  // font units to the next glyph
    uint16_t first;   // index into STROKE_POINTS
    uint16_t count;   // 0: a glyph without strokes (space, or a byte the font lacks)
};
extern const std::array<StrokeGlyph, 256> STROKE_GLYPHS;
extern const StrokePoint STROKE_POINTS[];
extern const std::size_t STROKE_POINT_COUNT;
extern const int STROKE_CAP_HEIGHT;

}  // namespace platform::fonts
