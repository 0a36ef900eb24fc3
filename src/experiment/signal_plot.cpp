// The signal plot.
#include "experiment/signal_plot.h"

#include <array>
#include <cstdio>

#include "experiment/signals.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "plot/curve.h"
#include "plot/mapping.h"
#include "plot/plot_frame.h"
#include "plot/plot_range.h"
#include "plot/scaling.h"
#include "ui/screen.h"

namespace experiment {

namespace {

// Draws the two signals in two stages that share plot::plotRange: the axes are scaled first and
// store their range there, then the samples are placed and sounded against it. The axes therefore
// have to be drawn before the samples.
constexpr int16_t MARKER_SIZE = 2;

constexpr auto X_TITLE = "Вpемя (миллисекунд)"_cp866;
constexpr auto TITLE_FORMAT = "Экспеpимент номеp %d"_cp866;
constexpr auto LEGEND_INPUT = "Сигнал на входе"_cp866;
constexpr auto LEGEND_OUTPUT = "Сигнал на выходе"_cp866;

}  // namespace

// A share of 0.5 gives 0.5 * 1000 + 100 = 600 Hz. Shares outside 0..1 are not limited here.
int16_t shareTone(double share) { return plot::truncToInt16(share * 1000.0 + 100.0); }

void drawSignalAxes(const SignalPlot& view) {
    const ui::ScreenMetrics& m = ui::screen;
    // The scales widen an empty range; the plot goes on with the widened one.
    plot::PlotRange range = plot::plotRange;
    plot::PlotFrame f;
    int16_t count = 0;
    plot::autoScaleX(view.frame, range.xmin, range.xmax, f.xFirst, f.xStep, count);
    plot::autoScaleY(view.frame, range.ymin, range.ymax, f.yFirst, f.yStep, count);
    // plotSignalSamples reads the global range, not this copy; without the write-back its points
    // would not match the axes.
    plot::setPlotRange(range);
    if (view.yTicksFromZero) f.yFirst = 0.0f;
    std::array<char, 48> title{};
    std::snprintf(title.data(), title.size(), TITLE_FORMAT.c_str(), view.experimentNumber);
    f.outer = view.frame;
    f.area = view.area;
    f.xMin = range.xmin;
    f.xMax = range.xmax;
    f.xTitle = X_TITLE;
    f.yMin = range.ymin;
    f.yMax = range.ymax;
    f.yTitle = view.yTitle;
    f.gridColour = ui::colourOf(bgi::WHITE);
    // Points into the local buffer, so the frame must be drawn before this function returns.
    f.title = title.data();
    plot::drawPlotFrame(f);

    const int legendX = view.frame.x + view.frame.width * 3 / 4;
    bgi::setcolor(ui::colourOf(bgi::LIGHTGREEN));
    bgi::outtextxy(legendX, view.frame.y + 3 * m.charHeight, LEGEND_INPUT);
    bgi::setcolor(ui::colourOf(bgi::YELLOW));
    bgi::outtextxy(legendX, view.frame.y + 4 * m.charHeight, LEGEND_OUTPUT);
}

void plotSignalSamples(const SignalPlot& view, int16_t sampleCount) {
    const SignalSet& s = signalSet;
    const plot::PlotRange& range = plot::plotRange;
    const int16_t inputColour = ui::colourOf(bgi::LIGHTGREEN);
    const int16_t outputColour = ui::colourOf(bgi::YELLOW);
    int16_t mode = plot::POLYLINE_OFF;
    // The second bound keeps the index inside the sample arrays when sampleCount exceeds 512; zero
    // or less plots nothing.
    for (int i = 0; i < sampleCount && i < SAMPLE_COUNT; ++i) {
        bios::nosound();
        // An input of 0 V in a range of -2 to 2 V gives 0.5. Equal limits would make the divisor
        // zero, hence the widened range.
        const double share =
            (static_cast<double>(s.input[i]) - range.ymin) / (static_cast<double>(range.ymax) - range.ymin);
        bios::sound(static_cast<unsigned>(shareTone(share)));
        plot::plotPoint(view.area, range.xmin, range.xmax, s.time[i], range.ymin, range.ymax, s.input[i], inputColour,
                        MARKER_SIZE, mode);
        // With a shift of one SampleStep, pair 1 has its input at 0.0413 ms and its output at
        // 0.06195 ms.
        plot::plotPoint(view.area, range.xmin, range.xmax, s.time[i] + view.outputTimeShift, range.ymin, range.ymax,
                        s.output[i], outputColour, MARKER_SIZE, mode);
    }
    bios::nosound();
}

}  // namespace experiment
