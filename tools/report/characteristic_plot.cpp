// Drawing a characteristic: the program's look (light grey frame, dark grey area, white grid,
// black labels), its automatic tick steps, and on top what a report needs: every point, the
// fitted curves with their σ, f0 with its σ, a key and a legend of every chain. Every margin is
// made from the measured extent of the texts it holds, so that a longer translation moves the
// area rather than running into it.
#include "characteristic_plot.h"

#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "drawing.h"
#include "fit_table.h"
#include "platform/lang.h"
#include "plot/scaling.h"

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
constexpr auto KEY_SUSPECT = lang::mark("подозрительная точка");

constexpr double PAD = 6.0;
constexpr double LABEL_SIZE = 11.0;
constexpr double TITLE_SIZE = 12.0;
constexpr double HEADING_SIZE = 13.0;
constexpr double KEY_SIZE = 9.5;
constexpr double LEGEND_SIZE = 9.5;
constexpr double MIN_TEXT_SIZE = 6.0;
constexpr double LEGEND_ROW = 14.0;
constexpr double MARKER_SIZE = 8.0;
constexpr double TEXT_GAP = 4.0;   // between a label and what it labels
constexpr double ITEM_GAP = 12.0;  // between the items of the key or of the f0 list
constexpr double KEY_SYMBOL = 22.0;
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
// Up to this many fitted chains, f0 ± σ of each is listed under the plot.
constexpr std::size_t MAX_F0_LABELS = 3;

double ticksFrom(double min, double step) { return std::ceil(min / step - 1e-6) * step; }

double toX(const PlotLayout& l, double v) { return l.x + l.width * (v - l.xMin) / (l.xMax - l.xMin); }
double toY(const PlotLayout& l, double v) { return l.y + l.height - l.height * (v - l.yMin) / (l.yMax - l.yMin); }

bool hasCurve(const Chain& c) { return hasValues(c.fit.verdict); }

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

// The value range of all chains' points and fitted curves with their bands.
void valueRange(const std::vector<Chain>& chains, Characteristic view, double& lo, double& hi) {
    lo = INFINITY;
    hi = -INFINITY;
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
}

void setAlphaColour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

double heightOf(cairo_t* cr, double size) {
    const LineHeight h = lineHeight(cr, size);
    return h.ascent + h.descent;
}

// A size at which the text fits the room, not below MIN_TEXT_SIZE.
double fittingSize(cairo_t* cr, const char* text, double size, double room, bool bold = false) {
    const double width = textWidth(cr, text, size, bold);
    return width <= room || width <= 0.0 ? size : std::max(MIN_TEXT_SIZE, size * room / width);
}

bool anySuspect(const std::vector<Chain>& chains) {
    return std::any_of(chains.begin(), chains.end(),
                       [](const Chain& c) { return c.fit.verdict == Verdict::SUSPECT_POINT; });
}

// The items of the key, each a symbol and its text, from left to right.
std::vector<const char*> keyTexts(bool suspect) {
    std::vector<const char*> texts = {KEY_MEASURED, KEY_FIT, KEY_F0};
    if (suspect) texts.push_back(KEY_SUSPECT);
    return texts;
}

double keyItemWidth(cairo_t* cr, const char* text) { return KEY_SYMBOL + TEXT_GAP + textWidth(cr, text, KEY_SIZE); }

double rowWidth(cairo_t* cr, const std::vector<const char*>& row) {
    double width = 0.0;
    for (const char* text : row) width += keyItemWidth(cr, text) + ITEM_GAP;
    return row.empty() ? 0.0 : width - ITEM_GAP;
}

// The key's items in rows no wider than room (one row when they fit).
std::vector<std::vector<const char*>> keyRows(cairo_t* cr, bool suspect, double room) {
    std::vector<std::vector<const char*>> rows(1);
    for (const char* text : keyTexts(suspect)) {
        std::vector<const char*> longer = rows.back();
        longer.push_back(text);
        if (!rows.back().empty() && rowWidth(cr, longer) > room)
            rows.push_back({text});
        else
            rows.back() = longer;
    }
    return rows;
}

