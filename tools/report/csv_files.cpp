// The CSV files: UTF-8, a header row, '.' as the decimal point, LF line ends.
#include "csv_files.h"

namespace report {

// Both writers print straight to the caller's stream, leave it open and report success from its
// error flag. One gives a row per record with the exact values of the file, the other a row per
// chain with its fit, in the order of the vector. The decimal point comes from the C numeric
// locale, so that locale must use '.'.
bool writeRecordsCsv(std::FILE* stream, const Records& records) {
    const results::ResultsTable& table = records.table;
    std::fputs("record,chain,frequency_hz,amplitude_ratio,phase_deg\n", stream);
    // Six decimals, as the results file holds them.
    for (int i = 0; i < table.resultCount; ++i)
        std::fprintf(stream, "%d,%d,%.6f,%.6f,%.6f\n", i + 1, table.chainNumber[i], records.exact.frequency[i],
                     records.exact.amplitudeRatio[i], records.exact.phaseDifference[i]);
    // The error flag stays set once a write has failed, so one test here covers the header and
    // every row.
    return std::ferror(stream) == 0;
}

// Every row has the header's 27 fields: 2 + 8 + 1 + 7 + 9, in the groups written below. A group
// without values is written as bare commas, so a new column needs a change in the header, the
// format and each empty variant.
bool writeFitCsv(std::FILE* stream, const std::vector<Chain>& chains) {
    // The columns of earlier reports first, the newer ones after the verdict.
    std::fputs(
        "chain,records,f0_hz,f0_sigma_hz,q,q_sigma,bandwidth_hz,bandwidth_sigma_hz,peak_ratio,residual_rms,"
        "verdict,kind,gain,gain_sigma,delay_ms,delay_sigma_ms,ratio_noise,phase_noise_deg,suspect_hz,"
        "suspect_deviation,without_f0_hz,without_f0_sigma_hz,without_q,without_q_sigma,without_bandwidth_hz,"
        "without_bandwidth_sigma_hz,without_verdict\n",
        stream);
    for (const Chain& c : chains) {
        const ResonanceFit& f = c.fit;
        std::fprintf(stream, "%d,%zu,", c.number, c.points.size());
        const bool ok = hasValues(f.verdict);
        // Blank fields, not zeros, so that a chain without a fit can't be read as one with f0 = 0.
        if (ok)
            std::fprintf(stream, "%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,", f.f0Hz, f.f0SigmaHz, f.q, f.qSigma,
                         f.bandwidthHz, f.bandwidthSigmaHz, f.peakRatio, f.residualRms);
        else
            std::fputs(",,,,,,,,", stream);
        std::fprintf(stream, "%s,", verdictText(f.verdict));
        // The delay is held in seconds and written in milliseconds: 0.0005 becomes 0.5.
        if (ok)
            std::fprintf(stream, "%s,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,", kindText(kindOf(f.form)), f.gain, f.gainSigma,
                         f.delayS * 1e3, f.delaySigmaS * 1e3, f.ratioNoise, f.phaseNoiseDeg);
        else
            std::fputs(",,,,,,,", stream);
        const SuspectPoint& s = f.suspect;
        // This group ends the row, so its nine empty fields take eight commas and the line end. If
        // the fit without the suspect point has no values, the frequency, the deviation and that
        // verdict are still written, around six empty fields.
        if (f.verdict != Verdict::SUSPECT_POINT)
            std::fputs(",,,,,,,,\n", stream);
        else if (hasValues(s.verdictWithout))
            std::fprintf(stream, "%.6g,%.3g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%s\n", s.frequencyHz, s.deviation, s.f0Hz,
                         s.f0SigmaHz, s.q, s.qSigma, s.bandwidthHz, s.bandwidthSigmaHz, verdictText(s.verdictWithout));
        else
            std::fprintf(stream, "%.6g,%.3g,,,,,,,%s\n", s.frequencyHz, s.deviation, verdictText(s.verdictWithout));
    }
    return std::ferror(stream) == 0;
}

}  // namespace report
