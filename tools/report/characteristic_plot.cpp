// Drawing a characteristic: the program's look (light grey frame, dark grey area, white grid,
// black labels), its automatic tick steps, and on top what a report needs: every point, the
// fitted curves with their σ, f0 with its σ, a key and a legend of every chain.
#include "characteristic_plot.h"

#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "drawing.h"
#include "fit_table.h"
#include "plot/scaling.h"
#include "platform/lang.h"

namespace report {

namespace {

constexpr auto X_TITLE = lang::mark("Частота (герц)");
constexpr auto AMPLITUDE_TITLE = lang::mark("Относительная амплитуда");
constexpr auto PHASE_TITLE = lang::mark("Разность фаз (град.)");
constexpr auto AMPLITUDE_HEADING = lang::mark("Ампл.-частот. характер.");
constexpr auto PHASE_HEADING = lang::mark("Фазо-частот. характер.");
constexpr auto KEY_MEASURED = lang::mark("измерено");
constexpr auto KEY_FIT = lang::mark("аппроксимация ± σ");
constexpr auto KEY_F0 = "f₀ ± σ";

constexpr double MARGIN_LEFT = 74.0;
constexpr double MARGIN_TOP = 34.0;
constexpr double MARGIN_BOTTOM = 52.0;
constexpr double LABEL_SIZE = 11.0;
constexpr double TITLE_SIZE = 12.0;
constexpr double HEADING_SIZE = 13.0;
constexpr double KEY_SIZE = 9.5;
constexpr double LEGEND_SIZE = 9.5;
constexpr double LEGEND_ROW = 14.0;
constexpr double MARKER_SIZE = 8.0;
constexpr int CURVE_SAMPLES = 400;
constexpr double MAX_PHASE_STEP = 45.0;
constexpr double AMPLITUDE_HEADROOM = 1.05;
// The curve reaches this share of the chain's frequency span beyond its outer points.
constexpr double CURVE_MARGIN = 0.05;
// The frequency axis reaches this much beyond the outer points, as the program's graphs do.
constexpr double AXIS_MARGIN = 0.02;
// Phase axis limits: whole multiples of this, at least this far outside every value.
constexpr double PHASE_LIMIT_STEP = 45.0;
constexpr double PHASE_PAD_DEG = 5.0;
constexpr double BAND_ALPHA = 0.35;
// Up to this many fitted chains, f0 ± σ is written beside its line.
constexpr std::size_t MAX_F0_LABELS = 3;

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

double ticksFrom(double min, double step) { return std::ceil(min / step - 1e-6) * step; }

double toX(const PlotLayout& l, double v) { return l.x + l.width * (v - l.xMin) / (l.xMax - l.xMin); }
double toY(const PlotLayout& l, double v) { return l.y + l.height - l.height * (v - l.yMin) / (l.yMax - l.yMin); }

bool hasCurve(const Chain& c) { return c.fit.verdict == Verdict::OK; }

// The curve value and its ±1σ at f: ratio (low, high) or phase (value ∓ σ).
void curveAt(const Chain& c, Characteristic view, double f, double& value, double& low, double& high) {
    const CurvePoint p = fittedCurve(c.fit, f);
    if (view == Characteristic::AMPLITUDE) {
        value = p.ratio;
        low = p.ratioLow;
        high = p.ratioHigh;
    } else {
        value = p.phaseDeg;
        low = p.phaseDeg - p.phaseSigmaDeg;
        high = p.phaseDeg + p.phaseSigmaDeg;
    }
}

double legendColumnWidth(cairo_t* cr) { return MARKER_SIZE + 6.0 + textWidth(cr, "999", LEGEND_SIZE) + 8.0; }

int rowsPerColumn(double areaHeight) { return std::max(1, static_cast<int>(areaHeight / LEGEND_ROW)); }

// The frequency range of all chains' points and curves.
void frequencyRange(const std::vector<Chain>& chains, double& lo, double& hi) {
    lo = INFINITY;
    hi = -INFINITY;
    for (const Chain& c : chains) {
        if (c.points.empty()) continue;
        double from = 0.0, to = 0.0;
        curveRange(c, from, to);
        lo = std::min({lo, from, c.points.front().frequencyHz});
        hi = std::max({hi, to, c.points.back().frequencyHz});
    }
    if (!(hi >= lo)) lo = hi = 1.0;
}

void setAlphaColour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// The key above the area: a marker for the measured points, a line with its band for the fit,
// a dashed line with its bar for f0; right-aligned at x.
void drawKey(cairo_t* cr, double right, double y) {
    const double gap = 10.0;
    double x = right - textWidth(cr, KEY_F0, KEY_SIZE);
    setColour(cr, programColour(bgi::BLACK));
    drawText(cr, x, y, KEY_F0, KEY_SIZE, Align::LEFT, true);
    cairo_set_line_width(cr, 1.0);
    const double dashes[] = {3.0, 2.0};
    cairo_set_dash(cr, dashes, 2, 0.0);
    cairo_move_to(cr, x - 9.0, y - 6.0);
    cairo_line_to(cr, x - 9.0, y + 6.0);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    cairo_move_to(cr, x - 14.0, y - 3.0);
    cairo_line_to(cr, x - 4.0, y - 3.0);
    cairo_stroke(cr);
    x -= 14.0 + gap + textWidth(cr, KEY_FIT, KEY_SIZE);
    drawText(cr, x, y, KEY_FIT, KEY_SIZE, Align::LEFT, true);
    setAlphaColour(cr, programColour(bgi::BLACK), 0.25);
    cairo_rectangle(cr, x - 26.0, y - 3.5, 22.0, 7.0);
    cairo_fill(cr);
    setColour(cr, programColour(bgi::BLACK));
    cairo_set_line_width(cr, 2.0);
    cairo_move_to(cr, x - 26.0, y);
    cairo_line_to(cr, x - 4.0, y);
    cairo_stroke(cr);
    x -= 26.0 + gap + textWidth(cr, KEY_MEASURED, KEY_SIZE);
    drawText(cr, x, y, KEY_MEASURED, KEY_SIZE, Align::LEFT, true);
    drawMarker(cr, x - 8.0, y, Shape::SQUARE, MARKER_SIZE, programColour(bgi::WHITE));
}

}  // namespace

void curveRange(const Chain& chain, double& fromHz, double& toHz) {
    if (chain.points.empty()) {
        fromHz = toHz = 0.0;
        return;
    }
    const double lo = chain.points.front().frequencyHz, hi = chain.points.back().frequencyHz;
    const double margin = (hi - lo) * CURVE_MARGIN;
    fromHz = std::max(lo - margin, lo * 0.5);
    toHz = hi + margin;
}

std::vector<double> plottedValues(const Chain& chain, Characteristic view) {
    std::vector<double> values;
    values.reserve(chain.points.size());
    for (const Measurement& m : chain.points) {
        if (view == Characteristic::AMPLITUDE) {
            values.push_back(m.amplitudeRatio);
            continue;
        }
        // Phases are angles: the same point a whole turn away is the same measurement.
        double reference = m.phaseDeg;
        if (hasCurve(chain))
            reference = fittedPhaseDeg(chain.fit, m.frequencyHz);
        else if (!values.empty())
            reference = values.back();
        values.push_back(reference + std::remainder(m.phaseDeg - reference, 360.0));
    }
    return values;
}

PlotLayout plotLayout(const std::vector<Chain>& chains, Characteristic view, double width, double height) {
    PlotLayout l;
    l.x = MARGIN_LEFT;
    l.y = MARGIN_TOP;
    l.height = std::floor(height - MARGIN_TOP - MARGIN_BOTTOM);
    // The legend takes as many columns at the right as the chains need.
    const int rows = rowsPerColumn(l.height);
    l.legendColumns = std::max(1, static_cast<int>((chains.size() + rows - 1) / rows));
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    const double column = legendColumnWidth(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    l.width = std::floor(width - MARGIN_LEFT - 12.0 - l.legendColumns * column);

    double fLo = 0.0, fHi = 0.0;
    frequencyRange(chains, fLo, fHi);
    const double span = std::max(fHi - fLo, fHi * 0.02);
    l.xMin = fLo - span * AXIS_MARGIN;
    l.xMax = fHi + span * AXIS_MARGIN;
    if (!(l.xMax > l.xMin)) l.xMax = l.xMin + 1.0;

    double lo = INFINITY, hi = -INFINITY;
    for (const Chain& c : chains) {
        for (double v : plottedValues(c, view)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (!hasCurve(c)) continue;
        double from = 0.0, to = 0.0;
        curveRange(c, from, to);
        for (int i = 0; i <= CURVE_SAMPLES; ++i) {
            double v = 0.0, low = 0.0, high = 0.0;
            curveAt(c, view, from + (to - from) * i / CURVE_SAMPLES, v, low, high);
            lo = std::min(lo, low);
            hi = std::max(hi, high);
        }
    }
    if (!(hi >= lo)) lo = hi = 0.0;
    if (view == Characteristic::AMPLITUDE) {
        // The amplitude axis starts at zero.
        l.yMin = std::min(lo, 0.0);
        l.yMax = hi * AMPLITUDE_HEADROOM;
    } else {
        // Outward to whole multiples of 45°, so that no point sits outside or on the edge.
        l.yMin = std::floor((lo - PHASE_PAD_DEG) / PHASE_LIMIT_STEP) * PHASE_LIMIT_STEP;
        l.yMax = std::ceil((hi + PHASE_PAD_DEG) / PHASE_LIMIT_STEP) * PHASE_LIMIT_STEP;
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
    setColour(cr, programColour(bgi::LIGHTGRAY));
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    setColour(cr, programColour(bgi::DARKGRAY));
    cairo_rectangle(cr, l.x, l.y, l.width, l.height);
    cairo_fill(cr);

    setColour(cr, programColour(bgi::BLACK));
    drawText(cr, l.x, MARGIN_TOP / 2, view == Characteristic::AMPLITUDE ? AMPLITUDE_HEADING : PHASE_HEADING,
             HEADING_SIZE, Align::LEFT, true, true);
    drawKey(cr, l.x + l.width, MARGIN_TOP / 2);

    // Grid and labels.
    Axis x{l.xMin, l.xMax, tickStep(l.xMin, l.xMax, l.width, textWidth(cr, "0000.0", LABEL_SIZE) * 1.6)};
    Axis y{l.yMin, l.yMax, tickStep(l.yMin, l.yMax, l.height, LABEL_SIZE * 2.2)};
    if (view == Characteristic::PHASE) y.step = std::max(std::min(y.step, MAX_PHASE_STEP), 1.0);
    plot::chooseDecimals(static_cast<float>(x.step), x.format);
    plot::chooseDecimals(static_cast<float>(y.step), y.format);
    cairo_set_line_width(cr, 1.0);
    char label[48];
    for (double v = ticksFrom(x.min, x.step); v <= x.max; v += x.step) {
        const double px = std::round(toX(l, v)) + 0.5;
        setColour(cr, programColour(bgi::WHITE));
        cairo_move_to(cr, px, l.y);
        cairo_line_to(cr, px, l.y + l.height + 3);
        cairo_stroke(cr);
        setColour(cr, programColour(bgi::BLACK));
        std::snprintf(label, sizeof label, x.format, v);
        drawText(cr, px, l.y + l.height + 6 + LABEL_SIZE, label, LABEL_SIZE, Align::CENTRE);
    }
    for (double v = ticksFrom(y.min, y.step); v <= y.max + y.step * 1e-6; v += y.step) {
        const double py = std::round(toY(l, v)) + 0.5;
        setColour(cr, programColour(bgi::WHITE));
        cairo_move_to(cr, l.x - 3, py);
        cairo_line_to(cr, l.x + l.width, py);
        cairo_stroke(cr);
        setColour(cr, programColour(bgi::BLACK));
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

    cairo_save(cr);
    cairo_rectangle(cr, l.x, l.y, l.width, l.height);
    cairo_clip(cr);
    // f0 of every fitted chain: a dashed line, a band of ±σ (at least a pixel) and a bar with
    // caps near the top, the bars of neighbouring chains staggered.
    const auto fitted = static_cast<std::size_t>(std::count_if(chains.begin(), chains.end(), hasCurve));
    int shown = 0;
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const Chain& c = chains[k];
        if (!hasCurve(c)) continue;
        const double px = toX(l, c.fit.f0Hz);
        const double lo = toX(l, c.fit.f0Hz - c.fit.f0SigmaHz), hi = toX(l, c.fit.f0Hz + c.fit.f0SigmaHz);
        setAlphaColour(cr, chainColour(k), BAND_ALPHA);
        cairo_rectangle(cr, std::min(lo, px - 0.5), l.y, std::max(hi - lo, 1.0), l.height);
        cairo_fill(cr);
        setColour(cr, chainColour(k));
        cairo_set_line_width(cr, 1.0);
        const double dashes[] = {4.0, 3.0};
        cairo_set_dash(cr, dashes, 2, 0.0);
        cairo_move_to(cr, px, l.y);
        cairo_line_to(cr, px, l.y + l.height);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0.0);
        const double by = l.y + 6.0 + static_cast<double>(k % 4) * 5.0;
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, lo, by);
        cairo_line_to(cr, hi, by);
        cairo_move_to(cr, lo, by - 3.0);
        cairo_line_to(cr, lo, by + 3.0);
        cairo_move_to(cr, hi, by - 3.0);
        cairo_line_to(cr, hi, by + 3.0);
        cairo_stroke(cr);
        // With few chains there is room to say it in numbers too.
        if (fitted <= MAX_F0_LABELS) {
            const std::string text = "f₀ = " + withSigma(c.fit.f0Hz, c.fit.f0SigmaHz) + lang::tr(" Гц");
            const bool left = px > l.x + l.width * 0.6;
            setColour(cr, programColour(bgi::WHITE));
            drawText(cr, left ? px - 5.0 : px + 5.0, by + LEGEND_SIZE * 0.5 + 9.0 * static_cast<double>(shown),
                     text.c_str(), LEGEND_SIZE, left ? Align::RIGHT : Align::LEFT, true);
            ++shown;
        }
    }
    // Curves over each chain's measured range with their ±1σ band; chains without a fit have
    // their points joined in order.
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const Chain& c = chains[k];
        if (hasCurve(c)) {
            double from = 0.0, to = 0.0;
            curveRange(c, from, to);
            std::vector<double> values(CURVE_SAMPLES + 1), lows(CURVE_SAMPLES + 1), highs(CURVE_SAMPLES + 1);
            for (int i = 0; i <= CURVE_SAMPLES; ++i)
                curveAt(c, view, from + (to - from) * i / CURVE_SAMPLES, values[i], lows[i], highs[i]);
            auto fx = [&](int i) { return toX(l, from + (to - from) * i / CURVE_SAMPLES); };
            cairo_new_path(cr);
            for (int i = 0; i <= CURVE_SAMPLES; ++i) cairo_line_to(cr, fx(i), toY(l, highs[i]));
            for (int i = CURVE_SAMPLES; i >= 0; --i) cairo_line_to(cr, fx(i), toY(l, lows[i]));
            cairo_close_path(cr);
            setAlphaColour(cr, chainColour(k), BAND_ALPHA);
            cairo_fill(cr);
            setColour(cr, chainColour(k));
            cairo_set_line_width(cr, 1.5);
            for (int i = 0; i <= CURVE_SAMPLES; ++i) cairo_line_to(cr, fx(i), toY(l, values[i]));
        } else {
            setColour(cr, chainColour(k));
            cairo_set_line_width(cr, 1.0);
            const std::vector<double> values = plottedValues(c, view);
            for (std::size_t i = 0; i < values.size(); ++i)
                cairo_line_to(cr, toX(l, c.points[i].frequencyHz), toY(l, values[i]));
        }
        cairo_stroke(cr);
    }
    // The markers on top of everything, centred on the pixel of their value.
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const std::vector<double> values = plottedValues(chains[k], view);
        for (std::size_t i = 0; i < values.size(); ++i)
            drawMarker(cr, markerX(l, chains[k].points[i].frequencyHz) + 0.5, markerY(l, values[i]) + 0.5,
                       chainShape(k), MARKER_SIZE, chainColour(k));
    }
    cairo_restore(cr);

