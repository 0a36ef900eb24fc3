// The CSV files: UTF-8, a header row, '.' as the decimal point, LF line ends.
#include "csv_files.h"

namespace report {

bool writeRecordsCsv(std::FILE* stream, const results::ResultsTable& table) {
    std::fputs("record,chain,frequency_hz,amplitude_ratio,phase_deg\n", stream);
    // Six decimals, as the results file holds them.
    for (int i = 0; i < table.resultCount; ++i)
        std::fprintf(stream, "%d,%d,%.6f,%.6f,%.6f\n", i + 1, table.chainNumber[i], double(table.frequency[i]),
                     double(table.amplitudeRatio[i]), double(table.phaseDifference[i]));
    return std::ferror(stream) == 0;
}

bool writeFitCsv(std::FILE* stream, const std::vector<Chain>& chains) {
    // The columns of earlier reports first, the newer ones after the verdict.
    std::fputs(
        "chain,records,f0_hz,f0_sigma_hz,q,q_sigma,bandwidth_hz,bandwidth_sigma_hz,peak_ratio,residual_rms,"
        "verdict,kind,gain,gain_sigma,delay_ms,delay_sigma_ms,ratio_noise,phase_noise_deg\n",
        stream);
    for (const Chain& c : chains) {
        const ResonanceFit& f = c.fit;
        std::fprintf(stream, "%d,%zu,", c.number, c.points.size());
        const bool ok = f.verdict == Verdict::OK;
        if (ok)
            std::fprintf(stream, "%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,", f.f0Hz, f.f0SigmaHz, f.q, f.qSigma,
                         f.bandwidthHz, f.bandwidthSigmaHz, f.peakRatio, f.residualRms);
        else
            std::fputs(",,,,,,,,", stream);
        std::fprintf(stream, "%s,", verdictText(f.verdict));
        if (ok)
            std::fprintf(stream, "%s,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g\n", kindText(kindOf(f.form)), f.gain, f.gainSigma,
                         f.delayS * 1e3, f.delaySigmaS * 1e3, f.ratioNoise, f.phaseNoiseDeg);
        else
            std::fputs(",,,,,,\n", stream);
    }
    return std::ferror(stream) == 0;
}

}  // namespace report
