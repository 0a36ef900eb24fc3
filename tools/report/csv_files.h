// The two spreadsheet files of a report: the records, and the fit of every chain.
#pragma once

#include <cstdio>
#include <vector>

#include "chains.h"

namespace report {

// One row per record in table order: record, chain, frequency_hz, amplitude_ratio, phase_deg.
// False when the stream reported an error.
bool writeRecordsCsv(std::FILE* stream, const Records& records);

// One row per chain: chain, records, f0_hz, f0_sigma_hz, q, q_sigma, bandwidth_hz,
// bandwidth_sigma_hz, peak_ratio, residual_rms, verdict, kind, gain, gain_sigma, delay_ms,
// delay_sigma_ms, ratio_noise, phase_noise_deg, then for a suspect point suspect_hz,
// suspect_deviation and f0_hz, f0_sigma_hz, q, q_sigma, bandwidth_hz, bandwidth_sigma_hz and the
// verdict of the fit without it; a chain without a fit has its verdict and no numbers.
bool writeFitCsv(std::FILE* stream, const std::vector<Chain>& chains);

}  // namespace report
