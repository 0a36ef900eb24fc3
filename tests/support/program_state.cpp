/*
 * Puts the program back to its start state by calling the reset function of one subsystem after
 * another: screen, menus and key waits first, then plot, link, configuration, experiment and
 * results table, and the shell last. The state lives in those subsystems; none is kept here.
 */
#include "program_state.h"

#include "analysis/results_table.h"
#include "experiment/circuit_model.h"
#include "experiment/frequency_selection.h"
#include "experiment/measurement_run.h"
#include "experiment/signals.h"
#include "link/serial_port.h"
#include "plot/curve.h"
#include "plot/plot_frame.h"
#include "plot/plot_range.h"
#include "shell/config.h"
#include "shell/program.h"
#include "ui/key_wait.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace tests {

void resetProgramState() {
    ui::resetScreen();
    ui::resetMenus();
    ui::resetKeyWaits();
    plot::resetPlotRange();
    plot::resetLabelFormats();
    plot::resetLastPoint();
    apparatus::resetLink();
    shell::resetConfig();
    experiment::resetSignalSet();
    experiment::resetRandom();
    experiment::resetFrequencySelection();
    experiment::resetMeasurementRun();
    analysis::resetResultsTable();
    shell::resetShell();
}

}  // namespace tests
