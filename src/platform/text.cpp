// Text in the bitmap DEFAULT_FONT and the stroked SMALL_FONT: styles, metrics and drawing.
//
// SMALL_FONT scales with its size as size/4 of the font's native scale (size 4 is native). At
// the native scale a capital is 7 pixels high (font units of 1/3 pixel), so "M" measures 8 by 7
// pixels at size 4 and 12 by 10 at size 6, close to the period library's small font.
#include <algorithm>
#include <cstring>

#include "platform/graphics.h"
#include "platform/lang.h"
#include "platform/pacing.h"
#include "platform/private/backend.h"
#include "platform/private/fonts.h"
#include "platform/private/graphics_state.h"

namespace platform {
namespace {

// Pixels per font unit of the stroked font at size s: s / STROKE_DIVISOR (1/3 at size 4).
constexpr int STROKE_DIVISOR = 12;

int bitmapSize() { return graphicsState.charSize < 1 ? 1 : graphicsState.charSize; }
int strokeSize() { return graphicsState.charSize < 1 ? 4 : graphicsState.charSize; }

// The glyphs of a byte of the current language's code page.
const fonts::Glyph& glyphOf(char byte) { return fonts::glyphOf(lang::toUnicode(static_cast<unsigned char>(byte))); }

long strokeUnits(const char* text) {
    long units = 0;
    for (const char* p = text; *p; ++p) units += glyphOf(*p).stroke.advance;
    return units;
}

int widthOf(const char* text) {
    if (graphicsState.font == bgi::DEFAULT_FONT) return static_cast<int>(std::strlen(text)) * 8 * bitmapSize();
    return static_cast<int>(strokeUnits(text) * strokeSize() / STROKE_DIVISOR);
}

int heightOf() {
    if (graphicsState.font == bgi::DEFAULT_FONT) return 8 * bitmapSize();
    return fonts::STROKE_CAP_HEIGHT * strokeSize() / STROKE_DIVISOR;
}

// Left or top edge of an extent placed at a point by a justification (0 start, 1 centre, 2 end).
int placed(int at, int extent, int justification) {
    switch (justification) {
        case 1: return at - extent / 2;
        case 2: return at - extent + 1;
        default: return at;
    }
}

struct TextBox {
    int left;
    int top;
    int width;   // along the text
    int height;  // across the text
    bool vertical;
};

TextBox boxAt(int x, int y, const char* text) {
    const GraphicsState& g = graphicsState;
    TextBox box{0, 0, widthOf(text), heightOf(), g.direction == bgi::VERT_DIR};
    const int extentX = box.vertical ? box.height : box.width;
    const int extentY = box.vertical ? box.width : box.height;
    box.left = placed(x, extentX, g.horizontal);
    // Vertical justification counts from the bottom: BOTTOM_TEXT puts the bottom row at y.
    const int vj = g.vertical == bgi::TOP_TEXT ? 0 : (g.vertical == bgi::CENTER_TEXT ? 1 : 2);
    box.top = placed(y, extentY, vj);
    return box;
}

// Screen point of a point given along and across the text, from the box's reading start.
struct Mapper {
    TextBox box;
    int x(int along, int across) const { return box.vertical ? box.left + across : box.left + along; }
    int y(int along, int across) const { return box.vertical ? box.top + box.width - 1 - along : box.top + across; }
};

uint64_t drawBitmap(const TextBox& box, const char* text, int colour) {
    const ClipRect clip = clipRect();
    const Mapper map{box};
    const int s = bitmapSize();
    uint64_t count = 0;
    int index = 0;
    for (const char* p = text; *p; ++p, ++index) {
        const auto& rows = glyphOf(*p).bitmap;
        const int start = index * 8 * s;
        for (int gy = 0; gy < 8; ++gy) {
            for (int gx = 0; gx < 8; ++gx) {
                if (!((rows[gy] >> (7 - gx)) & 1)) continue;
                for (int dy = 0; dy < s; ++dy)
                    for (int dx = 0; dx < s; ++dx)
                        if (plot(clip, map.x(start + gx * s + dx, gy * s + dy), map.y(start + gx * s + dx, gy * s + dy),
                                 colour, false))
                            ++count;
            }
        }
        charge(COSTS.bitmapChar);
    }
    return count;
}

void drawStroked(const TextBox& box, const char* text, int colour) {
    const Mapper map{box};
    const int s = strokeSize();
    const int baseline = box.height;  // across-offset of the baseline from the box's top
    long units = 0;
    for (const char* p = text; *p; ++p) {
        const fonts::StrokeGlyph& glyph = glyphOf(*p).stroke;
        int lastAlong = 0;
        int lastAcross = 0;
        for (int i = 0; i < glyph.count; ++i) {
            const fonts::StrokePoint& pt = fonts::STROKE_POINTS[glyph.first + i];
            const int along = static_cast<int>((units + pt.x) * s / STROKE_DIVISOR);
            const int across = baseline + pt.y * s / STROKE_DIVISOR;
            if (!pt.penUp && i > 0) {
                const uint64_t pixels = rasterLine(map.x(lastAlong, lastAcross), map.y(lastAlong, lastAcross),
                                                   map.x(along, across), map.y(along, across), colour, false, false);
                charge(COSTS.stroke, pixels);
            }
            lastAlong = along;
            lastAcross = across;
        }
        units += glyph.advance;
    }
}

}  // namespace
}  // namespace platform

