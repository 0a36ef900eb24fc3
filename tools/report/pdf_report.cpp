// The PDF report.
#include "pdf_report.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "characteristic_plot.h"
#include "drawing.h"
#include "fit_table.h"
#include "platform/lang.h"

namespace report {

namespace {

constexpr double PAGE_WIDTH = 595.276;  // A4 in points
constexpr double PAGE_HEIGHT = 841.89;
constexpr double MARGIN = 40.0;
constexpr double CONTENT_WIDTH = PAGE_WIDTH - 2 * MARGIN;
constexpr double PAGE_BOTTOM = PAGE_HEIGHT - MARGIN;
constexpr double PLOT_BOX_HEIGHT = 282.0;
// Tables keep this size however many chains there are: they run on over further pages.
constexpr double TABLE_LINE = 12.0;
constexpr double TABLE_TEXT = 8.5;
constexpr double HEADING_TEXT = 15.0;
constexpr int RECORD_GROUPS = 4;

const char* kindWords(CircuitKind kind) {
    return kind == CircuitKind::SERIES ? lang::tr("последов.") : lang::tr("паралл.");
}

void drawChip(cairo_t* cr, double x, double baseline, std::size_t k, double size) {
    drawMarker(cr, x + size / 2.0, baseline - size * 0.4, chainShape(k), size, chainColour(k));
    setColour(cr, programColour(bgi::BLACK));
}

void drawRule(cairo_t* cr, double x, double y, double width) {
    cairo_set_line_width(cr, 0.5);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + width, y);
    cairo_stroke(cr);
}

// A page after the first: its heading, and where its content begins.
double newPage(cairo_t* cr, const char* heading) {
    cairo_show_page(cr);
    setColour(cr, programColour(bgi::BLACK));
    drawText(cr, MARGIN, MARGIN + 6, heading, HEADING_TEXT, Align::LEFT, false, true);
    return MARGIN + 14;
}

constexpr std::array<const char*, 10> FIT_HEADS = {lang::mark("Цепочка"),
                                                   lang::mark("Записей"),
                                                   lang::mark("Вид"),
                                                   lang::mark("f₀ (Гц)"),
                                                   "Q",
                                                   lang::mark("Полоса (Гц)"),
                                                   "K",
                                                   lang::mark("τ (мс)"),
                                                   lang::mark("Невязка"),
                                                   lang::mark("Итог")};
constexpr std::array<double, 10> FIT_WIDTHS = {38, 34, 42, 64, 54, 58, 58, 58, 34, 75};

double drawFitHeads(cairo_t* cr, double y) {
    double x = MARGIN;
    for (std::size_t i = 0; i < FIT_HEADS.size(); ++i) {
        drawText(cr, x, y, FIT_HEADS[i], TABLE_TEXT, Align::LEFT, false, true);
        x += FIT_WIDTHS[i];
    }
    drawRule(cr, MARGIN, y + TABLE_LINE * 0.3, CONTENT_WIDTH);
    return y;
}

// The fit table from top on, onto further pages as needed; returns where it ended.
double drawFitTable(cairo_t* cr, const std::vector<Chain>& chains, double top) {
    setColour(cr, programColour(bgi::BLACK));
    double y = top + TABLE_LINE;
    drawText(cr, MARGIN, y, lang::tr("Резонанс по цепочкам: H = K·N/D·e^(−j·2π·f·τ), D = 1 − x² + j·x/Q, x = f/f₀;"),
             TABLE_TEXT + 0.5, Align::LEFT, false, true);
    y += TABLE_LINE;
    drawText(cr, MARGIN, y,
             lang::tr("N = 1 (последовательный), j·x или j·x/Q − x² (параллельный); σ — стандартное отклонение"),
             TABLE_TEXT + 0.5, Align::LEFT, false, true);
    y = drawFitHeads(cr, y + TABLE_LINE * 1.3);
    char cell[48];
    for (std::size_t k = 0; k < chains.size(); ++k) {
        if (y + TABLE_LINE > PAGE_BOTTOM) {
            y = newPage(cr, lang::tr("Резонанс по цепочкам (продолжение)"));
            y = drawFitHeads(cr, y + TABLE_LINE);
        }
        const Chain& c = chains[k];
        const ResonanceFit& f = c.fit;
        y += TABLE_LINE;
        std::array<std::string, FIT_HEADS.size()> cells;
        std::snprintf(cell, sizeof cell, "%d", c.number);
        cells[0] = cell;
        std::snprintf(cell, sizeof cell, "%zu", c.points.size());
        cells[1] = cell;
        if (f.verdict == Verdict::OK) {
            cells[2] = kindWords(kindOf(f.form));
            cells[3] = withSigma(f.f0Hz, f.f0SigmaHz);
            cells[4] = withSigma(f.q, f.qSigma);
            cells[5] = withSigma(f.bandwidthHz, f.bandwidthSigmaHz);
            cells[6] = withSigma(f.gain, f.gainSigma);
            cells[7] = withSigma(f.delayS * 1e3, f.delaySigmaS * 1e3);
            std::snprintf(cell, sizeof cell, "%.3g", f.residualRms);
            cells[8] = cell;
        }
        cells[9] = verdictWords(f.verdict);
        double x = MARGIN;
        drawChip(cr, x, y, k, TABLE_TEXT);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            drawText(cr, i == 0 ? x + TABLE_TEXT + 3 : x, y, cells[i].c_str(), TABLE_TEXT, Align::LEFT);
            x += FIT_WIDTHS[i];
        }
    }
    return y;
}

