// The program from start-up to exit: graphics, opening screens, main menu, title screen, end.
#include "shell/program.h"

#include "link/operating_mode.h"
#include "platform/graphics.h"
#include "shell/experiment_memory.h"
#include "shell/main_menu.h"
#include "shell/opening_screens.h"
#include "shell/screen_setup.h"

namespace shell {

int runProgram() {
    if (!startGraphics()) return 1;
    setUpScreen();
    for (;;) {
        showWelcome();
        showUniversity();
        // ESC on the first title screen of a pass still leads to the main menu.
        showTitle();
        runMainMenu();
        if (showTitle() == 0) break;
    }
    resetExperimentMemory();
    bgi::closegraph();
    return 0;
}

void resetShell() {
    resetScreenSetup();
    resetMainMenu();
    apparatus::operatingMode = apparatus::OPERATING_MODE_START;
}

}  // namespace shell