namespace bgi {

using platform::graphicsState;

void settextstyle(int font, int direction, int charSize) {
    graphicsState.font = font == SMALL_FONT ? SMALL_FONT : DEFAULT_FONT;
    graphicsState.direction = direction == VERT_DIR ? VERT_DIR : HORIZ_DIR;
    graphicsState.charSize = charSize;
}

void settextjustify(int horizontal, int vertical) {
    graphicsState.horizontal = horizontal >= LEFT_TEXT && horizontal <= RIGHT_TEXT ? horizontal : LEFT_TEXT;
    graphicsState.vertical = vertical >= BOTTOM_TEXT && vertical <= TOP_TEXT ? vertical : TOP_TEXT;
}

// Texts are measured and drawn in the current language (lang::shown), so that a screen that
// sizes a panel from its text sizes it for the text it shows.
int textwidth(const char* text) { return text ? platform::widthOf(lang::shown(text)) : 0; }
int textheight(const char* text) { return text ? platform::heightOf() : 0; }

void outtextxy(int x, int y, const char* text) {
    if (!text) return;
    text = lang::shown(text);
    const platform::GraphicsState& g = graphicsState;
    const platform::Viewport& v = g.viewport;
    // A point this far off the screen shows nothing of any real text; kept there, the placement
    // arithmetic stays within int.
    constexpr int FAR_OFF = 1 << 24;
    x = std::clamp(x, -FAR_OFF, FAR_OFF);
    y = std::clamp(y, -FAR_OFF, FAR_OFF);
    const platform::TextBox box = platform::boxAt(x + v.left, y + v.top, text);
    const int boxWidth = box.vertical ? box.height : box.width;
    const int boxHeight = box.vertical ? box.width : box.height;
    platform::backend().textDrawn(platform::TextDrawn{text, x + v.left, y + v.top, g.colour, g.font, g.direction,
                                                      g.charSize, g.horizontal, g.vertical, box.left, box.top,
                                                      box.left + boxWidth - 1, box.top + boxHeight - 1});
    if (g.font == DEFAULT_FONT) {
        const uint64_t pixels = platform::drawBitmap(box, text, g.colour);
        platform::charge(platform::COSTS.bitmapText, pixels);
    } else {
        platform::drawStroked(box, text, g.colour);
        platform::charge(platform::COSTS.strokeText);
    }
}

}  // namespace bgi
