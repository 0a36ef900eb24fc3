// The report of one results file as a PDF of two A4 pages: the two characteristics and the fit
// table, then the records by chain.
#pragma once

#include <vector>

#include "chains.h"
#include "results/results_table.h"

namespace report {

// False when Cairo could not write the file.
bool writePdfReport(const char* path, const char* fileName, const results::ResultsTable& table,
                    const std::vector<Chain>& chains);

}  // namespace report
