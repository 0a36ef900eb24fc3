// The program from start-up to exit: graphics, opening screens, main menu, title screen, end.
#include "shell/program.h"

#include "analysis/analysis_reset.h"
#include "experiment/experiment_reset.h"
#include "experiment/signals.h"
#include "link/link_reset.h"
#include "platform/graphics.h"
#include "plot/plot_reset.h"
#include "processing/processing_reset.h"
#include "results/autosave.h"
#include "results/results_reset.h"
#include "shell/config.h"
#include "shell/main_menu.h"
#include "shell/opening_screens.h"
#include "shell/results_keeping.h"
#include "shell/screen_setup.h"
#include "ui/ui_reset.h"

namespace shell {

bool autosaveResults = false;
bool useUserFolder = false;

void keepResultsOnDisk(bool inUserFolder) {
    autosaveResults = true;
    useUserFolder = inUserFolder;
}

int runProgram() {
    if (autosaveResults) chooseWorkFolder(useUserFolder);
    if (!startGraphics()) return 1;
    if (autosaveResults) startKeepingResults();
    for (;;) {
        showWelcome();
        showUniversity();
        // ESC on the first title screen of a pass still leads to the main menu.
        showTitle();
        runMainMenu();
        if (showTitle() == 0) break;
    }
    experiment::resetExperimentCounters();
    results::stopAutosave();
    bgi::closegraph();
    return 0;
}

void resetShell() {
    autosaveResults = false;
    useUserFolder = false;
    resetResultsKeeping();
    resetConfig();
    resetMainMenu();
}

void resetProgram() {
    // Each folder resets only its own globals: all of them, bottom up as the house's map lists them.
    ui::resetUi();
    results::resetResults();
    apparatus::resetLink();
    plot::resetPlot();
    experiment::resetExperiment();
    processing::resetProcessing();
    analysis::resetAnalysis();
    resetShell();
}

}  // namespace shell
