// Curves: square point markers clipped to the plotting area, optionally joined into a polyline.
#pragma once

#include <cstdint>

#include "ui/panel.h"

namespace plot {

// A caller's PolylineMode: 0 markers only; −1 start a polyline at the next point (plotPoint then
// sets 1); 1 join each point to the previous one. Other values behave as 0.
constexpr int16_t POLYLINE_OFF = 0;
constexpr int16_t POLYLINE_START = -1;
constexpr int16_t POLYLINE_JOIN = 1;

struct ScreenPoint {
    int16_t x = 0;
    int16_t y = 0;
};

// The end of the polyline being drawn; written by plotPoint (one polyline at a time).
extern ScreenPoint lastPoint;
void resetLastPoint();

// Draws a (2n − 1)-pixel square marker for (x, y) in the area (columns outside it skipped, rows
// above or below pinned to its edge), then joins it to lastPoint as polylineMode says.
void plotPoint(const ui::Panel& area, float xMin, float xMax, float x, float yMin, float yMax, float y, int16_t colour,
               int16_t n, int16_t& polylineMode);

}  // namespace plot
