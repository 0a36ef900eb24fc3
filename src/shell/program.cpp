// The program from start-up to exit: graphics, opening screens, main menu, title screen, end.
#include "shell/program.h"

#include "analysis/analysis_reset.h"
#include "experiment/signals.h"
#include "platform/graphics.h"
#include "results/autosave.h"
#include "shell/config.h"
#include "shell/main_menu.h"
#include "shell/opening_screens.h"
#include "shell/results_keeping.h"
#include "shell/screen_setup.h"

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
    // The top layer's reset takes every layer below it along.
    analysis::resetAnalysis();
    resetShell();
}

}  // namespace shell
