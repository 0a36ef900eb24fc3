// Text and colours shared by the report's pictures: the program's curve colours and DejaVu Sans.
#pragma once

#include <cairo.h>

#include <cstddef>

namespace report {

struct Rgb {
    double r = 0.0, g = 0.0, b = 0.0;
};

// The program's colours of the same names (its VGA palette).
constexpr Rgb BLACK_RGB{0.0, 0.0, 0.0};
constexpr Rgb DARKGRAY_RGB{0x55 / 255.0, 0x55 / 255.0, 0x55 / 255.0};
constexpr Rgb LIGHTGRAY_RGB{0xAA / 255.0, 0xAA / 255.0, 0xAA / 255.0};
constexpr Rgb WHITE_RGB{1.0, 1.0, 1.0};

// The curve colour of the k-th chain (from 0): GREEN, YELLOW, CYAN, LIGHTBLUE, LIGHTRED,
// LIGHTMAGENTA, LIGHTCYAN, then again from GREEN.
Rgb chainColour(std::size_t k);

void setColour(cairo_t* cr, Rgb colour);

enum class Align { LEFT, CENTRE, RIGHT };

// Text in DejaVu Sans of the size (in the surface's units) with its baseline's anchor at x, y
// (vertically centred on y when middle is set).
void drawText(cairo_t* cr, double x, double y, const char* text, double size, Align align, bool middle = false,
              bool bold = false);
// Width of the text in that font and size.
double textWidth(cairo_t* cr, const char* text, double size);

// Frees what Cairo and fontconfig keep for the whole run (fonts, caches), so that a leak
// checker at exit sees only real leaks; drawing afterwards loads them again.
void releaseDrawingCaches();

}  // namespace report