// The records of every chain in four columns a page, onto further pages as needed.
void drawRecordTable(cairo_t* cr, const std::vector<Chain>& chains, const results::ResultsTable& table, double top) {
    const double groupWidth = CONTENT_WIDTH / RECORD_GROUPS;
    const std::array<double, 4> right = {0.12, 0.35, 0.68, 0.97};  // column ends in a group
    constexpr std::array<const char*, 4> HEADS = {"№", lang::mark("f, Гц"), lang::mark("Aвых/Aвх"), "φ, °"};
    const int perGroup = static_cast<int>((PAGE_BOTTOM - top) / TABLE_LINE) - 2;
    auto heads = [&](double pageTop) {
        setColour(cr, programColour(bgi::BLACK));
        for (int g = 0; g < RECORD_GROUPS; ++g) {
            const double x = MARGIN + g * groupWidth;
            for (std::size_t i = 0; i < HEADS.size(); ++i)
                drawText(cr, x + right[i] * groupWidth, pageTop + TABLE_LINE, HEADS[i], TABLE_TEXT, Align::RIGHT);
            drawRule(cr, x, pageTop + TABLE_LINE * 1.3, groupWidth * 0.97);
        }
    };
    heads(top);
    int row = 0;
    double pageTop = top;
    char cell[32];
    auto position = [&](double& x, double& y) {
        if (row == perGroup * RECORD_GROUPS) {
            pageTop = newPage(cr, lang::tr("Результаты по цепочкам (продолжение)"));
            heads(pageTop);
            row = 0;
        }
        x = MARGIN + static_cast<double>(row / perGroup) * groupWidth;
        y = pageTop + TABLE_LINE * static_cast<double>(row % perGroup + 2);
        ++row;
    };
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const Chain& c = chains[k];
        double x = 0, y = 0;
        position(x, y);
        drawChip(cr, x, y, k, TABLE_TEXT);
        std::snprintf(cell, sizeof cell, lang::tr("цепочка %d"), c.number);
        drawText(cr, x + TABLE_TEXT + 3, y, cell, TABLE_TEXT, Align::LEFT, false, true);
        for (int16_t i : c.records) {
            position(x, y);
            const std::array<double, 3> values = {table.frequency[i], table.amplitudeRatio[i],
                                                  table.phaseDifference[i]};
            const std::array<const char*, 3> formats = {"%.1f", "%.4f", "%.2f"};
            std::snprintf(cell, sizeof cell, "%d", i + 1);
            drawText(cr, x + right[0] * groupWidth, y, cell, TABLE_TEXT, Align::RIGHT);
            for (std::size_t v = 0; v < values.size(); ++v) {
                std::snprintf(cell, sizeof cell, formats[v], values[v]);
                drawText(cr, x + right[v + 1] * groupWidth, y, cell, TABLE_TEXT, Align::RIGHT);
            }
        }
    }
}

}  // namespace

bool writePdfReport(std::FILE* stream, const char* fileName, const results::ResultsTable& table,
                    const std::vector<Chain>& chains) {
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(writeToStream, stream, PAGE_WIDTH, PAGE_HEIGHT);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, fileName);
    cairo_t* cr = cairo_create(surface);

    setColour(cr, programColour(bgi::BLACK));
    drawText(cr, MARGIN, MARGIN + 6, fileName, HEADING_TEXT, Align::LEFT, false, true);
    char line[96];
    std::snprintf(line, sizeof line, lang::tr("записей: %d, цепочек: %zu"), table.resultCount, chains.size());
    drawText(cr, PAGE_WIDTH - MARGIN, MARGIN + 6, line, 10.0, Align::RIGHT);
    double y = MARGIN + 18;
    for (Characteristic view : {Characteristic::AMPLITUDE, Characteristic::PHASE}) {
        cairo_save(cr);
        cairo_translate(cr, MARGIN, y);
        drawCharacteristic(cr, chains, view, CONTENT_WIDTH, PLOT_BOX_HEIGHT);
        cairo_restore(cr);
        y += PLOT_BOX_HEIGHT + 8;
    }
    drawFitTable(cr, chains, y);
    drawRecordTable(cr, chains, table, newPage(cr, lang::tr("Результаты по цепочкам")));
    cairo_show_page(cr);

    return finishFileSurface(cr, surface);
}

}  // namespace report
