// The graphics state as one record, and the pixel primitives the drawing operations share.
#pragma once

#include <cstdint>

#include "platform/framebuffer.h"
#include "platform/graphics.h"

namespace platform {

// A sub-rectangle of the screen with its own origin; coordinates are screen pixels, inclusive.
struct Viewport {
    int left = 0;
    int top = 0;
    int right = 639;
    int bottom = 479;
    bool clip = true;
};

struct GraphicsState {
    bool initialised = false;
    int driver = bgi::VGA;
    int mode = bgi::VGAHI;
    int maxColour = 15;  // highest colour index: 16 colours
    int colour = bgi::WHITE;
    int writeMode = bgi::COPY_PUT;  // COPY_PUT or XOR_PUT, for lines
    Viewport viewport{};
    int fillPattern = bgi::SOLID_FILL;
    int fillColour = bgi::WHITE;
    int lineStyle = bgi::SOLID_LINE;
    unsigned linePattern = 0xFFFF;  // every pixel of USERBIT_LINE
    int lineThickness = bgi::NORM_WIDTH;
    int font = bgi::DEFAULT_FONT;
    int direction = bgi::HORIZ_DIR;
    int charSize = 1;
    int horizontal = bgi::LEFT_TEXT;
    int vertical = bgi::TOP_TEXT;
    int result = bgi::grOk;  // graphresult
};

// Written by the graphics operations; reset by resetGraphics.
extern GraphicsState graphicsState;

// The framebuffer of the current mode, for the platform's own drawing code.
Framebuffer& drawingFramebuffer();

// The drawing area in screen coordinates: the viewport when it clips, else the whole screen,
// always within the screen. Empty when right < left.
struct ClipRect {
    int left, top, right, bottom;
};
ClipRect clipRect();

// Sets a screen pixel inside the clip rectangle (xor: combine by exclusive or) and marks it
// changed; returns whether it was inside.
inline bool plot(const ClipRect& clip, int x, int y, int colour, bool xorMode) {
    if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) return false;
    Framebuffer& fb = drawingFramebuffer();
    uint8_t& p = fb.pixels[static_cast<std::size_t>(y) * fb.width + x];
    p = xorMode ? static_cast<uint8_t>((p ^ colour) & graphicsState.maxColour) : static_cast<uint8_t>(colour);
    addDirty(fb, x, y, x, y);
    return true;
}

// Draws a line in screen coordinates with the current line style (Bresenham, both end points);
// returns the number of pixels set. Used by line, rectangle and the stroked font.
uint64_t rasterLine(long long x1, long long y1, long long x2, long long y2, int colour, bool xorMode, bool styled);

// Fills a screen rectangle clipped to clip; returns the number of pixels set.
uint64_t fillRect(const ClipRect& clip, int left, int top, int right, int bottom, int colour);

}  // namespace platform
