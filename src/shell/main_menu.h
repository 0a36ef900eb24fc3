// The main menu: title lines, the four entries in a bevelled frame, the exit dialog behind ESC.
#pragma once

#include <cstdint>

#include "ui/menu.h"
#include "ui/panel.h"

namespace shell {

// Records of the main screen, rebuilt from the screen metrics each time the main menu is entered.
struct MainMenuRecords {
    ui::Panel cell;       // cell (1, 1) of the menu
    ui::Panel linkPanel;  // the link start's messages
    ui::Panel exitPanel;  // the exit dialog
    ui::BorderFrame frame;
};

// Written by runMainMenu; the menu keeps its highlighted row while the main menu runs.
extern MainMenuRecords mainMenuRecords;
extern ui::Menu mainMenu;

// Computes the records for the current screen metrics and colour scheme.
void computeMainMenuRecords();
// Runs the main menu (after the link start in Apparatus mode); returns 1 once it has been left,
// by a confirmed exit or because the link did not start.
int16_t runMainMenu();
// Puts the menu back to row 1 with zero geometry (for tests).
void resetMainMenu();

}  // namespace shell
