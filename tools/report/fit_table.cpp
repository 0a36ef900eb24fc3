// The terminal fit table.
#include "fit_table.h"
#include "platform/lang.h"

#include <algorithm>
#include <cmath>

namespace report {

namespace {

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
    return "";
}

std::string withSigma(double value, double sigma) {
    int decimals = MAX_DECIMALS;
    if (sigma > 0.0 && std::isfinite(sigma))
        decimals = std::clamp(1 - static_cast<int>(std::floor(std::log10(sigma))), 0, MAX_DECIMALS);
    char text[96];
    std::snprintf(text, sizeof text, "%.*f ± %.*f", decimals, value, decimals, sigma);
    return text;
}

void printFitTable(std::FILE* stream, const char* fileName, const std::vector<Chain>& chains) {
    std::size_t records = 0;
    for (const Chain& c : chains) records += c.points.size();
    std::fprintf(stream, "%s: %zu records in %zu chains\n", fileName, records, chains.size());
    std::fprintf(stream, "%5s %7s  %-8s %-20s %-18s %-18s %s\n", "chain", "records", "kind", "f0 (Hz)", "Q",
                 "bandwidth (Hz)", "fit");
    for (const Chain& c : chains) {
        const ResonanceFit& f = c.fit;
        std::fprintf(stream, "%5d %7zu  %-8s ", c.number, c.points.size(),
                     f.verdict == Verdict::OK ? kindText(kindOf(f.form)) : "-");
        // The ± sign is two bytes in UTF-8: the fields are padded by hand.
        if (f.verdict == Verdict::OK) {
            for (const auto& [text, width] :
                 {std::pair{withSigma(f.f0Hz, f.f0SigmaHz), 20}, std::pair{withSigma(f.q, f.qSigma), 18},
                  std::pair{withSigma(f.bandwidthHz, f.bandwidthSigmaHz), 18}})
                std::fprintf(stream, "%s%*s ", text.c_str(), std::max(0, width - int(text.size()) + 1), "");
        } else {
            std::fprintf(stream, "%-20s %-18s %-18s ", "-", "-", "-");
        }
        std::fprintf(stream, "%s\n", verdictText(f.verdict));
    }
}

}  // namespace report
