// Saving the results table to a file and loading it from one, through the file dialog, with
// their messages.
#pragma once

#include <cstdint>

#include "results/results_file.h"

namespace analysis {

// The text of the notice that a save failed, for the fault and the system's error number.
const char* saveFailureText(results::SaveFault fault, int systemError);

// -1 if no file was chosen or nothing could be saved (the earlier file then stays as it was),
// else 0.
int16_t saveResultsFile();

// -1 if no file was chosen or the file was rejected (nothing changes then), else 0.
int16_t loadResultsFile();

// Replaces the results table with a table read from a file, and numbers the next experiment
// after its records: the one place where a load changes the table.
void adoptLoadedResults(const results::ResultsTable& table);

}  // namespace analysis
