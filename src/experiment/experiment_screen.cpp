// The records of the measurement run's screens.
#include "experiment/experiment_screen.h"

#include "platform/graphics.h"
#include "ui/screen.h"

namespace experiment {

// Lays out the panels of the measurement run as fractions of the current screen size and character
// cell, and keeps them in one shared record. Each computation overwrites the whole layout, so it
// has to run before anything is drawn from the record.
ExperimentScreen experimentScreen{};

void computeExperimentScreen() {
    const ui::ScreenMetrics& m = ui::screen;
    using namespace bgi;
    ExperimentScreen& r = experimentScreen;
    r.instruction =
        ui::rolePanel(m.width / 6, m.width * 2 / 3, m.height / 3, m.height / 4, LIGHTGRAY, LIGHTGRAY, BLACK, " ");
    r.kind = ui::rolePanel(m.width / 3, m.width / 3, m.height * 2 / 3, m.charHeight * 2, LIGHTGRAY, LIGHTGRAY, BLACK);
    r.wait = ui::rolePanel(m.width / 3, m.width / 3, m.height / 3, m.height / 8, LIGHTGRAY, LIGHTGRAY, BLACK);
    r.plotFrame = ui::rolePanel(m.charWidth, m.width - 2 * m.charWidth, m.height / 8, m.height * 3 / 4, LIGHTGRAY,
                                LIGHTGRAY, BLACK);
    const ui::Panel& outer = r.plotFrame;
    // Derived from plotFrame, which must be set first. With 8-pixel characters the area starts 44
    // pixels in and is 56 narrower, leaving 12 at the right.
    r.plotArea = ui::rolePanel(outer.x + m.charWidth * 11 / 2, outer.width - 7 * m.charWidth, outer.y + m.charHeight,
                               outer.height - 4 * m.charHeight, WHITE, DARKGRAY, BLACK);
    // Over the wait Panel, in the colours of the program's other warnings.
    r.notice = ui::rolePanel(m.width / 6, m.width * 2 / 3, m.height / 3, m.height / 4, LIGHTGRAY, LIGHTRED, YELLOW);
    r.frame = ui::dialogFrame();
}

void resetExperimentScreen() { experimentScreen = ExperimentScreen{}; }

}  // namespace experiment
