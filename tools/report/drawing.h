// What the report's pictures share: the program's curve colours, DejaVu Sans measured and drawn,
// the end of a file.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Texts are drawn and measured as the report's reader sees them: a source text of the catalogue
// in the current language (lang::tr), then as shownText makes it.
const char* shownText(const char* text);
// For the layout tests: every word's letters stretched by this factor (1 leaves them), as a
// longer translation would; printf conversions and digits stay as they are.
void stretchTexts(double factor);
// For the layout tests: every text drawn from now on is appended to the log (null: none).
void logDrawnTexts(std::vector<std::string>* log);

// Text in DejaVu Sans of the size (in the surface's units) with its baseline's anchor at x, y
// (vertically centred on y when middle is set).
void drawText(cairo_t* cr, double x, double y, const char* text, double size, Align align, bool middle = false,
              bool bold = false);
// Width of the text in that font, size and weight.
double textWidth(cairo_t* cr, const char* text, double size, bool bold = false);
// The same two for a text that shownText has already made (a wrapped line).
void drawShown(cairo_t* cr, double x, double y, const char* text, double size, Align align, bool middle = false,
               bool bold = false);
double shownWidth(cairo_t* cr, const char* text, double size, bool bold = false);
// How far the font reaches above and below the baseline at that size.
struct LineHeight {
    double ascent = 0.0, descent = 0.0;
};
LineHeight lineHeight(cairo_t* cr, double size);
// The words of the text as shownText makes it, in lines no wider than width (a word wider than
// that has a line of its own), for drawShown.
std::vector<std::string> wrappedLines(cairo_t* cr, const std::string& text, double size, double width,
                                      bool bold = false);
// A scratch context for measuring outside any drawing; freed by the caller.
cairo_t* measuringContext();

// Cairo's write callback for a stdio stream (the closure).
cairo_status_t writeToStream(void* closure, const unsigned char* data, unsigned int length);

// Ends the drawing on a surface that writes as it goes (SVG, PDF); true when the drawing and
// the whole file went without error. Both are destroyed.
bool finishFileSurface(cairo_t* cr, cairo_surface_t* surface);

// Frees what Cairo and fontconfig keep for the whole run (fonts, caches), so that a leak
// checker at exit sees only real leaks; drawing afterwards loads them again.
void releaseDrawingCaches();

}  // namespace report
