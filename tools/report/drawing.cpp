// Colours and text on Cairo.
#include "drawing.h"

#include <fontconfig/fontconfig.h>

#include <array>

namespace report {

namespace {

constexpr const char* FONT_FAMILY = "DejaVu Sans";

constexpr std::array<Rgb, 7> CURVE_COLOURS = {{
    {0x00 / 255.0, 0xAA / 255.0, 0x00 / 255.0},  // GREEN
    {0xFF / 255.0, 0xFF / 255.0, 0x55 / 255.0},  // YELLOW
    {0x00 / 255.0, 0xAA / 255.0, 0xAA / 255.0},  // CYAN
    {0x55 / 255.0, 0x55 / 255.0, 0xFF / 255.0},  // LIGHTBLUE
    {0xFF / 255.0, 0x55 / 255.0, 0x55 / 255.0},  // LIGHTRED
    {0xFF / 255.0, 0x55 / 255.0, 0xFF / 255.0},  // LIGHTMAGENTA
    {0x55 / 255.0, 0xFF / 255.0, 0xFF / 255.0},  // LIGHTCYAN
}};

void useFont(cairo_t* cr, double size, bool bold) {
    cairo_select_font_face(cr, FONT_FAMILY, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

}  // namespace

Rgb chainColour(std::size_t k) { return CURVE_COLOURS[k % CURVE_COLOURS.size()]; }

void setColour(cairo_t* cr, Rgb colour) { cairo_set_source_rgb(cr, colour.r, colour.g, colour.b); }

void drawText(cairo_t* cr, double x, double y, const char* text, double size, Align align, bool middle, bool bold) {
    useFont(cr, size, bold);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    double left = x;
    if (align == Align::CENTRE) left = x - e.x_advance / 2.0;
    if (align == Align::RIGHT) left = x - e.x_advance;
    const double baseline = middle ? y - (e.y_bearing + e.height / 2.0) : y;
    cairo_move_to(cr, left, baseline);
    cairo_show_text(cr, text);
}

double textWidth(cairo_t* cr, const char* text, double size) {
    useFont(cr, size, false);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    return e.x_advance;
}

void releaseDrawingCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace report
