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

namespace report {

namespace {

constexpr double PAGE_WIDTH = 595.276;  // A4 in points
constexpr double PAGE_HEIGHT = 841.89;
constexpr double MARGIN = 40.0;
constexpr double CONTENT_WIDTH = PAGE_WIDTH - 2 * MARGIN;
constexpr double PLOT_BOX_HEIGHT = 282.0;
constexpr double TABLE_LINE = 12.0;
constexpr double TABLE_TEXT = 8.5;
constexpr double CHIP = 7.0;

const char* verdictWords(Verdict verdict) {
    switch (verdict) {
        case Verdict::OK: return "годится";
        case Verdict::TOO_FEW_POINTS: return "мало точек";
        case Verdict::PEAK_NOT_COVERED: return "пик не охвачен";
        case Verdict::MODEL_DOES_NOT_FIT: return "модель не подходит";
    }
    return "";
}

void drawChip(cairo_t* cr, double x, double baseline, std::size_t k, double size) {
    setColour(cr, DARKGRAY_RGB);
    cairo_rectangle(cr, x - 1, baseline - size - 0.5, size + 2, size + 2);
    cairo_fill(cr);
    setColour(cr, chainColour(k));
    cairo_rectangle(cr, x, baseline - size + 0.5, size, size);
    cairo_fill(cr);
    setColour(cr, BLACK_RGB);
}

void drawRule(cairo_t* cr, double x, double y, double width) {
    cairo_set_line_width(cr, 0.5);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + width, y);
    cairo_stroke(cr);
}

// The fit table from top down to bottom; the lines shrink when there are many chains.
void drawFitTable(cairo_t* cr, const std::vector<Chain>& chains, double top, double bottom) {
    constexpr std::array<const char*, 8> HEADS = {"Цепочка", "Записей",  "f₀ (Гц)", "Q",
                                                  "Полоса f₀/Q (Гц)", "Пик", "Невязка", "Аппроксимация"};
    constexpr std::array<double, 8> WIDTHS = {46, 42, 88, 84, 86, 34, 44, 91};
    const double line = std::min(TABLE_LINE, (bottom - top) / double(chains.size() + 2));
    const double text = std::min(TABLE_TEXT, line * 0.75);
    setColour(cr, BLACK_RGB);
    drawText(cr, MARGIN, top + line, "Резонанс по цепочкам: K / (1 − (f/f₀)² + j·f/(f₀·Q)), σ — стандартное отклонение",
             text + 1, Align::LEFT, false, true);
    double y = top + 2 * line;
    double x = MARGIN;
    for (std::size_t i = 0; i < HEADS.size(); ++i) {
        drawText(cr, x, y, HEADS[i], text, Align::LEFT, false, true);
        x += WIDTHS[i];
    }
    drawRule(cr, MARGIN, y + line * 0.3, CONTENT_WIDTH);
    char cell[48];
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const Chain& c = chains[k];
        const ResonanceFit& f = c.fit;
        y += line;
        std::array<std::string, 8> cells;
        std::snprintf(cell, sizeof cell, "%d", c.number);
        cells[0] = cell;
        std::snprintf(cell, sizeof cell, "%zu", c.points.size());
        cells[1] = cell;
        if (f.verdict == Verdict::OK) {
            cells[2] = withSigma(f.f0Hz, f.f0SigmaHz);
            cells[3] = withSigma(f.q, f.qSigma);
            cells[4] = withSigma(f.bandwidthHz, f.bandwidthSigmaHz);
            std::snprintf(cell, sizeof cell, "%.3g", f.peakRatio);
            cells[5] = cell;
            std::snprintf(cell, sizeof cell, "%.3g", f.residualRms);
            cells[6] = cell;
        }
        cells[7] = verdictWords(f.verdict);
        x = MARGIN;
        drawChip(cr, x, y, k, text * 0.8);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            drawText(cr, i == 0 ? x + text + 2 : x, y, cells[i].c_str(), text, Align::LEFT);
            x += WIDTHS[i];
        }
    }
}

