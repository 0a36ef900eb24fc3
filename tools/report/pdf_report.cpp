// The PDF report. Every column is as wide as its widest text measured in the font it is drawn
// in; a table too wide for the page goes on over a second line of each row.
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
constexpr double COUNTS_TEXT = 10.0;
constexpr double MIN_HEADING_TEXT = 7.0;
constexpr double COLUMN_GAP = 9.0;
constexpr double GROUP_GAP = 18.0;
constexpr double CHIP_ROOM = TABLE_TEXT + 3.0;

// What a student reads first comes first: a row too wide for the page moves the last ones on.
constexpr std::array<const char*, 10> FIT_HEADS = {lang::mark("Цепочка"),
                                                   lang::mark("Записей"),
                                                   lang::mark("Вид"),
                                                   lang::mark("f₀ (Гц)"),
                                                   "Q",
                                                   lang::mark("Полоса (Гц)"),
                                                   lang::mark("Итог"),
                                                   "K",
                                                   lang::mark("τ (мс)"),
                                                   lang::mark("Невязка")};
constexpr std::array<const char*, 4> RECORD_HEADS = {lang::mark("№"), lang::mark("f, Гц"), lang::mark("Aвых/Aвх"),
                                                     "φ, °"};
using FitCells = std::array<std::string, FIT_HEADS.size()>;

