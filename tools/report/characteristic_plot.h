// The amplitude- and phase-frequency characteristics of all chains in one picture each: the
// measured points in each chain's colour and shape, the fitted curves with their ±1σ band over
// the measured range, f0 with its σ, a key and a legend of every chain.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "chains.h"

namespace report {

enum class Characteristic : uint8_t { AMPLITUDE, PHASE };

// Size of the separate plot files: pixels of the PNG, points of the SVG.
constexpr int PLOT_WIDTH = 800;
constexpr int PLOT_HEIGHT = 500;

// Where the plotting area lies in a picture of the given size, the values at its edges, and
// where the texts around it go, all from their measured extents.
struct PlotLayout {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    double xMin = 0.0, xMax = 1.0, yMin = 0.0, yMax = 1.0;
    double xStep = 1.0, yStep = 1.0;
    char xFormat[8] = "%.0f", yFormat[8] = "%.0f";
    bool amplitude = true;
    double headingBaseline = 0.0, headingSize = 0.0;
    bool keyOnOwnRow = false;  // rows under the heading, when it leaves no room beside it
    double keyMiddle = 0.0;    // of its first row
    std::vector<std::vector<const char*>> keyRows;
    double xTitleSize = 0.0, yTitleSize = 0.0;  // smaller than the usual size only where it would not fit
    int legendColumns = 1, legendRows = 1;
    double legendColumnWidth = 0.0;
    double f0ListTop = 0.0;
};
PlotLayout plotLayout(const std::vector<Chain>& chains, Characteristic view, double width, double height);
// The centre of the marker of a value in the layout (whole units, so that markers sit on pixels).
double markerX(const PlotLayout& layout, double frequencyHz);
double markerY(const PlotLayout& layout, double value);

// The values drawn for a chain's points: the ratios, or the phases unwrapped by whole turns to
// lie within half a turn of the fitted curve (without a fit, of the point before).
std::vector<double> plottedValues(const Chain& chain, Characteristic view);

// The frequencies over which a chain's curve is drawn: its measured range and a small margin.
void curveRange(const Chain& chain, double& fromHz, double& toHz);

// Draws the characteristic into the rectangle 0, 0, width, height of the context.
void drawCharacteristic(cairo_t* cr, const std::vector<Chain>& chains, Characteristic view, double width,
                        double height);

// The plot files into a stream; false when Cairo or the stream reported an error.
bool writePlotPng(std::FILE* stream, const std::vector<Chain>& chains, Characteristic view);
bool writePlotSvg(std::FILE* stream, const std::vector<Chain>& chains, Characteristic view);

}  // namespace report
