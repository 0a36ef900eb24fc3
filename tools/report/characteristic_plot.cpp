// Drawing a characteristic: the program's look (light grey frame, dark grey area, white grid,
// black labels), its automatic tick steps, square markers and the fitted curve of every chain.
#include "characteristic_plot.h"

#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drawing.h"
#include "plot/scaling.h"

namespace report {

namespace {

constexpr auto X_TITLE = "Частота (герц)";
constexpr auto AMPLITUDE_TITLE = "Относительная амплитуда";
constexpr auto PHASE_TITLE = "Разность фаз (град.)";
constexpr auto AMPLITUDE_HEADING = "Ампл.-частот. характер.";
constexpr auto PHASE_HEADING = "Фазо-частот. характер.";

constexpr double MARGIN_LEFT = 74.0;
constexpr double MARGIN_RIGHT = 46.0;
constexpr double MARGIN_TOP = 34.0;
constexpr double MARGIN_BOTTOM = 52.0;
constexpr double LABEL_SIZE = 11.0;
constexpr double TITLE_SIZE = 12.0;
constexpr double HEADING_SIZE = 14.0;
constexpr double MARKER_HALF = 3.0;  // a 7 by 7 square, as the program's graphs have it
constexpr int CURVE_SAMPLES = 600;
constexpr double MAX_PHASE_STEP = 45.0;
constexpr double AMPLITUDE_HEADROOM = 1.05;

struct Axis {
    double min = 0.0, max = 1.0, step = 1.0;
    char format[8] = "%.0f";
};

// The program's automatic step: 0.2, 0.5, 1 or 2 times a power of ten for the range, widened
// along 1-2-5 until the labels fit.
double tickStep(double min, double max, double room, double labelRoom) {
    const plot::Decimal d = plot::splitDecimal(static_cast<float>(max - min));
    float step = plot::niceStep(d.mantissa, d.exponent);
    for (int i = 0; i < 64 && std::floor((max - min) / step) * labelRoom > room; ++i) step = plot::enlargeStep(step);
    return step;
}

void valueRange(const std::vector<Chain>& chains, Characteristic view, double xMin, double xMax, double& lo,
                double& hi) {
    lo = INFINITY;
    hi = -INFINITY;
    for (const Chain& c : chains) {
        for (const Measurement& m : c.points) {
            const double v = view == Characteristic::AMPLITUDE ? m.amplitudeRatio : m.phaseDeg;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (c.fit.verdict != Verdict::OK) continue;
        for (int i = 0; i <= CURVE_SAMPLES; ++i) {
            const double f = xMin + (xMax - xMin) * i / CURVE_SAMPLES;
            const double v = view == Characteristic::AMPLITUDE ? fittedRatio(c.fit, f) : fittedPhaseDeg(c.fit, f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
}

double ticksFrom(double min, double step) { return std::ceil(min / step - 1e-6) * step; }

void drawMarker(cairo_t* cr, double cx, double cy) {
    cairo_rectangle(cr, cx - MARKER_HALF, cy - MARKER_HALF, 2 * MARKER_HALF + 1, 2 * MARKER_HALF + 1);
    cairo_fill(cr);
}

double toX(const PlotLayout& l, double v) { return l.x + l.width * (v - l.xMin) / (l.xMax - l.xMin); }
double toY(const PlotLayout& l, double v) { return l.y + l.height - l.height * (v - l.yMin) / (l.yMax - l.yMin); }

}  // namespace

PlotLayout plotLayout(const std::vector<Chain>& chains, Characteristic view, double width, double height) {
    PlotLayout l;
    l.x = MARGIN_LEFT;
    l.y = MARGIN_TOP;
    l.width = std::floor(width - MARGIN_LEFT - MARGIN_RIGHT);
    l.height = std::floor(height - MARGIN_TOP - MARGIN_BOTTOM);
    double fLo = INFINITY, fHi = -INFINITY;
    for (const Chain& c : chains)
        for (const Measurement& m : c.points) {
            fLo = std::min(fLo, m.frequencyHz);
            fHi = std::max(fHi, m.frequencyHz);
        }
    if (!(fHi >= fLo)) fLo = fHi = 1.0;
    // As the program's graphs: 2 % beyond the frequencies on either side.
    l.xMin = fLo * 0.98;
    l.xMax = fHi * 1.02;
    if (!(l.xMax > l.xMin)) l.xMax = l.xMin + 1.0;
    double lo = 0.0, hi = 1.0;
    valueRange(chains, view, l.xMin, l.xMax, lo, hi);
    if (view == Characteristic::AMPLITUDE) {
        // The amplitude axis starts at zero.
        l.yMin = std::min(lo, 0.0);
        l.yMax = hi * AMPLITUDE_HEADROOM;
    } else {
        // Whole multiples of 90 degrees around the phases.
        l.yMax = (std::trunc((hi + 180.0) / 90.0) - 1.0) * 90.0;
        l.yMin = (std::trunc((lo + 180.0) / 90.0) - 2.0) * 90.0;
    }
    if (!(l.yMax > l.yMin)) l.yMax = l.yMin + 1.0;
    return l;
}

double markerX(const PlotLayout& layout, double frequencyHz) { return std::round(toX(layout, frequencyHz)); }
double markerY(const PlotLayout& layout, double value) { return std::round(toY(layout, value)); }

void drawCharacteristic(cairo_t* cr, const std::vector<Chain>& chains, Characteristic view, double width,
                        double height) {
    const PlotLayout l = plotLayout(chains, view, width, height);
    cairo_save(cr);
    setColour(cr, LIGHTGRAY_RGB);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    setColour(cr, DARKGRAY_RGB);
    cairo_rectangle(cr, l.x, l.y, l.width, l.height);
    cairo_fill(cr);

    setColour(cr, BLACK_RGB);
    drawText(cr, width / 2, MARGIN_TOP / 2, view == Characteristic::AMPLITUDE ? AMPLITUDE_HEADING : PHASE_HEADING,
             HEADING_SIZE, Align::CENTRE, true, true);

    // Grid and labels.
    Axis x{l.xMin, l.xMax, tickStep(l.xMin, l.xMax, l.width, textWidth(cr, "0000.0", LABEL_SIZE) * 1.6)};
    Axis y{l.yMin, l.yMax, tickStep(l.yMin, l.yMax, l.height, LABEL_SIZE * 2.2)};
    if (view == Characteristic::PHASE) y.step = std::min(y.step, MAX_PHASE_STEP);
    plot::chooseDecimals(static_cast<float>(x.step), x.format);
    plot::chooseDecimals(static_cast<float>(y.step), y.format);
    cairo_set_line_width(cr, 1.0);
    char label[32];
    for (double v = ticksFrom(x.min, x.step); v <= x.max; v += x.step) {
        const double px = std::round(toX(l, v)) + 0.5;
        setColour(cr, WHITE_RGB);
        cairo_move_to(cr, px, l.y);
        cairo_line_to(cr, px, l.y + l.height + 3);
        cairo_stroke(cr);
        setColour(cr, BLACK_RGB);
        std::snprintf(label, sizeof label, x.format, v);
        drawText(cr, px, l.y + l.height + 6 + LABEL_SIZE, label, LABEL_SIZE, Align::CENTRE);
    }
    for (double v = ticksFrom(y.min, y.step); v <= y.max + y.step * 1e-6; v += y.step) {
        const double py = std::round(toY(l, v)) + 0.5;
        setColour(cr, WHITE_RGB);
        cairo_move_to(cr, l.x - 3, py);
        cairo_line_to(cr, l.x + l.width, py);
        cairo_stroke(cr);
        setColour(cr, BLACK_RGB);
        std::snprintf(label, sizeof label, y.format, std::fabs(v) < y.step * 1e-6 ? 0.0 : v);
        drawText(cr, l.x - 6, py, label, LABEL_SIZE, Align::RIGHT, true);
    }
    drawText(cr, l.x + l.width / 2, height - 10, X_TITLE, TITLE_SIZE, Align::CENTRE);
    cairo_save(cr);
    cairo_translate(cr, 16, l.y + l.height / 2);
    cairo_rotate(cr, -M_PI / 2);
    drawText(cr, 0, 0, view == Characteristic::AMPLITUDE ? AMPLITUDE_TITLE : PHASE_TITLE, TITLE_SIZE, Align::CENTRE,
             true);
    cairo_restore(cr);

    // Curves inside the area: the fit where there is one, otherwise the points joined in order.
    cairo_save(cr);
    cairo_rectangle(cr, l.x, l.y, l.width, l.height);
    cairo_clip(cr);
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const Chain& c = chains[k];
        setColour(cr, chainColour(k));
        if (c.fit.verdict == Verdict::OK) {
            cairo_set_line_width(cr, 2.0);
            for (int i = 0; i <= CURVE_SAMPLES; ++i) {
                const double f = l.xMin + (l.xMax - l.xMin) * i / CURVE_SAMPLES;
                const double v =
                    view == Characteristic::AMPLITUDE ? fittedRatio(c.fit, f) : fittedPhaseDeg(c.fit, f);
                cairo_line_to(cr, toX(l, f), toY(l, v));
            }
        } else {
            cairo_set_line_width(cr, 1.0);
            for (const Measurement& m : c.points)
                cairo_line_to(cr, toX(l, m.frequencyHz),
                              toY(l, view == Characteristic::AMPLITUDE ? m.amplitudeRatio : m.phaseDeg));
        }
        cairo_stroke(cr);
    }
    // The markers on top of every curve.
    for (std::size_t k = 0; k < chains.size(); ++k) {
        setColour(cr, chainColour(k));
        for (const Measurement& m : chains[k].points)
            drawMarker(cr, markerX(l, m.frequencyHz),
                       markerY(l, view == Characteristic::AMPLITUDE ? m.amplitudeRatio : m.phaseDeg));
    }
    cairo_restore(cr);

    // The chain numbers at the right edge, in their colours on the area's grey.
    const double lineHeight = LABEL_SIZE * 1.5;
    for (std::size_t k = 0; k < chains.size() && (k + 1) * lineHeight <= l.height; ++k) {
        const double cy = l.y + (k + 0.5) * lineHeight;
        const double cx = l.x + l.width + MARGIN_RIGHT / 2;
        setColour(cr, DARKGRAY_RGB);
        cairo_rectangle(cr, cx - 17, cy - lineHeight / 2 + 1, 34, lineHeight - 2);
        cairo_fill(cr);
        setColour(cr, chainColour(k));
        std::snprintf(label, sizeof label, "%d", chains[k].number);
        drawText(cr, cx, cy, label, LABEL_SIZE, Align::CENTRE, true, true);
    }
    cairo_restore(cr);
}

bool writePlotPng(const char* path, const std::vector<Chain>& chains, Characteristic view) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, PLOT_WIDTH, PLOT_HEIGHT);
    cairo_t* cr = cairo_create(surface);
    drawCharacteristic(cr, chains, view, PLOT_WIDTH, PLOT_HEIGHT);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    const bool written = drawn && cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

bool writePlotSvg(const char* path, const std::vector<Chain>& chains, Characteristic view) {
    cairo_surface_t* surface = cairo_svg_surface_create(path, PLOT_WIDTH, PLOT_HEIGHT);
    cairo_t* cr = cairo_create(surface);
    drawCharacteristic(cr, chains, view, PLOT_WIDTH, PLOT_HEIGHT);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

}  // namespace report