// The bytes of a file name as valid UTF-8 (a name in another code page would stop Cairo): every
// byte that is no part of a valid sequence becomes U+FFFD.
std::string validUtf8(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = length > 0 && i + length <= text.size() && !(length == 2 && c < 0xC2);
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (valid) {
            out.append(text, i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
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
    const double size =
        std::min(HEADING_TEXT, HEADING_TEXT * CONTENT_WIDTH / textWidth(cr, heading, HEADING_TEXT, true));
    drawText(cr, MARGIN, MARGIN + 6, heading, size, Align::LEFT, false, true);
    return MARGIN + 14;
}

// Lines of text wrapped to the content width from y on (the baseline of the first); returns
// the baseline after the last.
double drawParagraph(cairo_t* cr, const std::string& text, double y, double size, bool bold) {
    for (const std::string& line : wrappedLines(cr, text, size, CONTENT_WIDTH, bold)) {
        drawShown(cr, MARGIN, y, line.c_str(), size, Align::LEFT, false, bold);
        y += TABLE_LINE;
    }
    return y;
}

FitCells fitCells(const Chain& c) {
    const ResonanceFit& f = c.fit;
    FitCells cells;
    char cell[48];
    std::snprintf(cell, sizeof cell, "%d", c.number);
    cells[0] = cell;
    std::snprintf(cell, sizeof cell, "%zu", c.points.size());
    cells[1] = cell;
    if (hasValues(f.verdict)) {
        cells[2] = kindWords(kindOf(f.form));
        cells[3] = withSigma(f.f0Hz, f.f0SigmaHz);
        cells[4] = withSigma(f.q, f.qSigma);
        cells[5] = withSigma(f.bandwidthHz, f.bandwidthSigmaHz);
        cells[7] = withSigma(f.gain, f.gainSigma);
        cells[8] = withSigma(f.delayS * 1e3, f.delaySigmaS * 1e3);
        std::snprintf(cell, sizeof cell, "%.3g", f.residualRms);
        cells[9] = cell;
    }
    cells[6] = verdictWords(f.verdict);
    return cells;
}

// The columns of the fit table on the lines of a row: line 0 begins with the chain, the
// others below the fourth column (or the second, where that leaves too little room); each line
// takes the columns that fit.
struct FitLayout {
    std::array<double, FIT_HEADS.size()> width{};
    double indent = 0.0;
    std::vector<std::vector<std::size_t>> lines;
};

FitLayout fitLayout(cairo_t* cr, const std::vector<Chain>& chains) {
    FitLayout l;
    for (std::size_t i = 0; i < FIT_HEADS.size(); ++i) l.width[i] = textWidth(cr, FIT_HEADS[i], TABLE_TEXT, true);
    for (const Chain& c : chains) {
        const FitCells cells = fitCells(c);
        for (std::size_t i = 0; i < cells.size(); ++i)
            l.width[i] = std::max(l.width[i], textWidth(cr, cells[i].c_str(), TABLE_TEXT) + (i == 0 ? CHIP_ROOM : 0.0));
    }
    for (double& w : l.width) w += COLUMN_GAP;
    double widest = 0.0;
    for (double w : l.width) widest = std::max(widest, w);
    l.indent = l.width[0] + l.width[1] + l.width[2];
    if (l.indent + widest > CONTENT_WIDTH) l.indent = l.width[0];
    l.lines.push_back({0});
    double x = l.width[0];
    for (std::size_t i = 1; i < FIT_HEADS.size(); ++i) {
        if (x + l.width[i] - COLUMN_GAP > CONTENT_WIDTH && l.lines.back().size() > 1) {
            l.lines.emplace_back();
            x = l.indent;
        }
        l.lines.back().push_back(i);
        x += l.width[i];
    }
    return l;
}

double rowHeight(const FitLayout& l) { return TABLE_LINE * static_cast<double>(l.lines.size()) + 2.0; }

// The texts of one row (or of the heads) at baseline y, line by line.
void drawFitLines(cairo_t* cr, const FitLayout& l, double y, const FitCells& texts, bool bold, int chip) {
    for (std::size_t line = 0; line < l.lines.size(); ++line) {
        double x = MARGIN + (line == 0 ? 0.0 : l.indent);
        for (std::size_t i : l.lines[line]) {
            double at = x;
            if (i == 0 && chip >= 0) {
                drawChip(cr, x, y, static_cast<std::size_t>(chip), TABLE_TEXT);
                at += CHIP_ROOM;
            }
            drawText(cr, at, y, texts[i].c_str(), TABLE_TEXT, Align::LEFT, false, bold);
            x += l.width[i];
        }
        y += TABLE_LINE;
    }
}

double drawFitHeads(cairo_t* cr, const FitLayout& l, double y) {
    FitCells heads;
    for (std::size_t i = 0; i < FIT_HEADS.size(); ++i) heads[i] = FIT_HEADS[i];
    drawFitLines(cr, l, y, heads, true, -1);
    const double bottom = y + TABLE_LINE * static_cast<double>(l.lines.size() - 1);
    drawRule(cr, MARGIN, bottom + TABLE_LINE * 0.3, CONTENT_WIDTH);
    return bottom + TABLE_LINE * 0.3;
}

// What the table says of a suspect point: where it lies and the fit without it.
std::string suspectNote(const Chain& c) {
    const SuspectPoint& s = c.fit.suspect;
    char note[320];
    if (hasValues(s.verdictWithout)) {
        const std::string f0 = withSigma(s.f0Hz, s.f0SigmaHz), q = withSigma(s.q, s.qSigma),
                          band = withSigma(s.bandwidthHz, s.bandwidthSigmaHz);
        std::snprintf(note, sizeof note,
                      lang::tr("Цепочка %d: точка %.2f Гц отстоит от остальных на %.0fσ; без неё f₀ = %s Гц, "
                               "Q = %s, полоса %s Гц."),
                      c.number, s.frequencyHz, s.deviation, f0.c_str(), q.c_str(), band.c_str());
    } else {
        std::snprintf(note, sizeof note,
                      lang::tr("Цепочка %d: точка %.2f Гц отстоит от остальных на %.0fσ; без неё: %s."), c.number,
                      s.frequencyHz, s.deviation, verdictWords(s.verdictWithout));
    }
    return note;
}

// The fit table from top on, onto further pages as needed, then the notes of suspect points;
// returns where it ended.
double drawFitTable(cairo_t* cr, const std::vector<Chain>& chains, double top) {
    setColour(cr, programColour(bgi::BLACK));
    const std::string formula =
        std::string(lang::tr("Резонанс по цепочкам: H = K·N/D·e^(−j·2π·f·τ), D = 1 − x² + j·x/Q, x = f/f₀;")) + " " +
        lang::tr("N = 1 (последовательный), j·x или j·x/Q − x² (параллельный); σ — стандартное отклонение");
    double y = drawParagraph(cr, formula, top + TABLE_LINE, TABLE_TEXT + 0.5, true);
    const FitLayout layout = fitLayout(cr, chains);
    y = drawFitHeads(cr, layout, y + TABLE_LINE * 0.3);
    for (std::size_t k = 0; k < chains.size(); ++k) {
        if (y + rowHeight(layout) > PAGE_BOTTOM) {
            y = newPage(cr, lang::tr("Резонанс по цепочкам (продолжение)"));
            y = drawFitHeads(cr, layout, y + TABLE_LINE);
        }
        drawFitLines(cr, layout, y + TABLE_LINE, fitCells(chains[k]), false, static_cast<int>(k));
        y += rowHeight(layout);
    }
    y += TABLE_LINE;
    for (const Chain& c : chains) {
        if (c.fit.verdict != Verdict::SUSPECT_POINT) continue;
        const std::string note = suspectNote(c);
        if (y + TABLE_LINE * static_cast<double>(wrappedLines(cr, note, TABLE_TEXT, CONTENT_WIDTH).size()) >
            PAGE_BOTTOM)
            y = newPage(cr, lang::tr("Резонанс по цепочкам (продолжение)"));
        y = drawParagraph(cr, note, y, TABLE_TEXT, false);
    }
    return y;
}

// The records of every chain in as many groups of columns as a page holds side by side.
struct RecordLayout {
    std::array<double, RECORD_HEADS.size()> right{};  // where each column ends within a group
    double groupWidth = 0.0;
    int groups = 1;
    int rows = 1;  // per group and page
};

std::array<std::string, RECORD_HEADS.size()> recordCells(const Records& records, int16_t i) {
    std::array<std::string, RECORD_HEADS.size()> cells;
    char cell[48];
    std::snprintf(cell, sizeof cell, "%d", i + 1);
    cells[0] = cell;
    const std::array<double, 3> values = {records.exact.frequency[i], records.exact.amplitudeRatio[i],
                                          records.exact.phaseDifference[i]};
    const std::array<const char*, 3> formats = {"%.2f", "%.4f", "%.2f"};
    for (std::size_t v = 0; v < values.size(); ++v) {
        std::snprintf(cell, sizeof cell, formats[v], values[v]);
        cells[v + 1] = cell;
    }
    return cells;
}

std::string chainHeading(const Chain& c) {
    char text[64];
    std::snprintf(text, sizeof text, lang::tr("цепочка %d"), c.number);
    return text;
}

RecordLayout recordLayout(cairo_t* cr, const std::vector<Chain>& chains, const Records& records, double top) {
    RecordLayout l;
    std::array<double, RECORD_HEADS.size()> width{};
    for (std::size_t i = 0; i < RECORD_HEADS.size(); ++i) width[i] = textWidth(cr, RECORD_HEADS[i], TABLE_TEXT);
    double headings = 0.0;
    for (const Chain& c : chains) {
        headings = std::max(headings, CHIP_ROOM + textWidth(cr, chainHeading(c).c_str(), TABLE_TEXT, true));
        for (int16_t r : c.records) {
            const auto cells = recordCells(records, r);
            for (std::size_t i = 0; i < cells.size(); ++i)
                width[i] = std::max(width[i], textWidth(cr, cells[i].c_str(), TABLE_TEXT));
        }
    }
    double x = 0.0;
    for (std::size_t i = 0; i < width.size(); ++i) {
        x += width[i] + (i > 0 ? COLUMN_GAP : 0.0);
        l.right[i] = x;
    }
    l.groupWidth = std::max(x, headings);
    l.groups = std::max(1, static_cast<int>((CONTENT_WIDTH + GROUP_GAP) / (l.groupWidth + GROUP_GAP)));
    l.rows = std::max(1, static_cast<int>((PAGE_BOTTOM - top) / TABLE_LINE) - 2);
    return l;
}

void drawRecordHeads(cairo_t* cr, const RecordLayout& l, double pageTop) {
    setColour(cr, programColour(bgi::BLACK));
    for (int g = 0; g < l.groups; ++g) {
        const double x = MARGIN + g * (l.groupWidth + GROUP_GAP);
        for (std::size_t i = 0; i < RECORD_HEADS.size(); ++i)
            drawText(cr, x + l.right[i], pageTop + TABLE_LINE, RECORD_HEADS[i], TABLE_TEXT, Align::RIGHT);
        drawRule(cr, x, pageTop + TABLE_LINE * 1.3, l.groupWidth);
    }
}

void drawRecordTable(cairo_t* cr, const std::vector<Chain>& chains, const Records& records, double top) {
    const RecordLayout l = recordLayout(cr, chains, records, top);
    drawRecordHeads(cr, l, top);
    int row = 0;
    double pageTop = top;
    auto position = [&](double& x, double& y) {
        if (row == l.rows * l.groups) {
            pageTop = newPage(cr, lang::tr("Результаты по цепочкам (продолжение)"));
            drawRecordHeads(cr, l, pageTop);
            row = 0;
        }
        x = MARGIN + static_cast<double>(row / l.rows) * (l.groupWidth + GROUP_GAP);
        y = pageTop + TABLE_LINE * static_cast<double>(row % l.rows + 2);
        ++row;
    };
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const Chain& c = chains[k];
        double x = 0, y = 0;
        position(x, y);
        drawChip(cr, x, y, k, TABLE_TEXT);
        drawText(cr, x + CHIP_ROOM, y, chainHeading(c).c_str(), TABLE_TEXT, Align::LEFT, false, true);
        for (int16_t i : c.records) {
            position(x, y);
            // The suspect point in red, as its ring in the plots.
            const bool suspect =
                c.fit.verdict == Verdict::SUSPECT_POINT && records.exact.frequency[i] == c.fit.suspect.frequencyHz;
            setColour(cr, programColour(suspect ? bgi::RED : bgi::BLACK));
            const auto cells = recordCells(records, i);
            for (std::size_t v = 0; v < cells.size(); ++v)
                drawText(cr, x + l.right[v], y, cells[v].c_str(), TABLE_TEXT, Align::RIGHT, false, suspect);
        }
        setColour(cr, programColour(bgi::BLACK));
    }
}

// The first page's heading: the file's name, and the counts beside it or below when the name
// leaves no room; returns where the content begins.
double drawFirstHeading(cairo_t* cr, const std::string& name, const Records& records, std::size_t chains) {
    setColour(cr, programColour(bgi::BLACK));
    char counts[96];
    std::snprintf(counts, sizeof counts, lang::tr("записей: %d, цепочек: %zu"), records.table.resultCount, chains);
    const double countsWidth = textWidth(cr, counts, COUNTS_TEXT);
    const double nameWidth = shownWidth(cr, name.c_str(), HEADING_TEXT, true);
    const bool beside = nameWidth + 2.0 * COLUMN_GAP + countsWidth <= CONTENT_WIDTH;
    const double size = std::max(MIN_HEADING_TEXT, std::min(HEADING_TEXT, HEADING_TEXT * CONTENT_WIDTH / nameWidth));
    drawShown(cr, MARGIN, MARGIN + 6, name.c_str(), size, Align::LEFT, false, true);
    if (beside) {
        drawText(cr, PAGE_WIDTH - MARGIN, MARGIN + 6, counts, COUNTS_TEXT, Align::RIGHT);
        return MARGIN + 18;
    }
    drawText(cr, MARGIN, MARGIN + 6 + TABLE_LINE * 1.4, counts, COUNTS_TEXT, Align::LEFT);
    return MARGIN + 18 + TABLE_LINE * 1.4;
}

}  // namespace

bool writePdfReport(std::FILE* stream, const char* fileName, const Records& records, const std::vector<Chain>& chains) {
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(writeToStream, stream, PAGE_WIDTH, PAGE_HEIGHT);
    const std::string name = validUtf8(fileName);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, name.c_str());
    cairo_t* cr = cairo_create(surface);
    double y = drawFirstHeading(cr, name, records, chains.size());
    for (Characteristic view : {Characteristic::AMPLITUDE, Characteristic::PHASE}) {
        cairo_save(cr);
        cairo_translate(cr, MARGIN, y);
        drawCharacteristic(cr, chains, view, CONTENT_WIDTH, PLOT_BOX_HEIGHT);
        cairo_restore(cr);
        y += PLOT_BOX_HEIGHT + 8;
    }
    drawFitTable(cr, chains, y);
    drawRecordTable(cr, chains, records, newPage(cr, lang::tr("Результаты по цепочкам")));
    cairo_show_page(cr);
    return finishFileSurface(cr, surface);
}

}  // namespace report