// The records of every chain, in columns that fill the page from top down to bottom.
void drawRecordTable(cairo_t* cr, const std::vector<Chain>& chains, const results::ResultsTable& table, double top,
                     double bottom) {
    std::size_t rows = 0;
    for (const Chain& c : chains) rows += c.points.size() + 1;
    const int groups = std::clamp(static_cast<int>((rows + 59) / 60), 2, 4);
    const std::size_t perGroup = (rows + groups - 1) / groups;
    const double line = std::min(TABLE_LINE, (bottom - top) / double(perGroup + 1));
    const double text = std::min(TABLE_TEXT, line * 0.78);
    const double groupWidth = CONTENT_WIDTH / groups;
    const std::array<double, 4> right = {0.12, 0.35, 0.68, 0.97};  // column ends in a group
    constexpr std::array<const char*, 4> HEADS = {"№", "f, Гц", "Aвых/Aвх", "φ, °"};
    setColour(cr, BLACK_RGB);
    for (int g = 0; g < groups; ++g) {
        const double x = MARGIN + g * groupWidth;
        for (std::size_t i = 0; i < HEADS.size(); ++i)
            drawText(cr, x + right[i] * groupWidth, top + line, HEADS[i], text, Align::RIGHT);
        drawRule(cr, x, top + line * 1.3, groupWidth * 0.97);
    }
    std::size_t row = 0;
    char cell[32];
    auto position = [&](double& x, double& y) {
        x = MARGIN + static_cast<double>(row / perGroup) * groupWidth;
        y = top + line * static_cast<double>(row % perGroup + 2);
        ++row;
    };
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const Chain& c = chains[k];
        double x = 0, y = 0;
        position(x, y);
        drawChip(cr, x, y, k, text * 0.8);
        std::snprintf(cell, sizeof cell, "цепочка %d", c.number);
        drawText(cr, x + text + 2, y, cell, text, Align::LEFT, false, true);
        for (int16_t i : c.records) {
            position(x, y);
            const std::array<double, 3> values = {table.frequency[i], table.amplitudeRatio[i], table.phaseDifference[i]};
            const std::array<const char*, 3> formats = {"%.1f", "%.4f", "%.2f"};
            std::snprintf(cell, sizeof cell, "%d", i + 1);
            drawText(cr, x + right[0] * groupWidth, y, cell, text, Align::RIGHT);
            for (std::size_t v = 0; v < values.size(); ++v) {
                std::snprintf(cell, sizeof cell, formats[v], values[v]);
                drawText(cr, x + right[v + 1] * groupWidth, y, cell, text, Align::RIGHT);
            }
        }
    }
}

}  // namespace

bool writePdfReport(const char* path, const char* fileName, const results::ResultsTable& table,
                    const std::vector<Chain>& chains) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path, PAGE_WIDTH, PAGE_HEIGHT);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, fileName);
    cairo_t* cr = cairo_create(surface);

    setColour(cr, BLACK_RGB);
    drawText(cr, MARGIN, MARGIN + 6, fileName, 15.0, Align::LEFT, false, true);
    char line[96];
    std::snprintf(line, sizeof line, "записей: %d, цепочек: %zu", table.resultCount, chains.size());
    drawText(cr, PAGE_WIDTH - MARGIN, MARGIN + 6, line, 10.0, Align::RIGHT);
    double y = MARGIN + 18;
    for (Characteristic view : {Characteristic::AMPLITUDE, Characteristic::PHASE}) {
        cairo_save(cr);
        cairo_translate(cr, MARGIN, y);
        drawCharacteristic(cr, chains, view, CONTENT_WIDTH, PLOT_BOX_HEIGHT);
        cairo_restore(cr);
        y += PLOT_BOX_HEIGHT + 8;
    }
    drawFitTable(cr, chains, y, PAGE_HEIGHT - MARGIN + 10);
    cairo_show_page(cr);

    setColour(cr, BLACK_RGB);
    drawText(cr, MARGIN, MARGIN + 6, "Результаты по цепочкам", 15.0, Align::LEFT, false, true);
    drawRecordTable(cr, chains, table, MARGIN + 14, PAGE_HEIGHT - MARGIN);
    cairo_show_page(cr);

    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

}  // namespace report
