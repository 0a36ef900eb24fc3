// Arbitrary reals through the scaling and drawing of one plot frame with a few curve points:
// nothing may crash, hang or trip a sanitizer, whatever the values.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../plot/plot_screen.h"
#include "backends/headless/harness.h"
#include "platform/graphics.h"
#include "plot/curve.h"
#include "plot/mapping.h"
#include "plot/plot_frame.h"
#include "plot/plot_range.h"
#include "plot/scaling.h"
#include "ui/screen.h"

namespace {

// Reads the input as a stream of values; past its end every value is 0.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    template <typename T>
    T next() {
        T v{};
        if (pos + sizeof(T) <= size) std::memcpy(&v, data + pos, sizeof(T));
        pos += sizeof(T);
        return v;
    }
    bool more() const { return pos < size; }
};

void startScreen() {
    headless::install();
    bgi::registerbgidriver(bgi::EGAVGA_driver);
    int driver = bgi::DETECT;
    int mode = 0;
    bgi::initgraph(&driver, &mode, "");
    plot_test::setUpPlotScreen();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    startScreen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    headless::clearLogs();
    bgi::cleardevice();

    // The measurement layout, with the outer width and height cut by the input (labels then
    // fit less and the steps widen).
    const uint8_t shrink = in.next<uint8_t>();
    const ui::Panel outer = plot_test::outerPanel((shrink & 0x0F) * 36, (shrink >> 4) * 20);
    const ui::Panel area = plot_test::areaPanel(outer);

    // The range of the plot, scaled automatically as every screen does.
    plot::PlotRange& r = plot::plotRange;
    r.xmin = in.next<float>();
    r.xmax = in.next<float>();
    r.ymin = in.next<float>();
    r.ymax = in.next<float>();
    plot::PlotFrame f;
    f.outer = outer;
    f.area = area;
    int16_t count = 0;
    plot::autoScaleX(outer, r.xmin, r.xmax, f.xFirst, f.xStep, count);
    plot::autoScaleY(outer, r.ymin, r.ymax, f.yFirst, f.yStep, count);
    f.xMin = r.xmin;
    f.xMax = r.xmax;
    f.yMin = r.ymin;
    f.yMax = r.ymax;
    f.xTitle = "x";
    f.yTitle = "y";
    f.title = "title";
    f.gridColour = bgi::WHITE;

    // A frame whose first ticks and steps come from the input as they are (the graphs set a
    // first tick of their own), or the automatic one.
    const uint8_t flags = in.next<uint8_t>();
    if (flags & 1) {
        f.xFirst = in.next<float>();
        f.xStep = in.next<float>();
        f.yFirst = in.next<float>();
        f.yStep = in.next<float>();
    }
    plot::drawPlotFrame(f);

    // Curve points in the frame: markers, and a polyline when asked.
    int16_t polyline = (flags & 2) ? plot::POLYLINE_START : plot::POLYLINE_OFF;
    for (int i = 0; i < 16 && in.more(); ++i) {
        const float x = in.next<float>();
        const float y = in.next<float>();
        const int16_t n = static_cast<int16_t>(in.next<int8_t>());
        plot::plotPoint(area, f.xMin, f.xMax, x, f.yMin, f.yMax, y, bgi::YELLOW, n, polyline);
        (void)plot::fromScreenX(area, f.xMin, f.xMax, plot::truncToInt16(x));
        (void)plot::fromScreenY(area, f.yMin, f.yMax, plot::truncToInt16(y));
    }
    return 0;
}
