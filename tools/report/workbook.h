// The spreadsheet of a report, NAME.xlsx: numbers as numbers whatever the reader's locale, one
// sheet of the records and one of the fits, headers with their units.
#pragma once

#include <vector>

#include "chains.h"

namespace report {

// Writes the workbook under path; false when the library reported an error.
bool writeWorkbook(const char* path, const Records& records, const std::vector<Chain>& chains);

}  // namespace report
