// The processing screen: the kept experiment plotted again, the choice between processing by
// hand and automatic processing, and the path chosen, up to a recorded result.
#pragma once

#include <cstdint>

#include "ui/menu_outcome.h"
#include "ui/panel.h"

namespace processing {

// What the mode menu chose.
enum class ProcessingMode : uint8_t { MANUAL, AUTOMATIC, CANCELLED };

// The last choice of the mode menu (ESC counts as CANCELLED); written by chooseProcessingMode.
extern ProcessingMode processingMode;

// Records of the screen, computed from the screen metrics before each use.
struct ProcessingScreen {
    ui::Panel noData;
    ui::Panel signalFrame;  // the whole plot: tick labels, titles and legend lie on it
    ui::Panel signalArea;   // the plotting area
    ui::Panel modeCell;     // cell (1, 1) of the mode menu
    ui::Panel modeTitle;
    ui::Panel gate;
    ui::Panel manualHelp;
    ui::Panel automaticHelp;  // taller for a parallel circuit
    ui::BorderFrame frame;
};
// Written by computeProcessingScreen.
extern ProcessingScreen processingScreen;

void computeProcessingScreen();

// Handler of the main menu's Processing entry: NOTHING_DONE when no kept experiment awaits
// processing (the menu stays as it was), DONE otherwise (the main screen is redrawn).
ui::HandlerResult runProcessing();

// The mode menu over the plot; leaves the choice in processingMode.
void chooseProcessingMode();

// 0 when enough manual processings were graded correct; otherwise the gate panel until a key,
// and ESC: the automatic path is refused this time.
int16_t checkAutomaticAllowed();

// The help panels until ENTER or ESC; return that key.
int16_t showManualHelp();
int16_t showAutomaticHelp();

// Fit, display and recording of the kept experiment: true when a result was recorded, false when
// the fit failed or the student refused at the display or the recording.
bool processAutomatically();

// The screen's globals back to their start state (for tests).
void resetProcessingScreen();

}  // namespace processing