// The texts of the f0 list under the plot, one per fitted chain, while there are few.
std::vector<std::pair<std::size_t, std::string>> f0Items(const std::vector<Chain>& chains) {
    std::vector<std::pair<std::size_t, std::string>> items;
    const auto fitted = static_cast<std::size_t>(std::count_if(chains.begin(), chains.end(), hasCurve));
    if (fitted > MAX_F0_LABELS) return items;
    for (std::size_t k = 0; k < chains.size(); ++k) {
        if (!hasCurve(chains[k])) continue;
        char number[16];
        std::snprintf(number, sizeof number, "%d: ", chains[k].number);
        items.emplace_back(k, number + ("f₀ = " + withSigma(chains[k].fit.f0Hz, chains[k].fit.f0SigmaHz)) +
                                  shownText(lang::tr(" Гц")));
    }
    return items;
}

double f0ItemWidth(cairo_t* cr, const std::string& text) {
    return MARKER_SIZE + TEXT_GAP + shownWidth(cr, text.c_str(), LEGEND_SIZE);
}

// How many lines the f0 list takes in the width.
int f0ListLines(cairo_t* cr, const std::vector<Chain>& chains, double width) {
    int lines = 0;
    double x = width;
    for (const auto& [k, text] : f0Items(chains)) {
        const double w = f0ItemWidth(cr, text);
        if (lines == 0 || x + ITEM_GAP + w > width) {
            ++lines;
            x = w;
        } else {
            x += ITEM_GAP + w;
        }
    }
    return lines;
}

// The tick step of the program's automatic scale for the range, widened along 1-2-5 until
// the labels, as wide as measured, fit the room with a gap each.
double tickStep(cairo_t* cr, double min, double max, double room, bool horizontal, char* format) {
    const plot::Decimal d = plot::splitDecimal(static_cast<float>(max - min));
    float step = plot::niceStep(d.mantissa, d.exponent);
    for (int i = 0; i < 64; ++i) {
        plot::chooseDecimals(step, format);
        char label[48];
        double widest = 0.0;
        for (double v : {min, max, ticksFrom(min, step)}) {
            std::snprintf(label, sizeof label, format, v);
            widest = std::max(widest, textWidth(cr, label, LABEL_SIZE));
        }
        const double needed = horizontal ? widest + 2.0 * TEXT_GAP : heightOf(cr, LABEL_SIZE) * 1.6;
        if (std::floor((max - min) / step) * needed <= room) break;
        step = plot::enlargeStep(step);
    }
    plot::chooseDecimals(step, format);
    return step;
}

// The widest label of the y axis at the layout's step.
double widestYLabel(cairo_t* cr, const PlotLayout& l) {
    double widest = 0.0;
    char label[48];
    for (double v = ticksFrom(l.yMin, l.yStep); v <= l.yMax + l.yStep * 1e-6; v += l.yStep) {
        std::snprintf(label, sizeof label, l.yFormat, std::fabs(v) < l.yStep * 1e-6 ? 0.0 : v);
        widest = std::max(widest, textWidth(cr, label, LABEL_SIZE));
    }
    return widest;
}

// The value ranges of the axes.
void axisRanges(PlotLayout& l, const std::vector<Chain>& chains, Characteristic view) {
    double fLo = 0.0, fHi = 0.0;
    frequencyRange(chains, fLo, fHi);
    const double span = std::max(fHi - fLo, fHi * 0.02);
    l.xMin = fLo - span * AXIS_MARGIN;
    l.xMax = fHi + span * AXIS_MARGIN;
    if (!(l.xMax > l.xMin)) l.xMax = l.xMin + 1.0;
    double lo = 0.0, hi = 0.0;
    valueRange(chains, view, lo, hi);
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
}

// The rows above the area: the heading, and the key beside it or on a row of its own.
void topRows(cairo_t* cr, PlotLayout& l, bool suspect, double width) {
    const LineHeight heading = lineHeight(cr, HEADING_SIZE), key = lineHeight(cr, KEY_SIZE);
    const char* headingText = l.amplitude ? AMPLITUDE_HEADING : PHASE_HEADING;
    l.headingSize = fittingSize(cr, headingText, HEADING_SIZE, width - 2.0 * PAD, true);
    l.headingBaseline = PAD + heading.ascent;
    const double besideHeading = width - 2.0 * PAD - textWidth(cr, headingText, l.headingSize, true) - 2.0 * ITEM_GAP;
    l.keyRows = keyRows(cr, suspect, width - 2.0 * PAD);
    l.keyOnOwnRow = l.keyRows.size() > 1 || rowWidth(cr, l.keyRows[0]) > besideHeading;
    const double keyRow = key.ascent + key.descent + TEXT_GAP;
    l.keyMiddle = l.keyOnOwnRow ? l.headingBaseline + heading.descent + TEXT_GAP + keyRow / 2.0
                                : l.headingBaseline - heading.ascent / 2.0 + heading.descent / 2.0;
    const double bottom = l.keyOnOwnRow ? l.keyMiddle + keyRow * (static_cast<double>(l.keyRows.size()) - 0.5)
                                        : l.headingBaseline + heading.descent;
    l.y = std::ceil(bottom + PAD);
}

