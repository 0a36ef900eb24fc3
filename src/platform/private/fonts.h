// The two fonts built into the program, generated at build time from Debian's font packages:
// one glyph of each for every character of the code pages the languages use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::fonts {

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
    uint16_t count;   // 0: a glyph without strokes (space, or a character the font lacks)
};

struct Glyph {
    char32_t codePoint;
    // DEFAULT_FONT: the 8x8 glyph, top row first, bit 7 the leftmost pixel.
    std::array<uint8_t, 8> bitmap;
    StrokeGlyph stroke;
};

// Sorted by code point.
extern const Glyph GLYPHS[];
extern const std::size_t GLYPH_COUNT;
extern const StrokePoint STROKE_POINTS[];
extern const std::size_t STROKE_POINT_COUNT;
extern const int STROKE_CAP_HEIGHT;

// The glyphs of a character: blank, without width, where the fonts have none.
const Glyph& glyphOf(char32_t codePoint);

}  // namespace platform::fonts
