// The results' reset.
#include "results/results_reset.h"

#include "results/autosave.h"
#include "results/results_table.h"

namespace results {

void resetResults() {
    resetResultsTable();
    stopAutosave();
}

}  // namespace results
