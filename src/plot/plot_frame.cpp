// Drawing of plot frames: grid, tick labels and titles.
#include "plot/plot_frame.h"

#include <cmath>
#include <cstdio>

#include "platform/graphics.h"
#include "plot/extended.h"
#include "plot/mapping.h"
#include "plot/scaling.h"
#include "ui/screen.h"

namespace plot {

char xLabelFormat[5] = "%.0f";
char yLabelFormat[5] = "%.0f";

void resetLabelFormats() {
    std::snprintf(xLabelFormat, sizeof xLabelFormat, "%%.0f");
    std::snprintf(yLabelFormat, sizeof yLabelFormat, "%%.0f");
}

namespace {

// A real axis needs a handful of alignment steps and a few dozen ticks; these bounds only stop
// absurd input (tiny steps, huge ranges) from running for ever. Any axis whose values are
// within 32767 steps of 0 stays below both.
constexpr int MAX_ALIGN_STEPS = 65536;
constexpr int MAX_TICKS = 65536;

bool finite(float a, float b, float c, float d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Moves first by whole steps to the smallest grid value above min (or min itself when the grid
// reaches it from below); false when that takes more steps than any real axis does.
bool alignFirst(float min, float& first, float step) {
    int steps = 0;
    if (first > min) {
        // The difference is compared unrounded; only the stored first is single precision.
        while (Extended(first) - step > min) {
            first = first - step;
            if (++steps > MAX_ALIGN_STEPS) return false;
        }
    } else {
        while (first < min) {
            first = first + step;
            if (++steps > MAX_ALIGN_STEPS) return false;
        }
    }
    return true;
}

// The next grid value, in single precision; false when a step too small for v leaves it where
// it is, which would repeat the same tick for ever.
bool advance(float& v, float step) {
    const float next = v + step;
    if (!(next > v)) return false;
    v = next;
    return true;
}

void drawXTick(const ui::Panel& area, float min, float max, float t, int16_t gridColour, int16_t labelColour,
               const char* format) {
    const int px = toScreenX(area, min, max, t);
    bgi::setcolor(gridColour);
    bgi::line(px, area.y, px, area.y + area.height + 2);
    bgi::setcolor(labelColour);
    char label[64];
    std::snprintf(label, sizeof label, format, double(t));
    bgi::settextjustify(bgi::CENTER_TEXT, bgi::CENTER_TEXT);
    bgi::outtextxy(px, area.y + area.height + bgi::textheight("H"), label);
}

}  // namespace

void drawXTicks(const ui::Panel& area, float min, float max, float first, float step, int16_t gridColour,
                int16_t labelColour, const char* format) {
    if (!(step > 0.0f) || !finite(min, max, first, step)) return;
    if (!alignFirst(min, first, step)) return;
    bool minTickDue = first != min;
    float v = first;
    for (int ticks = 0; v <= max && ticks < MAX_TICKS; ++ticks) {
        if (minTickDue) {
            drawXTick(area, min, max, min, gridColour, labelColour, format);
            minTickDue = false;
        }
        drawXTick(area, min, max, v, gridColour, labelColour, format);
        if (!advance(v, step)) break;
    }
}

void drawYTicks(const ui::Panel& area, float min, float max, float first, float step, int16_t gridColour,
                int16_t labelColour, const char* format) {
    if (!(step > 0.0f) || !finite(min, max, first, step)) return;
    if (!alignFirst(min, first, step)) return;
    bgi::settextjustify(bgi::RIGHT_TEXT, bgi::CENTER_TEXT);
    float v = first;
    for (int ticks = 0; v <= max && ticks < MAX_TICKS; ++ticks) {
        const int py = toScreenY(area, min, max, v);
        bgi::setcolor(gridColour);
        bgi::line(area.x - 2, py, area.x + area.width, py);
        bgi::setcolor(labelColour);
        char label[64];
        std::snprintf(label, sizeof label, format, double(v));
        bgi::outtextxy(area.x - 2, py, label);
        if (!advance(v, step)) break;
    }
}

void drawPlotFrame(PlotFrame f) {
    const ui::Panel& outer = f.outer;
    const ui::Panel& area = f.area;
    ui::drawPanel(outer);
    ui::drawPanel(area);

    chooseDecimals(f.xStep, xLabelFormat);
    drawXTicks(area, f.xMin, f.xMax, f.xFirst, f.xStep, f.gridColour, area.textColour, xLabelFormat);
    bgi::outtextxy(outer.x + outer.width / 2, outer.y + outer.height - ui::screen.charHeight / 2, f.xTitle);

    chooseDecimals(f.yStep, yLabelFormat);
    drawYTicks(area, f.yMin, f.yMax, f.yFirst, f.yStep, f.gridColour, area.textColour, yLabelFormat);

    bgi::settextjustify(bgi::CENTER_TEXT, bgi::CENTER_TEXT);
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::VERT_DIR, 1);
    bgi::outtextxy(outer.x + ui::screen.charWidth, outer.y + area.height / 2, f.yTitle);

    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 1);
    bgi::outtextxy(outer.x + outer.width / 2, outer.y + ui::screen.charHeight / 2, f.title);
}

}  // namespace plot
