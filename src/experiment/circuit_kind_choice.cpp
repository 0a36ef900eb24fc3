// The circuit kind screen.
#include "experiment/circuit_kind_choice.h"

#include <array>

#include "experiment/experiment_screen.h"
#include "experiment/signals.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "ui/key_wait.h"
#include "ui/panel.h"

namespace experiment {

namespace {

// Lets the student pick the series or parallel circuit before a measurement, with wiring
// instructions drawn over the current screen. Each SPACE flips the shared circuitKind and redraws
// its name; ENTER or ESC ends the loop, and that key goes back to the caller. The flip takes
// effect at once, so leaving with ESC keeps the kind last shown.
constexpr auto LINE_1 = "Собеpите электpическую схему,"_cp866;
constexpr auto LINE_2 = "для изучения явления резонанса "_cp866;
constexpr auto LINE_3 = "в цепи переменного тока."_cp866;
constexpr auto LINE_4 = "На вход 1 подайте сигнал с генератора,"_cp866;
constexpr auto LINE_5 = "на вход 2 - с исследуемого элемента."_cp866;
constexpr auto LINE_6 = " "_cp866;
constexpr auto LINE_7 = "  <ПРОБЕЛ>   -    смена типа контуpа     "_cp866;
constexpr auto LINE_8 = "          (последовательный-паpаллельный)"_cp866;
constexpr auto LINE_9 = "  <ENTER>    -    начинаем эксперимент.  "_cp866;
constexpr auto LINE_10 = "  <ESC>      -    отказ от эксперимента. "_cp866;
const std::array<const char*, 10> INSTRUCTIONS = {LINE_1, LINE_2, LINE_3, LINE_4, LINE_5,
                                                  LINE_6, LINE_7, LINE_8, LINE_9, LINE_10};

constexpr auto SERIES_NAME = "Последовательный контуp"_cp866;
constexpr auto PARALLEL_NAME = "Паpаллельный контуp"_cp866;

}  // namespace

int16_t chooseCircuitKind() {
    const ExperimentScreen& r = experimentScreen;
    ui::flushKeys();
    // A copy, because the border is fitted to the instruction panel here and the shared frame must
    // stay as computed for later screens.
    ui::BorderFrame frame = r.frame;
    ui::setBorderFromPanel(frame, r.instruction);
    // Must come before the drawing, or the restore would bring back the border instead of what lay
    // under it.
    ui::SavedArea saved = ui::saveUnderBorder(frame);
    ui::drawBorder(frame);
    ui::drawTextPanel(r.instruction, static_cast<int16_t>(INSTRUCTIONS.size()), INSTRUCTIONS.data());

    ui::Panel kind = r.kind;
    bios::KeyCode key = 0;
    for (;;) {
        // Set on every pass, since SPACE may have changed the kind.
        kind.caption = circuitKind == CircuitKind::PARALLEL ? PARALLEL_NAME.c_str() : SERIES_NAME.c_str();
        ui::drawPanel(kind);
        key = ui::readKeyAmong({bios::KEY_SPACE, bios::KEY_ENTER, bios::KEY_ESC});
        if (key != bios::KEY_SPACE) break;
        circuitKind = circuitKind == CircuitKind::PARALLEL ? CircuitKind::SERIES : CircuitKind::PARALLEL;
    }

    // The kind Panel lies below the saved area and stays until the next screen clears it.
    ui::restoreUnderBorder(frame, saved);
    ui::flushKeys();
    return key;
}

}  // namespace experiment
