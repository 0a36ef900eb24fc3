// Graphics modes, drawing state, lines, rectangles, bars and pixels.
#include "platform/graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/pacing.h"
#include "platform/private/backend.h"
#include "platform/private/core_reset.h"
#include "platform/private/graphics_state.h"

namespace bgi {

// registerbgidriver recognises a driver by the address of these objects, so a copy with the same
// name is refused.
const BgiDriver CGA_driver{"CGA"};
const BgiDriver EGAVGA_driver{"EGAVGA"};
const BgiFont small_font{"SMALL"};

}  // namespace bgi

namespace platform {

GraphicsState graphicsState{};

namespace {

// The three foreground colours of the CGA palettes C0..C3 (background black).
constexpr std::array<std::array<int, 3>, 4> CGA_PALETTES = {{
    {bgi::LIGHTGREEN, bgi::LIGHTRED, bgi::YELLOW},
    {bgi::LIGHTCYAN, bgi::LIGHTMAGENTA, bgi::WHITE},
    {bgi::GREEN, bgi::RED, bgi::BROWN},
    {bgi::CYAN, bgi::MAGENTA, bgi::LIGHTGRAY},
}};

// initgraph keeps colours - 1 as the mask for colour numbers, so colours has to be a power of two:
// 16 gives the mask 15, 4 gives 3.
struct ModeInfo {
    int width;
    int height;
    int colours;
};

// Resolution and colours of a driver's mode; colours 0 for an unsupported pair.
ModeInfo modeInfo(int driver, int mode) {
    // A mode number means something only together with its driver: 1 is CGAC1 on CGA, EGAHI on EGA
    // and VGAMED on VGA.
    switch (driver) {
        case bgi::CGA:
            if (mode >= bgi::CGAC0 && mode <= bgi::CGAC3) return {320, 200, 4};
            if (mode == bgi::CGAHI) return {640, 200, 2};
            break;
        case bgi::EGA:
            if (mode == bgi::EGALO) return {640, 200, 16};
            if (mode == bgi::EGAHI) return {640, 350, 16};
            break;
        case bgi::VGA:
            if (mode == bgi::VGALO) return {640, 200, 16};
            if (mode == bgi::VGAMED) return {640, 350, 16};
            if (mode == bgi::VGAHI) return {640, 480, 16};
            break;
        default: break;
    }
    return {0, 0, 0};
}

// Mode changes and resets alter this one object in place, so a reference from framebuffer() stays
// valid, while a pointer into its pixels may not.
Framebuffer frame{};
int emulatedAdapter = bgi::VGA;
// Registration outlives closegraph; only resetGraphics clears these two flags.
bool cgaRegistered = false;
bool egaVgaRegistered = false;

// The mode must have passed modeInfo first, because the CGA branch uses it directly as an index
// into four palettes. On CGAC1, for example, colour 2 takes CGA_PALETTES[1][1], LIGHTMAGENTA, and
// so shows as 0xFF55FF.
void setPalette(int driver, int mode) {
    frame.palette = bgi::EGA_PALETTE;
    if (driver == bgi::CGA) {
        frame.palette.fill(0);
        if (mode == bgi::CGAHI) {
            frame.palette[1] = bgi::EGA_PALETTE[bgi::WHITE];
        } else {
            for (int i = 0; i < 3; ++i) frame.palette[i + 1] = bgi::EGA_PALETTE[CGA_PALETTES[mode][i]];
        }
    }
}

// Clears every pixel to 0 and marks the whole new screen as changed. It has to run before
// resetDrawingState, which takes the viewport's size from the frame.
void resizeFrame(int width, int height) {
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    addDirty(frame, 0, 0, width - 1, height - 1);
}

// Puts the drawing state back to its defaults, except for the five fields that describe the mode
// and the last result. Colours start at the highest number of the mode and the viewport covers the
// screen, so maxColour and the frame's size must already be set.
void resetDrawingState() {
    GraphicsState& g = graphicsState;
    const GraphicsState fresh{};
    const int maxColour = g.maxColour;
    const int driver = g.driver;
    const int mode = g.mode;
    const bool initialised = g.initialised;
    const int result = g.result;
    g = fresh;
    g.maxColour = maxColour;
    g.driver = driver;
    g.mode = mode;
    g.initialised = initialised;
    g.result = result;
    g.colour = maxColour;
    g.fillColour = maxColour;
    g.viewport = {0, 0, frame.width - 1, frame.height - 1, true};
}

// Colour numbers wrap to the mode's range instead of being refused: 14 in a four-colour mode
// becomes 14 & 3 = 2.
int maskColour(int colour) { return colour & graphicsState.maxColour; }

// Bits of the line style, most significant bit first.
unsigned stylePattern() {
    // A set bit draws a pixel and a clear one skips it: 0xCCCC is two on and two off, 0xF8F8 five
    // on and three off. An unknown style draws solid.
    switch (graphicsState.lineStyle) {
        case bgi::SOLID_LINE: return 0xFFFF;
        case bgi::DOTTED_LINE: return 0xCCCC;
        case bgi::CENTER_LINE: return 0xFC78;
        case bgi::DASHED_LINE: return 0xF8F8;
        case bgi::USERBIT_LINE: return graphicsState.linePattern & 0xFFFF;
        default: return 0xFFFF;
    }
}

// Lines longer than this lie far outside anything the 16-bit library could draw: they are cut
// to the screen's neighbourhood first, so that the walk stays short, at the price of a pixel's
// exactness on such lines.
constexpr long long LONGEST_EXACT_LINE = 65535;

// Cuts the segment to the rectangle grown by a margin (Liang-Barsky); false when it misses it.
bool cutLong(const ClipRect& clip, long long& x1, long long& y1, long long& x2, long long& y2) {
    // The margin puts a cut end outside the rectangle, so rounding it to a whole pixel does not
    // shorten the part that shows.
    constexpr double MARGIN = 4;
    const double x0 = static_cast<double>(x1);
    const double y0 = static_cast<double>(y1);
    const double dx = static_cast<double>(x2 - x1);
    const double dy = static_cast<double>(y2 - y1);
    double t0 = 0;
    double t1 = 1;
    // One entry each for the left, right, top and bottom border: the point at parameter t is on
    // the inner side while t * p <= q.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - (clip.left - MARGIN), (clip.right + MARGIN) - x0, y0 - (clip.top - MARGIN),
                         (clip.bottom + MARGIN) - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this border, so there is no crossing to divide for; it is
        // either wholly outside or not limited by this border.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        // A negative p means the segment enters here and raises t0, a positive one that it leaves
        // and lowers t1. With a clip of 0..639 and x from -100000 to 100000, the left border gives
        // t = 99996 / 200000, which cuts the start to x = -4.
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // Both ends are worked out from the saved start x0, y0, so overwriting the parameters one
    // after another does no harm.
    x2 = std::llround(x0 + t1 * dx);
    y2 = std::llround(y0 + t1 * dy);
    x1 = std::llround(x0 + t0 * dx);
    y1 = std::llround(y0 + t0 * dy);
    return true;
}

// Walks the line by Bresenham's method in screen coordinates and returns how many pixels plot
// reported as drawn. Lines whose bounding box misses the clip rectangle are dropped before the
// walk.
uint64_t thinLine(const ClipRect& clip, long long x1, long long y1, long long x2, long long y2, int colour,
                  bool xorMode, unsigned pattern) {
    if (std::max(x1, x2) < clip.left || std::min(x1, x2) > clip.right || std::max(y1, y2) < clip.top ||
        std::min(y1, y2) > clip.bottom)
        return 0;
    if (std::max(std::llabs(x2 - x1), std::llabs(y2 - y1)) > LONGEST_EXACT_LINE && !cutLong(clip, x1, y1, x2, y2))
        return 0;
    const long long dx = std::llabs(x2 - x1);
    // dy is kept negative so that one error term serves all directions. From (0,0) to (4,2), dx =
    // 4, dy = -2 and err starts at 2; the walk visits (0,0), (1,1), (2,1), (3,2), (4,2).
    const long long dy = -std::llabs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    long long err = dx + dy;
    long long x = x1;
    long long y = y1;
    uint64_t count = 0;
    bool entered = false;
    // The step counts positions outside the clip rectangle too, so the line style does not shift
    // when part of the line is hidden.
    for (unsigned step = 0;; ++step) {
        const bool inside = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
        // The walk moves one way in x and in y: once it has left the clip rectangle it never comes back.
        if (entered && !inside) break;
        entered = entered || inside;
        // Step 0 tests bit 15 and step 15 bit 0; step 16 starts the pattern again.
        if (inside && ((pattern >> (15 - (step & 15))) & 1) &&
            plot(clip, static_cast<int>(x), static_cast<int>(y), colour, xorMode))
            ++count;
        // The end is tested after drawing, so both end points belong to the line and a line of
        // zero length still gives one pixel.
        if (x == x2 && y == y2) break;
        // Both tests below must use the error from before this step, hence the copy; when both
        // hold, the step is diagonal.
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return count;
}

// Takes viewport coordinates and applies the current colour, style and write mode. The wide type
// lets the origin be added to any int without overflow, and the cost charged follows the pixels
// really drawn.
void drawLine(long long x1, long long y1, long long x2, long long y2) {
    const Viewport& v = graphicsState.viewport;
    const uint64_t pixels = rasterLine(x1 + v.left, y1 + v.top, x2 + v.left, y2 + v.top,
                                       maskColour(graphicsState.colour), graphicsState.writeMode == bgi::XOR_PUT, true);
    charge(COSTS.line, pixels);
}

}  // namespace

Framebuffer& drawingFramebuffer() { return frame; }
const Framebuffer& framebuffer() { return frame; }

void setEmulatedAdapter(int driver) { emulatedAdapter = driver; }

// The screen is the outer limit in any case; the viewport narrows it only when its clip flag is
// set. The viewport's origin applies to drawing either way.
ClipRect clipRect() {
    const Viewport& v = graphicsState.viewport;
    ClipRect r{0, 0, frame.width - 1, frame.height - 1};
    if (v.clip) {
        r.left = std::max(r.left, v.left);
        r.top = std::max(r.top, v.top);
        r.right = std::min(r.right, v.right);
        r.bottom = std::min(r.bottom, v.bottom);
    }
    return r;
}

// Expects screen coordinates and a colour already masked. Without styled, both the line style and
// the thickness are ignored and a solid thin line is drawn.
uint64_t rasterLine(long long x1, long long y1, long long x2, long long y2, int colour, bool xorMode, bool styled) {
    const ClipRect clip = clipRect();
    const unsigned pattern = styled ? stylePattern() : 0xFFFF;
    uint64_t count = thinLine(clip, x1, y1, x2, y2, colour, xorMode, pattern);
    if (styled && graphicsState.lineThickness == bgi::THICK_WIDTH) {
        // Thick lines are three parallel thin lines, across the main direction.
        const bool steep = std::llabs(y2 - y1) > std::llabs(x2 - x1);
        // A flat line gets its copies one row above and below, a steep one a column to either
        // side. An exact diagonal counts as flat.
        for (int d : {-1, 1}) {
            const long long ox = steep ? d : 0;
            const long long oy = steep ? 0 : d;
            count += thinLine(clip, x1 + ox, y1 + oy, x2 + ox, y2 + oy, colour, xorMode, pattern);
        }
    }
    return count;
}

// Fills in screen coordinates, corners included and in either order, and returns the number of
// pixels written. The write mode plays no part. The clip must lie within the screen, since rows
// are written straight into the pixel buffer without another check.
uint64_t fillRect(const ClipRect& clip, int left, int top, int right, int bottom, int colour) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max(left, clip.left);
    top = std::max(top, clip.top);
    right = std::min(right, clip.right);
    bottom = std::min(bottom, clip.bottom);
    // After clipping, crossed edges mean that the rectangle lies wholly outside, so nothing is
    // written or marked as changed.
    if (left > right || top > bottom) return 0;
    for (int y = top; y <= bottom; ++y) {
        auto row = frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * frame.width;
        std::fill(row + left, row + right + 1, static_cast<uint8_t>(colour));
    }
    addDirty(frame, left, top, right, bottom);
    return static_cast<uint64_t>(right - left + 1) * (bottom - top + 1);
}

// Returns the module to its starting state, including the driver registrations. The viewport is
// set last because it is derived from the fresh frame's size.
void resetGraphics() {
    frame = Framebuffer{};
    frame.palette = bgi::EGA_PALETTE;
    emulatedAdapter = bgi::VGA;
    cgaRegistered = false;
    egaVgaRegistered = false;
    graphicsState = GraphicsState{};
    graphicsState.viewport = {0, 0, frame.width - 1, frame.height - 1, true};
}

}  // namespace platform

