// The exit dialog of the main menu: leave, clear the experiment memory, or stay.
#include <array>

#include "experiment/signals.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "results/autosave.h"
#include "shell/opening_screens.h"
#include "ui/panel.h"

namespace shell {

namespace {

constexpr auto EXIT_HEADING = "ЧТО ДЕЛАТЬ:"_cp866;
constexpr auto EXIT_LEAVE = "<ESC> - выход из пpогpаммы с очисткой памяти,"_cp866;
constexpr auto EXIT_CLEAR = "<DEL>  -  очистить память и веpнуться в пpогpамму,"_cp866;
constexpr auto EXIT_STAY = "<ENTER>  -  отказ от выхода без очистки памяти. "_cp866;
const std::array<const char*, 5> EXIT_LINES = {EXIT_HEADING, "", EXIT_LEAVE, EXIT_CLEAR, EXIT_STAY};

}  // namespace

int16_t runExitDialog(const ui::Panel& panel, const ui::BorderFrame& frame) {
    // The frame reaches lineCount pixels beyond the panel on every side.
    const int16_t left = static_cast<int16_t>(panel.x - frame.lineCount);
    const int16_t top = static_cast<int16_t>(panel.y - frame.lineCount);
    ui::SavedArea saved = ui::saveArea(left, top, static_cast<int16_t>(panel.x + panel.width + frame.lineCount),
                                       static_cast<int16_t>(panel.y + panel.height + frame.lineCount));
    ui::drawBorderAroundPanel(frame, panel);
    ui::drawTextPanel(panel, static_cast<int16_t>(EXIT_LINES.size()), EXIT_LINES.data());

    int key = 0;
    do {
        key = bios::bioskey(0);
    } while (key != bios::KEY_ESC && key != bios::KEY_DEL && key != bios::KEY_ENTER);

    ui::restoreArea(left, top, saved);
    if (key == bios::KEY_ESC) return -1;
    if (key == bios::KEY_DEL) {
        experiment::resetExperimentCounters();
        // Clearing the memory is a moment the student expects the results to be safe.
        results::tableChanged();
    }
    return 0;
}

}  // namespace shell
