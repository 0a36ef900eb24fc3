// Pixel rules of the rasteriser: lines, rectangles, bars, pixels, viewports, XOR mode.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "platform/pacing.h"
#include "platform/private/backend.h"
#include "support/headless_test.h"

namespace {

// Draws through the BGI calls and compares the resulting framebuffer with exact pixels, counts and
// areas. The fixture opens the default graphics mode, 640 by 480 with 16 colours, and a test then
// draws and reads the screen back with headless::pixel or a copy of the whole buffer. Those reads
// use screen coordinates, while the drawing calls count from the current viewport's origin.
// Drawing state such as colour, line style and viewport lasts from one call to the next, so the
// table tests restore it between their cases.
class Raster : public tests::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        tests::startGraphics();
    }
};

// Returns a copy, so a picture taken before drawing stays as it was while the framebuffer changes.
std::vector<uint8_t> screenPixels() { return platform::framebuffer().pixels; }

int litPixels() {
    // Goes over the whole screen whatever the viewport is. The bounds matter: headless::pixel
    // gives -1 off the screen, which would count as lit.
    int n = 0;
    for (int y = 0; y <= bgi::getmaxy(); ++y)
        for (int x = 0; x <= bgi::getmaxx(); ++x) n += headless::pixel(x, y) != 0;
    return n;
}

// Screen coordinates, not viewport ones. A colour of -1 expects the point to lie outside the
// screen, as (480, 480) does on 480 rows.
struct Probe {
    int x, y, colour;
};
// The exact total in lit catches stray pixels anywhere on the screen, which the few probes would
// miss; the probes catch a shape of the right size in the wrong place or colour.
struct RasterCase {
    std::string name;
    std::function<void()> draw;
    int lit;                    // pixels not black afterwards
    std::vector<Probe> probes;  // chosen pixels and their colours
};

