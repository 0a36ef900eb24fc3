// Colours and text on Cairo.
#include "drawing.h"
#include "platform/graphics.h"
#include "platform/lang.h"
#include "plot/curve_colours.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

namespace report {

namespace {

constexpr const char* FONT_FAMILY = "DejaVu Sans";

// Measuring and drawing both choose the font here, so a width from shownWidth holds for what
// drawShown puts down. The choice stays in the context until the next call.
void useFont(cairo_t* cr, double size, bool bold) {
    cairo_select_font_face(cr, FONT_FAMILY, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

}  // namespace

// The modulo keeps the index inside the palette whatever colour is passed. An entry is 0xRRGGBB,
// and each byte over 255 gives Cairo's range of 0 to 1: 0xFF0000 becomes 1, 0, 0.
Rgb programColour(int colour) {
    const uint32_t v = bgi::EGA_PALETTE[static_cast<std::size_t>(colour) % bgi::EGA_PALETTE.size()];
    return {(v >> 16 & 0xFF) / 255.0, (v >> 8 & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

Rgb chainColour(std::size_t k) { return programColour(plot::CURVE_COLOURS[k % plot::CURVE_COLOURS.size()]); }

// Chain 8 starts again with SQUARE. The cast relies on SHAPE_COUNT matching the enumerators, which
// number from 0 without gaps.
Shape chainShape(std::size_t k) { return static_cast<Shape>(k % SHAPE_COUNT); }

// Each case only builds the path; the fill and the edge after the switch are common to all shapes.
// The context is left with a black source and the edge's line width, so callers set their own
// colour before drawing on.
void drawMarker(cairo_t* cr, double x, double y, Shape shape, double size, Rgb colour) {
    const double h = size / 2.0;
    // A path left over in the context would be filled along with the marker. With no current
    // point, the arc and the star's first cairo_line_to also start afresh instead of joining an
    // older point.
    cairo_new_path(cr);
    switch (shape) {
        case Shape::SQUARE: cairo_rectangle(cr, x - h * 0.9, y - h * 0.9, h * 1.8, h * 1.8); break;
        case Shape::CIRCLE: cairo_arc(cr, x, y, h, 0.0, 2.0 * M_PI); break;
        case Shape::TRIANGLE_UP:
        case Shape::TRIANGLE_DOWN: {
            // Mirrors the figure about y, which grows downwards: with size 10, h is 5, and
            // TRIANGLE_UP has its apex 5.75 above the centre and its base 4.25 below.
            const double s = shape == Shape::TRIANGLE_UP ? 1.0 : -1.0;
            cairo_move_to(cr, x, y - s * h * 1.15);
            cairo_line_to(cr, x + h * 1.1, y + s * h * 0.85);
            cairo_line_to(cr, x - h * 1.1, y + s * h * 0.85);
            cairo_close_path(cr);
            break;
        }
        case Shape::DIAMOND:
            cairo_move_to(cr, x, y - h * 1.2);
            cairo_line_to(cr, x + h * 1.2, y);
            cairo_line_to(cr, x, y + h * 1.2);
            cairo_line_to(cr, x - h * 1.2, y);
            cairo_close_path(cr);
            break;
        case Shape::PLUS:
        case Shape::CROSS: {
            // A thick plus, turned by 45° for the cross.
            const double w = h * 0.42, l = h * 1.15;
            // Cairo's path is not part of the saved state, so the restore undoes the shift and the
            // turn but keeps the outline for the fill below.
            cairo_save(cr);
            cairo_translate(cr, x, y);
            if (shape == Shape::CROSS) cairo_rotate(cr, M_PI / 4.0);
            cairo_move_to(cr, -w, -l);
            cairo_line_to(cr, w, -l);
            cairo_line_to(cr, w, -w);
            cairo_line_to(cr, l, -w);
            cairo_line_to(cr, l, w);
            cairo_line_to(cr, w, w);
            cairo_line_to(cr, w, l);
            cairo_line_to(cr, -w, l);
            cairo_line_to(cr, -w, w);
            cairo_line_to(cr, -l, w);
            cairo_line_to(cr, -l, -w);
            cairo_line_to(cr, -w, -w);
            cairo_close_path(cr);
            cairo_restore(cr);
            break;
        }
        case Shape::STAR:
            // Ten corners 36° apart, from the top round, alternate between the outer and the inner
            // radius and so give five points.
            for (int i = 0; i < 10; ++i) {
                const double r = i % 2 == 0 ? h * 1.25 : h * 0.55;
                const double a = -M_PI / 2.0 + i * M_PI / 5.0;
                cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
            }
            cairo_close_path(cr);
            break;
    }
    setColour(cr, colour);
    // Keeps the path, which the edge is then stroked along.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    // The edge is a twelfth of the size, but from size 6 down it stays at 0.5.
    cairo_set_line_width(cr, std::max(0.5, size / 12.0));
    cairo_stroke(cr);
}

void setColour(cairo_t* cr, Rgb colour) { cairo_set_source_rgb(cr, colour.r, colour.g, colour.b); }

namespace {

double stretchFactor = 1.0;

// The length of a printf conversion that starts at text (a '%'), or 1.
std::size_t conversionLength(std::string_view text) {
    // Starts behind the '%', passes flags, width, precision and length, and counts the letter that
    // ends them: "%.2f" gives 4, "%%" gives 2.
    std::size_t i = 1;
    while (i < text.size() && std::strchr("-+ #0123456789.*hlLqjzt", text[i]) != nullptr) ++i;
    return std::min(i + 1, text.size());
}

// Takes an unsigned byte because std::isalpha is undefined for negative values other than EOF.
// Symbols outside ASCII, such as °, count as letters too.
bool isLetterByte(unsigned char c) { return std::isalpha(c) != 0 || c >= 0x80; }

// Every run of letters (bytes of multi-byte UTF-8 count as letters) followed by its first half
// again, so that it grows by half; conversions are copied as they are.
std::string stretched(std::string_view text, double factor) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Tested before the letters, or the f of "%.2f" would be stretched as a word and the
        // format spoilt.
        if (text[i] == '%') {
            const std::size_t n = conversionLength(text.substr(i));
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        if (!isLetterByte(static_cast<unsigned char>(text[i]))) {
            out.push_back(text[i++]);
            continue;
        }
        std::size_t end = i;
        std::vector<std::size_t> starts;  // of its characters
        while (end < text.size() && isLetterByte(static_cast<unsigned char>(text[end]))) {
            // Bytes of the form 10xxxxxx continue a character; any other starts one. Repeating
            // from start to start never cuts a UTF-8 sequence in two.
            if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) starts.push_back(end);
            ++end;
        }
        out.append(text.substr(i, end - i));
        // Rounded up, so five letters at 1.5 gain three: "Hello" becomes "HelloHel". The factor
        // should not be below 1, as a negative count does not fit the cast. Without any starts,
        // extra is 0 and the modulo below is not reached.
        const auto extra = static_cast<std::size_t>(std::ceil(static_cast<double>(starts.size()) * (factor - 1.0)));
        for (std::size_t k = 0; k < extra; ++k) {
            const std::size_t from = starts[k % starts.size()];
            const std::size_t to = k % starts.size() + 1 < starts.size() ? starts[k % starts.size() + 1] : end;
            out.append(text.substr(from, to - from));
        }
        i = end;
    }
    return out;
}

}  // namespace

void stretchTexts(double factor) { stretchFactor = factor; }

namespace {
// Borrowed, not owned: the vector must outlive the drawing, or be replaced through logDrawnTexts
// before it goes.
std::vector<std::string>* drawnTexts = nullptr;
}  // namespace

void logDrawnTexts(std::vector<std::string>* log) { drawnTexts = log; }

const char* shownText(const char* text) {
    text = lang::tr(text);
    if (stretchFactor == 1.0 || text == nullptr) return text;
    // The stretched copies live as long as the run, so that the pointers stay good.
    static std::map<std::string, std::string> copies;
    // Each text is stretched once. A std::map does not move its nodes, so later insertions leave
    // the pointers already handed out good.
    const auto [at, fresh] = copies.try_emplace(text);
    if (fresh) at->second = stretched(text, stretchFactor);
    return at->second.c_str();
}

// Translates and stretches exactly once; a text that has been through shownText goes to drawShown,
// or it would be stretched again.
void drawText(cairo_t* cr, double x, double y, const char* text, double size, Align align, bool middle, bool bold) {
    drawShown(cr, x, y, shownText(text), size, align, middle, bold);
}

void drawShown(cairo_t* cr, double x, double y, const char* text, double size, Align align, bool middle, bool bold) {
    if (drawnTexts != nullptr) drawnTexts->emplace_back(text);
    useFont(cr, size, bold);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    // Alignment goes by the advance, the same measure shownWidth returns, so columns laid out with
    // it match the drawing.
    double left = x;
    if (align == Align::CENTRE) left = x - e.x_advance / 2.0;
    if (align == Align::RIGHT) left = x - e.x_advance;
    // y_bearing runs from the baseline to the top of the ink, negative upwards. With −8 and a
    // height of 10 the ink's middle lies 3 above the baseline, so the baseline goes to y + 3.
    const double baseline = middle ? y - (e.y_bearing + e.height / 2.0) : y;
    cairo_move_to(cr, left, baseline);
    cairo_show_text(cr, text);
}

double shownWidth(cairo_t* cr, const char* text, double size, bool bold) {
    useFont(cr, size, bold);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    return e.x_advance;
}

double textWidth(cairo_t* cr, const char* text, double size, bool bold) {
    return shownWidth(cr, shownText(text), size, bold);
}

LineHeight lineHeight(cairo_t* cr, double size) {
    useFont(cr, size, false);
    cairo_font_extents_t e;
    cairo_font_extents(cr, &e);
    return {e.ascent, e.descent};
}

// Translates the whole text before splitting it, since the catalogue knows the text and not its
// pieces.
std::vector<std::string> wrappedLines(cairo_t* cr, const std::string& text, double size, double width, bool bold) {
    const std::string shown = shownText(text.c_str());
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < shown.size()) {
        std::size_t end = shown.find(' ', at);
        if (end == std::string::npos) end = shown.size();
        const std::string word = shown.substr(at, end - at);
        at = end + 1;
        // Leading and repeated spaces give empty words; dropping them leaves single spaces between
        // words.
        if (word.empty()) continue;
        const std::string longer = line.empty() ? word : line + ' ' + word;
        // At width 50, with words of 30, 15 and 20 and a space of 3, the first two make 48 and
        // stay; the third would make 71 and opens a new line. The test for an empty line keeps an
        // overlong first word from pushing a blank one.
        if (!line.empty() && shownWidth(cr, longer.c_str(), size, bold) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    // The loop pushes a line only when the next word overflows it, so the last is still pending. A
    // text of nothing but spaces gives no lines.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

cairo_t* measuringContext() {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    cairo_surface_destroy(scratch);  // the context keeps it
    return cr;
}

// A short write becomes an error status, which Cairo keeps on the surface for finishFileSurface to
// find.
cairo_status_t writeToStream(void* closure, const unsigned char* data, unsigned int length) {
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                    : CAIRO_STATUS_WRITE_ERROR;
}

// The context's status must be read before it is destroyed. Finishing sends the remaining output
// through writeToStream, so the stream must still be open, and only afterwards does the surface's
// status cover the whole file.
bool finishFileSurface(cairo_t* cr, cairo_surface_t* surface) {
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return drawn && written;
}

// Cairo goes first because its cached fonts hold fontconfig objects. No context or surface may be
// alive at this point.
void releaseDrawingCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace report
