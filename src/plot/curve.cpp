// Point markers and polylines.
#include "plot/curve.h"

#include <algorithm>

#include "platform/graphics.h"
#include "plot/mapping.h"

namespace plot {

// Shared by successive plotPoint calls, so two polylines drawn alternately would join each other's
// points. A call in marker-only mode leaves it untouched.
ScreenPoint lastPoint{};

void resetLastPoint() { lastPoint = ScreenPoint{}; }

void plotPoint(const ui::Panel& area, float xMin, float xMax, float x, float yMin, float yMax, float y, int16_t colour,
               int16_t n, int16_t& polylineMode) {
    const int px = toScreenX(area, xMin, xMax, x);
    const int py = toScreenY(area, yMin, yMax, y);
    const int left = area.x;
    const int right = area.x + area.width;
    const int areaTop = area.y;
    const int areaBottom = area.y + area.height;

    // Only the columns inside the area are visited: a huge marker costs no more than the area.
    const int half = n - 1;
    // With n = 3, half is 2, so a point at column 100 covers columns 98 to 102. With n = 0 the
    // loop draws nothing, yet the polyline step below still runs.
    const int firstColumn = std::max(px - half, left);
    const int lastColumn = std::min(px + half, right);
    for (int c = firstColumn; c <= lastColumn; ++c) {
        int top = std::max(areaTop, py - half);
        int bottom = std::min(areaBottom, py + half);
        // The marker lies wholly above or below the area. For rows 50..150, py = 160 and half = 2,
        // top is 158 and bottom 150, so top becomes 150 and one edge pixel per column remains.
        if (bottom < top) {
            if (top == areaTop)
                bottom = top;
            else
                top = bottom;
        }
        bgi::setcolor(colour);
        bgi::line(c, top, c, bottom);
    }

    if (polylineMode == POLYLINE_JOIN) {
        bgi::setcolor(colour);
        bgi::line(lastPoint.x, lastPoint.y, px, py);
        lastPoint = {static_cast<int16_t>(px), static_cast<int16_t>(py)};
    } else if (polylineMode == POLYLINE_START) {
        polylineMode = POLYLINE_JOIN;
        lastPoint = {static_cast<int16_t>(px), static_cast<int16_t>(py)};
    }
}

}  // namespace plot
