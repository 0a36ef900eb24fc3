// The results' reset.
#include "results/results_reset.h"

#include "results/autosave.h"
#include "results/results_table.h"
#include "ui/ui_reset.h"

namespace results {

void resetResults() {
    ui::resetUi();
    resetResultsTable();
    stopAutosave();
}

}  // namespace results
