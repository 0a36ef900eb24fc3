// What the report's pictures share: the program's curve colours, DejaVu Sans, the end of a file.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "platform/graphics.h"

namespace report {

struct Rgb {
    double r = 0.0, g = 0.0, b = 0.0;
};

// A colour of the program (bgi::BLACK … bgi::WHITE) as its VGA palette shows it.
Rgb programColour(int colour);

// The curve colour of the k-th chain (from 0), as the program's graphs give it.
Rgb chainColour(std::size_t k);

// The marker shape of the k-th chain, so that chains stay apart in grey print and where colours
// repeat: colour and shape together repeat only after 56 chains.
enum class Shape : uint8_t { SQUARE, CIRCLE, TRIANGLE_UP, DIAMOND, TRIANGLE_DOWN, PLUS, CROSS, STAR };
constexpr std::size_t SHAPE_COUNT = 8;
Shape chainShape(std::size_t k);
// A filled marker of the shape centred on x, y, half as wide as size, with a thin dark edge.
void drawMarker(cairo_t* cr, double x, double y, Shape shape, double size, Rgb colour);

void setColour(cairo_t* cr, Rgb colour);

enum class Align { LEFT, CENTRE, RIGHT };

// Text in DejaVu Sans of the size (in the surface's units) with its baseline's anchor at x, y
// (vertically centred on y when middle is set).
void drawText(cairo_t* cr, double x, double y, const char* text, double size, Align align, bool middle = false,
              bool bold = false);
// Width of the text in that font and size.
double textWidth(cairo_t* cr, const char* text, double size);

// Cairo's write callback for a stdio stream (the closure).
cairo_status_t writeToStream(void* closure, const unsigned char* data, unsigned int length);

// Ends the drawing on a surface that writes as it goes (SVG, PDF); true when the drawing and
// the whole file went without error. Both are destroyed.
bool finishFileSurface(cairo_t* cr, cairo_surface_t* surface);

// Frees what Cairo and fontconfig keep for the whole run (fonts, caches), so that a leak
// checker at exit sees only real leaks; drawing afterwards loads them again.
void releaseDrawingCaches();

}  // namespace report
