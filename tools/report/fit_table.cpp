// The terminal fit table.
#include "fit_table.h"
#include "platform/lang.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace report {

namespace {

// The most decimals withSigma prints, and the number it uses when σ is zero, negative or not
// finite.
constexpr int MAX_DECIMALS = 6;

}  // namespace

const char* verdictWords(Verdict verdict) {
    switch (verdict) {
        case Verdict::OK: return lang::tr("годится");
        case Verdict::TOO_FEW_POINTS: return lang::tr("мало точек");
        case Verdict::PEAK_NOT_COVERED: return lang::tr("пик не охвачен");
        case Verdict::MODEL_DOES_NOT_FIT: return lang::tr("модель не подходит");
        case Verdict::SUSPECT_POINT: return lang::tr("подозрительная точка");
    }
    // Reached only by a value that is none of the enumerators above.
    return "";
}

const char* kindWords(CircuitKind kind) {
    return kind == CircuitKind::SERIES ? lang::tr("последов.") : lang::tr("паралл.");
}

// Decimals follow the size of σ: for 0.047 the floor of log10 is −2, giving 3 decimals and
// "0.047"; for 250 the result of −1 is clamped to 0.
std::string withSigma(double value, double sigma) {
    int decimals = MAX_DECIMALS;
    if (sigma > 0.0 && std::isfinite(sigma))
        decimals = std::clamp(1 - static_cast<int>(std::floor(std::log10(sigma))), 0, MAX_DECIMALS);
    char text[96];
    std::snprintf(text, sizeof text, "%.*f ± %.*f", decimals, value, decimals, sigma);
    return text;
}

namespace {

using Row = std::array<std::string, 7>;

// The cells stand in the order of the heads in printFitTable. Dashes remain where the verdict
// comes without values.
Row rowOf(const Chain& c) {
    const ResonanceFit& f = c.fit;
    Row row{std::to_string(c.number), std::to_string(c.points.size()), "-", "-", "-", "-", verdictWords(f.verdict)};
    if (hasValues(f.verdict)) {
        row[2] = kindWords(kindOf(f.form));
        row[3] = withSigma(f.f0Hz, f.f0SigmaHz);
        row[4] = withSigma(f.q, f.qSigma);
        row[5] = withSigma(f.bandwidthHz, f.bandwidthSigmaHz);
    }
    // The frequency joins the verdict's cell, so it counts towards that column's width.
    if (f.verdict == Verdict::SUSPECT_POINT) {
        char point[64];
        std::snprintf(point, sizeof point, lang::tr(" (%.2f Гц)"), f.suspect.frequencyHz);
        row[6] += point;
    }
    return row;
}

}  // namespace

// Builds all rows as text before printing, since a column's width is known only after its last
// cell.
void printFitTable(std::FILE* stream, const char* fileName, const std::vector<Chain>& chains) {
    std::size_t records = 0;
    for (const Chain& c : chains) records += c.points.size();
    std::fprintf(stream, "%s: ", fileName);
    // The translated format must keep both conversions in this order; the cast matches %d.
    std::fprintf(stream, lang::tr("записей: %d, цепочек: %zu"), static_cast<int>(records), chains.size());
    std::fputc('\n', stream);
    // The heads are a row like the others, so they widen their columns too.
    std::vector<Row> rows = {{lang::tr("Цепочка"), lang::tr("Записей"), lang::tr("Вид"), lang::tr("f₀ (Гц)"), "Q",
                              lang::tr("Полоса (Гц)"), lang::tr("Итог")}};
    for (const Chain& c : chains) rows.push_back(rowOf(c));
    std::array<std::size_t, 7> width{};
    for (const Row& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], lang::columnsOf(row[i]));
    // The counts to the right, the rest to the left; padded by characters, not bytes.
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Cannot go below zero, as width[i] is the largest columnsOf in the column. A count
            // "12" in a column of 7 gets five spaces before it.
            const std::string pad(width[i] - lang::columnsOf(row[i]), ' ');
            // The last column gets no padding, so lines end without trailing spaces.
            line += i < 2 ? pad + row[i] : row[i] + (i + 1 < row.size() ? pad : "");
            if (i + 1 < row.size()) line += "  ";
        }
        std::fprintf(stream, "%s\n", line.c_str());
    }
}

}  // namespace report
