// The amplitude- and phase-frequency characteristics of all chains in one picture each: the
// measured points, the fitted curves, the program's axis titles and curve colours.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "chains.h"

namespace report {

enum class Characteristic : uint8_t { AMPLITUDE, PHASE };

// Size of the separate plot files: pixels of the PNG, points of the SVG.
constexpr int PLOT_WIDTH = 800;
constexpr int PLOT_HEIGHT = 500;

// Where the plotting area lies in a picture of the given size, and the values at its edges.
struct PlotLayout {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    double xMin = 0.0, xMax = 1.0, yMin = 0.0, yMax = 1.0;
};
PlotLayout plotLayout(const std::vector<Chain>& chains, Characteristic view, double width, double height);
// The centre of the marker of a value in the layout (whole units, so that markers sit on pixels).
double markerX(const PlotLayout& layout, double frequencyHz);
double markerY(const PlotLayout& layout, double value);

// Draws the characteristic into the rectangle 0, 0, width, height of the context.
void drawCharacteristic(cairo_t* cr, const std::vector<Chain>& chains, Characteristic view, double width,
                        double height);

// The plot files; false when Cairo could not write them.
bool writePlotPng(const char* path, const std::vector<Chain>& chains, Characteristic view);
bool writePlotSvg(const char* path, const std::vector<Chain>& chains, Characteristic view);

}  // namespace report