// The rows below the area: the x labels, the x title, the f0 list; the area's height.
void bottomRows(cairo_t* cr, PlotLayout& l, const std::vector<Chain>& chains, double width, double height) {
    const double listHeight = f0ListLines(cr, chains, width - 2.0 * PAD) * LEGEND_SIZE * 1.4;
    const double below = TEXT_GAP + heightOf(cr, LABEL_SIZE) + TEXT_GAP + heightOf(cr, TITLE_SIZE) + listHeight + PAD;
    l.height = std::floor(height - l.y - below);
    l.f0ListTop = height - PAD - listHeight;
}

// The columns at the left (y title and labels) and at the right (legend); the area's width.
void sideColumns(cairo_t* cr, PlotLayout& l, const std::vector<Chain>& chains, double width) {
    l.yStep = tickStep(cr, l.yMin, l.yMax, l.height, false, l.yFormat);
    if (!l.amplitude) l.yStep = std::max(std::min(l.yStep, MAX_PHASE_STEP), 1.0);
    plot::chooseDecimals(static_cast<float>(l.yStep), l.yFormat);
    l.yTitleSize = fittingSize(cr, l.amplitude ? AMPLITUDE_TITLE : PHASE_TITLE, TITLE_SIZE, l.height);
    l.x = std::ceil(PAD + heightOf(cr, l.yTitleSize) + TEXT_GAP + widestYLabel(cr, l) + TEXT_GAP);
    l.legendRows = std::max(1, static_cast<int>(l.height / LEGEND_ROW));
    const int count = static_cast<int>(chains.size());
    l.legendColumns = std::max(1, (count + l.legendRows - 1) / l.legendRows);
    double widestNumber = 0.0;
    for (const Chain& c : chains) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", c.number);
        widestNumber = std::max(widestNumber, textWidth(cr, number, LEGEND_SIZE));
    }
    l.legendColumnWidth = MARKER_SIZE + TEXT_GAP + widestNumber + ITEM_GAP;
    l.width = std::floor(width - l.x - PAD - TEXT_GAP - l.legendColumns * l.legendColumnWidth);
    l.xTitleSize = fittingSize(cr, X_TITLE, TITLE_SIZE, l.width);
    l.xStep = tickStep(cr, l.xMin, l.xMax, l.width, true, l.xFormat);
}

void drawKeySymbol(cairo_t* cr, const char* text, double x, double y) {
    setColour(cr, programColour(bgi::BLACK));
    if (text == KEY_MEASURED) {
        drawMarker(cr, x + KEY_SYMBOL / 2.0, y, Shape::SQUARE, MARKER_SIZE, programColour(bgi::WHITE));
    } else if (text == KEY_FIT) {
        setAlphaColour(cr, programColour(bgi::BLACK), 0.25);
        cairo_rectangle(cr, x, y - 3.5, KEY_SYMBOL, 7.0);
        cairo_fill(cr);
        setColour(cr, programColour(bgi::BLACK));
        cairo_set_line_width(cr, 2.0);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + KEY_SYMBOL, y);
        cairo_stroke(cr);
    } else if (text == KEY_F0) {
        const double dashes[] = {3.0, 2.0};
        cairo_set_line_width(cr, 1.0);
        cairo_set_dash(cr, dashes, 2, 0.0);
        cairo_move_to(cr, x + KEY_SYMBOL / 2.0, y - 6.0);
        cairo_line_to(cr, x + KEY_SYMBOL / 2.0, y + 6.0);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0.0);
        cairo_move_to(cr, x + 4.0, y - 3.0);
        cairo_line_to(cr, x + KEY_SYMBOL - 4.0, y - 3.0);
        cairo_stroke(cr);
    } else {
        drawMarker(cr, x + KEY_SYMBOL / 2.0, y, Shape::CIRCLE, MARKER_SIZE, programColour(bgi::WHITE));
        setColour(cr, programColour(bgi::LIGHTRED));
        cairo_set_line_width(cr, 1.5);
        cairo_arc(cr, x + KEY_SYMBOL / 2.0, y, MARKER_SIZE * 0.9, 0.0, 2.0 * M_PI);
        cairo_stroke(cr);
    }
}