namespace bgi {

using platform::graphicsState;

// EGA and VGA share one driver, which reports itself as EGA. Success leaves an earlier graphresult
// code in place; only a failure overwrites it.
int registerbgidriver(const BgiDriver& driver) {
    if (&driver == &CGA_driver) {
        platform::cgaRegistered = true;
        return CGA;
    }
    if (&driver == &EGAVGA_driver) {
        platform::egaVgaRegistered = true;
        return EGA;
    }
    graphicsState.result = grInvalidDriver;
    return grInvalidDriver;
}

// The stroked font is linked in and always available; registering it only reports success.
int registerbgifont(const BgiFont& font) { return &font == &small_font ? SMALL_FONT : -11; }

// Either pointer may be null. Without a display, d holds the negative code, which matches no case,
// so the mode stays 0.
void detectgraph(int* driver, int* mode) {
    int d = platform::backend().hasDisplay() ? platform::emulatedAdapter : grNotDetected;
    int m = 0;
    switch (d) {
        case VGA: m = VGAHI; break;
        case EGA: m = EGAHI; break;
        case CGA: m = CGAHI; break;
        default: break;
    }
    if (driver) *driver = d;
    if (mode) *mode = m;
    graphicsState.result = d < 0 ? grNotDetected : grOk;
}

// Checks everything before touching the mode: on failure only the result code and *driver change,
// and the current mode stays in use. A null driver counts as DETECT, in which case the caller's
// mode is replaced by the detected one.
void initgraph(int* driver, int* mode, const char* /*path*/) {
    int d = driver ? *driver : DETECT;
    int m = mode ? *mode : 0;
    if (d == DETECT) {
        detectgraph(&d, &m);
        if (d < 0) {
            if (driver) *driver = d;
            return;
        }
    }
    const platform::ModeInfo info = platform::modeInfo(d, m);
    if (info.colours == 0) {
        graphicsState.result = grInvalidDriver;
        if (driver) *driver = grInvalidDriver;
        return;
    }
    const bool registered = d == CGA ? platform::cgaRegistered : platform::egaVgaRegistered;
    if (!registered) {
        // Nothing is loaded from disk: an unregistered driver is a missing file.
        graphicsState.result = grFileNotFound;
        if (driver) *driver = grFileNotFound;
        return;
    }
    if (driver) *driver = d;
    if (mode) *mode = m;
    graphicsState.driver = d;
    graphicsState.mode = m;
    graphicsState.maxColour = info.colours - 1;
    graphicsState.initialised = true;
    graphicsState.result = grOk;
    // The order matters: the frame gets its size first, then resetDrawingState derives the
    // viewport from it, and only then does the backend receive the finished frame.
    platform::resizeFrame(info.width, info.height);
    platform::setPalette(d, m);
    platform::resetDrawingState();
    platform::backend().openDisplay(platform::frame, info.height != 480 || info.width != 640);
    platform::presentIfDirty();
}

// The frame and the other state are kept, so getmaxx and getpixel go on answering for the last
// mode. A second call does nothing.
void closegraph() {
    if (!graphicsState.initialised) return;
    platform::presentIfDirty();
    graphicsState.initialised = false;
    platform::backend().closeDisplay();
}

// Reading the code clears it, so a caller that needs it twice must keep the returned value.
int graphresult() {
    const int r = graphicsState.result;
    graphicsState.result = grOk;
    return r;
}

int getmaxx() { return platform::frame.width - 1; }
int getmaxy() { return platform::frame.height - 1; }
int getmaxcolor() { return graphicsState.maxColour; }

// Clears the whole screen whatever the viewport is, and leaves the viewport as it was.
void cleardevice() {
    const platform::ClipRect all{0, 0, platform::frame.width - 1, platform::frame.height - 1};
    const uint64_t pixels = platform::fillRect(all, all.left, all.top, all.right, all.bottom, 0);
    platform::backend().screenCleared();
    platform::charge(platform::COSTS.fill, pixels);
}

void setviewport(int left, int top, int right, int bottom, int clip) {
    // A viewport reaching past the screen is cut to the screen, so that clearing it never
    // spreads to the whole screen; only an empty one is refused.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, platform::frame.width - 1);
    bottom = std::min(bottom, platform::frame.height - 1);
    // On a 640-pixel-wide screen, 600..700 is cut to 600..639, while 700..800 becomes 700..639 and
    // is refused.
    if (left > right || top > bottom) {
        graphicsState.result = -11;  // grError: the viewport stays as it was
        return;
    }
    graphicsState.viewport = {left, top, right, bottom, clip != 0};
}

// Clears the viewport's full area even when its clip flag is off; setviewport has already kept it
// within the screen.
void clearviewport() {
    const platform::Viewport& v = graphicsState.viewport;
    const platform::ClipRect all{0, 0, platform::frame.width - 1, platform::frame.height - 1};
    const uint64_t pixels = platform::fillRect(all, v.left, v.top, v.right, v.bottom, 0);
    platform::charge(platform::COSTS.fill, pixels);
}

void setcolor(int colour) { graphicsState.colour = platform::maskColour(colour); }
int getcolor() { return graphicsState.colour; }

void setfillstyle(int pattern, int colour) {
    graphicsState.fillPattern = pattern;
    graphicsState.fillColour = platform::maskColour(colour);
}

void setlinestyle(int lineStyle, unsigned pattern, int thickness) {
    graphicsState.lineStyle = lineStyle;
    graphicsState.linePattern = pattern;
    graphicsState.lineThickness = thickness == THICK_WIDTH ? THICK_WIDTH : NORM_WIDTH;
}

// Affects lines and rectangles only: bar and putpixel overwrite whatever the mode is. Any value
// but XOR_PUT selects COPY_PUT.
void setwritemode(int mode) { graphicsState.writeMode = mode == XOR_PUT ? XOR_PUT : COPY_PUT; }

void line(int x1, int y1, int x2, int y2) { platform::drawLine(x1, y1, x2, y2); }

void rectangle(int leftEdge, int topEdge, int rightEdge, int bottomEdge) {
    long long left = leftEdge;
    long long top = topEdge;
    long long right = rightEdge;
    long long bottom = bottomEdge;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // Each pixel of the outline once, so that XOR mode draws the corners like the edges.
    platform::drawLine(left, top, right, top);
    // With a single row, the bottom edge would be the top edge again, and in XOR mode would erase
    // it.
    if (bottom == top) return;
    platform::drawLine(left, bottom, right, bottom);
    // With two rows there is nothing between the edges: for top 5 and bottom 6 the sides would run
    // from 6 back to 5, over the corners already drawn.
    if (bottom - top < 2) return;
    platform::drawLine(left, top + 1, left, bottom - 1);
    if (right != left) platform::drawLine(right, top + 1, right, bottom - 1);
}

void bar(int left, int top, int right, int bottom) {
    const platform::Viewport& v = graphicsState.viewport;
    // EMPTY_FILL fills with the background; the other patterns are drawn solid.
    const int colour = graphicsState.fillPattern == EMPTY_FILL ? 0 : graphicsState.fillColour;
    // Corners far off the screen are brought near it before the viewport's origin is added.
    const auto near = [](int at) { return std::clamp(at, -0x10000, 0x10000); };
    // The backend is told the bar's corners in screen coordinates before any clipping or sorting.
    platform::backend().barDrawn(near(left) + v.left, near(top) + v.top, near(right) + v.left, near(bottom) + v.top);
    const uint64_t pixels = platform::fillRect(platform::clipRect(), near(left) + v.left, near(top) + v.top,
                                               near(right) + v.left, near(bottom) + v.top, colour);
    platform::charge(platform::COSTS.fill, pixels);
}

// The position is checked in a wide type before it is narrowed to int, as a large x plus the
// origin may not fit. The cost is charged even when the pixel falls off the screen.
void putpixel(int x, int y, int colour) {
    const platform::Viewport& v = graphicsState.viewport;
    const long long sx = static_cast<long long>(x) + v.left;
    const long long sy = static_cast<long long>(y) + v.top;
    if (sx >= 0 && sy >= 0 && sx < platform::frame.width && sy < platform::frame.height)
        platform::plot(platform::clipRect(), static_cast<int>(sx), static_cast<int>(sy), platform::maskColour(colour),
                       false);
    platform::charge(platform::COSTS.pixel, 1);
}

// The position is relative to the viewport, but its clip flag does not limit reading. Off the
// screen the answer is 0, the same as a background pixel.
unsigned getpixel(int x, int y) {
    const platform::Viewport& v = graphicsState.viewport;
    const long long sx = static_cast<long long>(x) + v.left;
    const long long sy = static_cast<long long>(y) + v.top;
    platform::charge(platform::COSTS.readPixel, 0);
    if (sx < 0 || sy < 0 || sx >= platform::frame.width || sy >= platform::frame.height) return 0;
    return platform::frame.pixels[static_cast<std::size_t>(sy) * platform::frame.width + static_cast<std::size_t>(sx)];
}

}  // namespace bgi
