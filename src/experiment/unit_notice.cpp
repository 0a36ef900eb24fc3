// The measuring unit's notices.
#include "experiment/unit_notice.h"

#include <cstdio>

#include "experiment/experiment_screen.h"
#include "ui/key_wait.h"

namespace experiment {

void showUnitNotice(const apparatus::UnitNotice& notice) {
    // The same in one line for whoever looks after the lab.
    if (!notice.terminalLine.empty()) std::fprintf(stderr, "%s\n", notice.terminalLine.c_str());
    const ExperimentScreen& r = experimentScreen;
    ui::flushKeys();
    ui::showFramedTextUntilKey(r.frame, r.notice, notice.lineCount, notice.lines.data());
    ui::flushKeys();
}

}  // namespace experiment