// The key, its rows at the right end.
void drawKey(cairo_t* cr, const PlotLayout& l, double width) {
    const LineHeight key = lineHeight(cr, KEY_SIZE);
    double y = l.keyMiddle;
    for (const std::vector<const char*>& row : l.keyRows) {
        double x = std::max(width - PAD - rowWidth(cr, row), PAD);
        for (const char* text : row) {
            drawKeySymbol(cr, text, x, y);
            x += KEY_SYMBOL + TEXT_GAP;
            setColour(cr, programColour(bgi::BLACK));
            drawText(cr, x, y, text, KEY_SIZE, Align::LEFT, true);
            x += textWidth(cr, text, KEY_SIZE) + ITEM_GAP;
        }
        y += key.ascent + key.descent + TEXT_GAP;
    }
}

void drawGrid(cairo_t* cr, const PlotLayout& l) {
    cairo_set_line_width(cr, 1.0);
    char label[48];
    const double labelTop = l.y + l.height + TEXT_GAP;
    for (double v = ticksFrom(l.xMin, l.xStep); v <= l.xMax; v += l.xStep) {
        const double px = std::round(toX(l, v)) + 0.5;
        setColour(cr, programColour(bgi::WHITE));
        cairo_move_to(cr, px, l.y);
        cairo_line_to(cr, px, l.y + l.height + 3);
        cairo_stroke(cr);
        setColour(cr, programColour(bgi::BLACK));
        std::snprintf(label, sizeof label, l.xFormat, v);
        drawText(cr, px, labelTop + lineHeight(cr, LABEL_SIZE).ascent, label, LABEL_SIZE, Align::CENTRE);
    }
    for (double v = ticksFrom(l.yMin, l.yStep); v <= l.yMax + l.yStep * 1e-6; v += l.yStep) {
        const double py = std::round(toY(l, v)) + 0.5;
        setColour(cr, programColour(bgi::WHITE));
        cairo_move_to(cr, l.x - 3, py);
        cairo_line_to(cr, l.x + l.width, py);
        cairo_stroke(cr);
        setColour(cr, programColour(bgi::BLACK));
        std::snprintf(label, sizeof label, l.yFormat, std::fabs(v) < l.yStep * 1e-6 ? 0.0 : v);
        drawText(cr, l.x - TEXT_GAP, py, label, LABEL_SIZE, Align::RIGHT, true);
    }
}

void drawTitles(cairo_t* cr, const PlotLayout& l, Characteristic view) {
    setColour(cr, programColour(bgi::BLACK));
    drawText(cr, PAD, l.headingBaseline, view == Characteristic::AMPLITUDE ? AMPLITUDE_HEADING : PHASE_HEADING,
             l.headingSize, Align::LEFT, false, true);
    const double labelsBottom = l.y + l.height + TEXT_GAP + heightOf(cr, LABEL_SIZE);
    drawText(cr, l.x + l.width / 2, labelsBottom + TEXT_GAP + lineHeight(cr, l.xTitleSize).ascent, X_TITLE,
             l.xTitleSize, Align::CENTRE);
    cairo_save(cr);
    cairo_translate(cr, PAD + heightOf(cr, l.yTitleSize) / 2.0, l.y + l.height / 2);
    cairo_rotate(cr, -M_PI / 2);
    drawText(cr, 0, 0, view == Characteristic::AMPLITUDE ? AMPLITUDE_TITLE : PHASE_TITLE, l.yTitleSize, Align::CENTRE,
             true);
    cairo_restore(cr);
}

// f0 of every fitted chain: a dashed line, a band of ±σ (at least a pixel) and a bar with caps
// near the top, the bars of neighbouring chains staggered.
void drawF0Lines(cairo_t* cr, const PlotLayout& l, const std::vector<Chain>& chains) {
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
    }
}

