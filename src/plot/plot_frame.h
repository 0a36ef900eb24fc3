// Plot frames: the outer and plotting-area Panels, the grid with its tick labels, and the titles.
#pragma once

#include <cstdint>

#include "ui/panel.h"

namespace plot {

struct PlotFrame {
    ui::Panel outer;  // the whole plot; titles and tick labels lie on it
    ui::Panel area;   // the plotting area; its textColour colours all labels and titles
    float xMin = 0.0f;
    float xMax = 0.0f;
    float xFirst = 0.0f;  // a value on the vertical grid
    float xStep = 0.0f;   // grid spacing, positive
    const char* xTitle = "";
    float yMin = 0.0f;
    float yMax = 0.0f;
    float yFirst = 0.0f;
    float yStep = 0.0f;
    const char* yTitle = "";
    int16_t gridColour = 0;
    const char* title = "";
};

// Label formats "%.Nf"; every drawPlotFrame rewrites their precision digit.
extern char xLabelFormat[5];
extern char yLabelFormat[5];
// Both formats back to "%.0f", for tests.
void resetLabelFormats();

// Vertical grid lines with labels below the area at first + k·step within min..max, plus a tick
// at min itself when the grid does not pass through it. A step that is not positive, values
// that are not finite, or a grid that cannot be reached from first draw nothing; a step too
// small to move a value on ends the grid at that value.
void drawXTicks(const ui::Panel& area, float min, float max, float first, float step, int16_t gridColour,
                int16_t labelColour, const char* format);
// Horizontal grid lines with labels right-aligned left of the area; no tick at min.
void drawYTicks(const ui::Panel& area, float min, float max, float first, float step, int16_t gridColour,
                int16_t labelColour, const char* format);

// Panels, both grids with labels, the axis titles and the title; leaves DEFAULT_FONT size 1,
// horizontal, centred.
void drawPlotFrame(PlotFrame frame);

}  // namespace plot
