// The report of one results file as a PDF of A4 pages: the two characteristics and the fit
// table (with a note for every suspect point), then the records by chain; the tables run on over
// as many pages as they need.
#pragma once

#include <cstdio>
#include <vector>

#include "chains.h"

namespace report {

// Into a stream; false when Cairo or the stream reported an error.
bool writePdfReport(std::FILE* stream, const char* fileName, const Records& records, const std::vector<Chain>& chains);

}  // namespace report