// The fitted curves over each chain's measured range with their ±1σ band.
void drawCurves(cairo_t* cr, const PlotLayout& l, const std::vector<Chain>& chains, Characteristic view) {
    std::vector<double> values(CURVE_SAMPLES + 1), lows(CURVE_SAMPLES + 1), highs(CURVE_SAMPLES + 1);
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const Chain& c = chains[k];
        if (!hasCurve(c)) continue;
        double from = 0.0, to = 0.0;
        curveRange(c, from, to);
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
        cairo_stroke(cr);
    }
}

// The markers on top of everything, centred on the pixel of their value; a chain without a fit
// has its points only, so that nothing looks like a fit that is not one. A suspect point has a
// ring.
void drawMarkers(cairo_t* cr, const PlotLayout& l, const std::vector<Chain>& chains, Characteristic view) {
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const Chain& c = chains[k];
        const std::vector<double> values = plottedValues(c, view);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double x = markerX(l, c.points[i].frequencyHz) + 0.5, y = markerY(l, values[i]) + 0.5;
            drawMarker(cr, x, y, chainShape(k), MARKER_SIZE, chainColour(k));
            if (c.fit.verdict != Verdict::SUSPECT_POINT || c.points[i].frequencyHz != c.fit.suspect.frequencyHz)
                continue;
            setColour(cr, programColour(bgi::LIGHTRED));
            cairo_set_line_width(cr, 1.5);
            cairo_new_path(cr);
            cairo_arc(cr, x, y, MARKER_SIZE * 0.9, 0.0, 2.0 * M_PI);
            cairo_stroke(cr);
        }
    }
}

// Every chain's marker and number, in columns at the right of the area.
void drawLegend(cairo_t* cr, const PlotLayout& l, const std::vector<Chain>& chains) {
    char label[16];
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const auto rows = static_cast<std::size_t>(l.legendRows);
        const double cx = l.x + l.width + TEXT_GAP + static_cast<double>(k / rows) * l.legendColumnWidth;
        const double cy = l.y + (static_cast<double>(k % rows) + 0.5) * LEGEND_ROW;
        drawMarker(cr, cx + MARKER_SIZE / 2.0, cy, chainShape(k), MARKER_SIZE, chainColour(k));
        setColour(cr, programColour(bgi::BLACK));
        std::snprintf(label, sizeof label, "%d", chains[k].number);
        drawText(cr, cx + MARKER_SIZE + TEXT_GAP, cy, label, LEGEND_SIZE, Align::LEFT, true);
    }
}

// f0 ± σ of each fitted chain under the plot, while there are few.
void drawF0List(cairo_t* cr, const PlotLayout& l, const std::vector<Chain>& chains, double width) {
    const double room = width - 2.0 * PAD, row = LEGEND_SIZE * 1.4;
    double x = PAD, y = l.f0ListTop + row / 2.0;
    for (const auto& [k, text] : f0Items(chains)) {
        const double w = f0ItemWidth(cr, text);
        if (x > PAD && x + w > PAD + room) {
            x = PAD;
            y += row;
        }
        drawMarker(cr, x + MARKER_SIZE / 2.0, y, chainShape(k), MARKER_SIZE, chainColour(k));
        setColour(cr, programColour(bgi::BLACK));
        drawShown(cr, x + MARKER_SIZE + TEXT_GAP, y, text.c_str(), LEGEND_SIZE, Align::LEFT, true);
        x += w + ITEM_GAP;
    }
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
    l.amplitude = view == Characteristic::AMPLITUDE;
    axisRanges(l, chains, view);
    cairo_t* cr = measuringContext();
    topRows(cr, l, anySuspect(chains), width);
    bottomRows(cr, l, chains, width, height);
    sideColumns(cr, l, chains, width);
    cairo_destroy(cr);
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
    drawTitles(cr, l, view);
    drawKey(cr, l, width);
    drawGrid(cr, l);
    cairo_save(cr);
    cairo_rectangle(cr, l.x, l.y, l.width, l.height);
    cairo_clip(cr);
    drawF0Lines(cr, l, chains);
    drawCurves(cr, l, chains, view);
    drawMarkers(cr, l, chains, view);
    cairo_restore(cr);
    drawLegend(cr, l, chains);
    drawF0List(cr, l, chains, width);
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