TEST_F(Raster, PixelRules) {
    using namespace bgi;
    // clang-format off
    const std::vector<RasterCase> cases = {
        {"horizontal line has both end points", [] { line(10, 5, 20, 5); }, 11, {{10, 5, 15}, {20, 5, 15}, {21, 5, 0}, {9, 5, 0}}},
        {"reversed line is the same", [] { line(20, 5, 10, 5); }, 11, {{10, 5, 15}, {20, 5, 15}}},
        {"vertical line", [] { line(3, 10, 3, 13); }, 4, {{3, 10, 15}, {3, 13, 15}, {3, 14, 0}}},
        {"diagonal", [] { line(0, 0, 4, 4); }, 5, {{2, 2, 15}, {4, 4, 15}, {1, 0, 0}}},
        {"shallow slope, Bresenham", [] { line(0, 0, 6, 2); }, 7, {{0, 0, 15}, {3, 1, 15}, {6, 2, 15}, {3, 0, 0}}},
        {"single point", [] { line(7, 7, 7, 7); }, 1, {{7, 7, 15}}},
        {"line clipped to the screen", [] { line(-10, 2, 5, 2); }, 6, {{0, 2, 15}, {5, 2, 15}}},
        {"line far outside", [] { line(-100, -5, 900, -5); }, 0, {}},
        {"line across the whole int range", [] { line(INT_MIN, 7, INT_MAX, 7); }, 640, {{0, 7, 15}, {639, 7, 15}}},
        {"long diagonal keeps to the diagonal",
         [] { line(-1'000'000'000, -1'000'000'000, 1'000'000'000, 1'000'000'000); },
         480,
         {{0, 0, 15}, {479, 479, 15}, {480, 480, -1}, {200, 201, 0}}},
        {"extreme corners in a viewport",
         [] {
             // Adding the origin 100 to INT_MAX does not fit an int, so clipping has to cope with
             // coordinates beyond that range. Only the vertical line crosses the viewport,
             // lighting rows 100 to 104, hence 5; the rectangle's sides, the bar and the pixel all
             // fall outside.
             setviewport(100, 100, 109, 104, 1);
             line(0, INT_MIN, 0, INT_MAX);
             rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
             bar(INT_MAX, INT_MAX, INT_MAX, INT_MAX);
             putpixel(INT_MAX, INT_MAX, RED);
         },
         5,
         {{100, 100, 15}, {100, 104, 15}}},
        {"rectangle is an outline", [] { rectangle(10, 10, 14, 13); }, 14, {{10, 10, 15}, {14, 13, 15}, {12, 11, 0}, {14, 11, 15}}},
        {"rectangle corners given backwards", [] { rectangle(14, 13, 10, 10); }, 14, {{10, 10, 15}, {14, 13, 15}}},
        {"flat rectangle is one line", [] { rectangle(0, 0, 5, 0); }, 6, {{5, 0, 15}}},
        {"bar fills corners included, no outline",
         [] {
             // The drawing colour differs from the fill colour so that an outline would show up as
             // red at the corners.
             setcolor(RED);
             setfillstyle(SOLID_FILL, BLUE);
             bar(2, 3, 5, 6);
         },
         16,
         {{2, 3, BLUE}, {5, 6, BLUE}, {6, 6, 0}, {5, 7, 0}}},
        {"bar with EMPTY_FILL clears",
         [] {
             // 100 blue pixels less the inner 8 by 8 leave 36. EMPTY_FILL paints the background
             // colour, so the YELLOW given with it must not appear.
             setfillstyle(SOLID_FILL, BLUE);
             bar(0, 0, 9, 9);
             setfillstyle(EMPTY_FILL, YELLOW);
             bar(1, 1, 8, 8);
         },
         36,
         {{0, 0, BLUE}, {1, 1, 0}}},
        {"bar clipped to the screen", [] { bar(630, 470, 700, 500); }, 100, {{639, 479, 15}}},
        {"putpixel ignores the current colour",
         [] {
             putpixel(3, 4, GREEN);
             // Off the screen, so it adds nothing to the count.
             putpixel(-1, 0, GREEN);
         },
         1,
         {{3, 4, GREEN}}},
        {"dotted line: two on, two off", [] {
             // Of x = 0 to 7, the pixels 0, 1, 4 and 5 are lit.
             setlinestyle(DOTTED_LINE, 0, NORM_WIDTH);
             line(0, 0, 7, 0);
         },
         4, {{0, 0, 15}, {1, 0, 15}, {2, 0, 0}, {4, 0, 15}}},
        {"user pattern", [] {
             // The highest bit of the 16-bit pattern belongs to the first pixel and the pattern
             // repeats, so 32 pixels light x = 0 and x = 16.
             setlinestyle(USERBIT_LINE, 0x8000, NORM_WIDTH);
             line(0, 0, 31, 0);
         },
         2, {{0, 0, 15}, {16, 0, 15}}},
        {"thick line is three wide", [] {
             // Five columns times rows 4, 5 and 6 make 15: the thickness goes to both sides and
             // does not lengthen the ends.
             setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
             line(5, 5, 9, 5);
         },
         15, {{5, 4, 15}, {9, 6, 15}}},
        {"colour is masked to the mode", [] {
             // 16 + RED is 20, and 20 & 15 is 4, which is RED again.
             setcolor(16 + RED);
             line(0, 0, 0, 0);
         },
         1, {{0, 0, RED}}},
        {"viewport moves the origin and clips",
         [] {
             setviewport(100, 100, 109, 104, 1);
             // Clipped to x = 0 to 9, this gives 10 pixels; the red pixel in row 4 is the
             // eleventh, and row 5 is already below the viewport.
             line(-5, 0, 20, 0);
             putpixel(0, 4, RED);
             putpixel(0, 5, RED);
         },
         11,
         {{100, 100, 15}, {109, 100, 15}, {110, 100, 0}, {100, 104, RED}, {100, 105, 0}}},
        {"viewport without clipping only moves the origin",
         [] {
             setviewport(100, 100, 109, 104, 0);
             line(0, 0, 19, 0);
         },
         20,
         {{119, 100, 15}}},
        {"bar in a viewport",
         [] {
             setviewport(50, 60, 59, 69, 1);
             // Only 0 to 2 in each direction lies inside the viewport, so 3 by 3 pixels remain.
             bar(-5, -5, 2, 2);
         },
         9,
         {{50, 60, 15}, {52, 62, 15}, {49, 60, 0}}},
        {"clearviewport clears only the viewport",
         [] {
             bar(0, 0, 19, 19);
             setviewport(5, 5, 9, 9, 1);
             clearviewport();
         },
         400 - 25,
         {{5, 5, 0}, {4, 4, 15}, {10, 10, 15}}},
    };
    // clang-format on
    for (const RasterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new backend and mode for each case, because the cases change colours, styles and
        // viewports without putting them back.
        headless::install();
        tests::startGraphics();
        c.draw();
        EXPECT_EQ(litPixels(), c.lit);
        for (const Probe& p : c.probes) EXPECT_EQ(headless::pixel(p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
    }
}

TEST_F(Raster, XorLineTwiceRestoresTheScreen) {
    using namespace bgi;
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, 99, 99);
    putpixel(50, 50, YELLOW);
    const std::vector<uint8_t> before = screenPixels();
    // Set after the background is drawn and saved, so only the figures below are combined by XOR.
    setwritemode(XOR_PUT);
    setcolor(WHITE);
    // Some pixels are hit more than once in a pass, such as (50, 50) where the lines cross. Two
    // equal passes still hit each pixel an even number of times, which cancels out.
    for (int pass = 0; pass < 2; ++pass) {
        line(0, 50, 199, 50);  // crosshair through coloured and black pixels
        line(50, 0, 50, 199);
        rectangle(20, 20, 80, 80);
        if (pass == 0) {
            // 1 ^ 15 is 14. Without this check, a mode that drew nothing at all would pass the
            // final comparison.
            EXPECT_EQ(headless::pixel(10, 50), BLUE ^ WHITE);
        }
    }
    EXPECT_EQ(screenPixels(), before);
}

TEST_F(Raster, CleardeviceClearsWholeScreenDespiteViewport) {
    bgi::bar(0, 0, 639, 479);
    bgi::setviewport(10, 10, 20, 20, 1);
    // Unlike clearviewport, this has to clear beyond the small viewport as well.
    bgi::cleardevice();
    EXPECT_EQ(litPixels(), 0);
}

TEST_F(Raster, GetpixelReadsThroughTheViewport) {
    bgi::putpixel(105, 107, bgi::CYAN);
    // The pixel was put down in screen coordinates, so with the origin at (100, 100) it is found
    // at (105 - 100, 107 - 100).
    bgi::setviewport(100, 100, 200, 200, 1);
    EXPECT_EQ(bgi::getpixel(5, 7), static_cast<unsigned>(bgi::CYAN));
}

TEST_F(Raster, ViewportIsCutToTheScreenAndAnEmptyOneRefused) {
    bgi::setviewport(600, 10, 700, 20, 1);
    EXPECT_EQ(bgi::graphresult(), bgi::grOk);
    bgi::clearviewport();
    // Starts at screen x = 0 once the origin 600 is added, so pixel (0, 10) shows whether the left
    // edge still clips after the right one was cut from 700 to 639.
    bgi::line(-600, 0, 100, 0);
    EXPECT_EQ(headless::pixel(0, 10), 0);
    EXPECT_EQ(headless::pixel(600, 10), 15);
    // The left edge lies right of the right one. The refused call must keep the previous viewport,
    // which is why (0, 1) below still lands on (600, 11).
    bgi::setviewport(30, 10, 20, 20, 1);
    EXPECT_LT(bgi::graphresult(), 0);
    bgi::line(0, 1, 0, 1);
    EXPECT_EQ(headless::pixel(600, 11), 15);
}

// A backend shows only the changed area: it must hold every pixel that changed since the last
// present, and no more than the drawing's box where that is plain.
TEST_F(Raster, ChangedAreaHoldsEveryChangedPixel) {
    using namespace bgi;
    // Both edges of expected are inclusive. For the line through the viewport, y is 10 + 50 * 20 /
    // 550, about 11.8, at the left edge x = 0 and about 15.4 at x = 99; rounded and moved by 100,
    // that gives rows 112 to 115.
    struct AreaCase {
        std::string name;
        std::function<void()> draw;
        platform::PixelRect expected;  // right < left: only the containment is checked
    };
    setfillstyle(SOLID_FILL, GREEN);
    bar(0, 0, 19, 9);
    // Static, because the lambdas in the table capture nothing and could not use an automatic
    // variable.
    static std::vector<uint8_t> image(imagesize(0, 0, 19, 9));
    getimage(0, 0, 19, 9, image.data());
    // clang-format off
    const std::vector<AreaCase> cases = {
        {"line through a viewport, clipped", [] { setviewport(100, 100, 199, 149, 1); line(-50, 10, 500, 30); },
         {100, 112, 199, 115}},
        {"thick line", [] { setlinestyle(SOLID_LINE, 0, THICK_WIDTH); line(10, 10, 60, 10); }, {10, 9, 60, 11}},
        {"bar and a pixel far apart", [] { bar(5, 6, 7, 8); putpixel(600, 400, RED); }, {5, 6, 600, 400}},
        {"image cut by the screen's edge", [] { putimage(630, 475, image.data(), COPY_PUT); }, {630, 475, 639, 479}},
        {"stroked text with descenders",
         [] {
             settextstyle(SMALL_FONT, HORIZ_DIR, 6);
             outtextxy(300, 200, "gypq Ду"_cp866);
         },
         {0, 0, -1, -1}},
        {"vertical bitmap text", [] { settextstyle(DEFAULT_FONT, VERT_DIR, 2); outtextxy(40, 300, "Ab"); },
         {0, 0, -1, -1}},
    };
    // clang-format on
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing changes the screen too, so its area is presented before the copy is taken;
        // otherwise dirtyRect would cover the clearing as well as the drawing under test.
        cleardevice();
        platform::presentIfDirty();
        const std::vector<uint8_t> before = screenPixels();
        c.draw();
        const platform::Framebuffer& fb = platform::framebuffer();
        ASSERT_TRUE(fb.dirty);
        const platform::PixelRect r = fb.dirtyRect;
        if (c.expected.right >= c.expected.left) {
            EXPECT_EQ(r.left, c.expected.left);
            EXPECT_EQ(r.top, c.expected.top);
            EXPECT_EQ(r.right, c.expected.right);
            EXPECT_EQ(r.bottom, c.expected.bottom);
        }
        int changed = 0;
        int outside = 0;
        for (int y = 0; y < fb.height; ++y)
            for (int x = 0; x < fb.width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * fb.width + x;
                if (fb.pixels[i] == before[i]) continue;
                ++changed;
                // The comparison gives 0 or 1, so this counts changed pixels beyond the inclusive
                // edges.
                outside += x < r.left || x > r.right || y < r.top || y > r.bottom;
            }
        // Guards the next check, which would hold trivially if nothing had been drawn.
        EXPECT_GT(changed, 0);
        EXPECT_EQ(outside, 0);
        // The backend stays the same for all cases here, so the styles and viewport a case may
        // have set are put back by hand.
        setviewport(0, 0, getmaxx(), getmaxy(), 1);
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    }
    // A present hands the area on and starts a new one.
    platform::presentIfDirty();
    EXPECT_FALSE(platform::framebuffer().dirty);
    // A single pixel must give a box of exactly that pixel; anything larger would mean the
    // presented area was carried over.
    putpixel(3, 4, WHITE);
    const platform::PixelRect r = platform::framebuffer().dirtyRect;
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
}

}  // namespace