    // The legend: every chain's marker and number, in columns at the right of the area.
    const int rows = rowsPerColumn(l.height);
    const double column = legendColumnWidth(cr);
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const double cx = l.x + l.width + 8.0 + static_cast<double>(k / rows) * column;
        const double cy = l.y + (static_cast<double>(k % rows) + 0.5) * LEGEND_ROW;
        drawMarker(cr, cx + MARKER_SIZE / 2.0, cy, chainShape(k), MARKER_SIZE, chainColour(k));
        setColour(cr, programColour(bgi::BLACK));
        std::snprintf(label, sizeof label, "%d", chains[k].number);
        drawText(cr, cx + MARKER_SIZE + 4.0, cy, label, LEGEND_SIZE, Align::LEFT, true);
    }
    cairo_restore(cr);
}

bool writePlotPng(std::FILE* stream, const std::vector<Chain>& chains, Characteristic view) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, PLOT_WIDTH, PLOT_HEIGHT);
    cairo_t* cr = cairo_create(surface);
    drawCharacteristic(cr, chains, view, PLOT_WIDTH, PLOT_HEIGHT);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    const bool written =
        drawn && cairo_surface_write_to_png_stream(surface, writeToStream, stream) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

bool writePlotSvg(std::FILE* stream, const std::vector<Chain>& chains, Characteristic view) {
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(writeToStream, stream, PLOT_WIDTH, PLOT_HEIGHT);
    cairo_t* cr = cairo_create(surface);
    drawCharacteristic(cr, chains, view, PLOT_WIDTH, PLOT_HEIGHT);
    return finishFileSurface(cr, surface);
}

}  // namespace report
