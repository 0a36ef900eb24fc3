// The notices of the sound card's faults.
#include "experiment/card_notices.h"

#include <array>
#include <cstdio>

#include "experiment/experiment_screen.h"
#include "link/sound_card_unit.h"
#include "platform/cp866.h"
#include "platform/lang.h"
#include "ui/key_wait.h"

namespace experiment {
namespace {

// Turns the last fault recorded for the sound card into a framed four-line notice for the student
// and one line on standard error. The shared apparatus::lastCardFault selects both texts and
// apparatus::faultyInput refines those about a single input, so both must still hold the failed
// reading's values at the call. The terminal line goes out first, then the notice holds the
// program until a key.
constexpr auto ATTENTION = "Внимание !!!"_cp866;
constexpr auto ANY_KEY = "Нажмите любую клавишу."_cp866;
constexpr auto LOST_1 = "Звуковая карта отключена."_cp866;
constexpr auto LOST_2 = "Подключите её и повторите эксперимент."_cp866;
constexpr auto NOT_OPEN_1 = "Звуковая карта не открывается."_cp866;
constexpr auto NOT_OPEN_2 = "Проверьте, что она подключена."_cp866;
constexpr auto TIMED_OUT_1 = "Звуковая карта не дает отсчетов."_cp866;
constexpr auto TIMED_OUT_2 = "Закройте другие звуковые программы."_cp866;
constexpr auto CLIPPED_1 = "Сигнал на входе 1 выше предела карты."_cp866;
constexpr auto CLIPPED_2 = "Сигнал на входе 2 выше предела карты."_cp866;
constexpr auto CLIPPED_ADVICE = "Уменьшите уровень генератора (<DOWN>)."_cp866;
constexpr auto SILENT_1 = "На входе 1 нет сигнала."_cp866;
constexpr auto SILENT_2 = "На входе 2 нет сигнала."_cp866;
constexpr auto SILENT_ADVICE = "Проверьте подключение входов."_cp866;
constexpr auto NOT_GENERATOR_1 = "Вход 1 не слышит генератор карты."_cp866;
constexpr auto NOT_GENERATOR_2 = "Проверьте устройство, схему, калибровку."_cp866;
constexpr auto WRONG_LEVEL_1 = "Уровень генератора не тот, что при калибровке."_cp866;
constexpr auto WRONG_LEVEL_2 = "Верните громкость или откалибруйте снова."_cp866;
constexpr auto UNSTEADY_1 = "Сигнал изменился во время измерения."_cp866;
constexpr auto UNSTEADY_2 = "Проверьте контакты и повторите."_cp866;

// The same fault in one line on the standard error stream, for whoever looks after the lab.
const char* terminalLine(apparatus::CardReadFault fault) {
    using apparatus::CardReadFault;
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a fault is added. The texts are only marked here and go through lang::tr when printed.
    switch (fault) {
        case CardReadFault::NONE: return nullptr;
        case CardReadFault::NOT_OPEN: return lang::mark("звуковая карта не открывается");
        case CardReadFault::LOST: return lang::mark("звуковая карта отключена");
        case CardReadFault::TIMED_OUT: return lang::mark("звуковая карта не дает отсчетов");
        case CardReadFault::CLIPPED: return lang::mark("сигнал выше предела карты");
        case CardReadFault::SILENT: return lang::mark("на входе нет сигнала");
        case CardReadFault::NOT_GENERATOR: return lang::mark("вход 1 не слышит генератор карты");
        case CardReadFault::WRONG_LEVEL: return lang::mark("уровень генератора не тот, что при калибровке");
        case CardReadFault::UNSTEADY: return lang::mark("сигнал изменился во время измерения");
    }
    // Reached only by a value outside the enumerators; the null makes the caller print nothing.
    return nullptr;
}

}  // namespace

void showCardFaultNotice() {
    using apparatus::CardReadFault;
    // A value other than 2, zero included, selects the input 1 wording in the notice.
    const bool second = apparatus::faultyInput == 2;
    // Starts as the complete NOT_OPEN notice; the cases replace just the two middle lines, so the
    // heading and the key prompt are the same for every fault.
    std::array<const char*, 4> lines = {ATTENTION, NOT_OPEN_1, NOT_OPEN_2, ANY_KEY};
    switch (apparatus::lastCardFault) {
        case CardReadFault::LOST: lines[1] = LOST_1, lines[2] = LOST_2; break;
        case CardReadFault::TIMED_OUT: lines[1] = TIMED_OUT_1, lines[2] = TIMED_OUT_2; break;
        case CardReadFault::CLIPPED: lines[1] = second ? CLIPPED_2 : CLIPPED_1, lines[2] = CLIPPED_ADVICE; break;
        case CardReadFault::SILENT: lines[1] = second ? SILENT_2 : SILENT_1, lines[2] = SILENT_ADVICE; break;
        case CardReadFault::NOT_GENERATOR: lines[1] = NOT_GENERATOR_1, lines[2] = NOT_GENERATOR_2; break;
        case CardReadFault::WRONG_LEVEL: lines[1] = WRONG_LEVEL_1, lines[2] = WRONG_LEVEL_2; break;
        case CardReadFault::UNSTEADY: lines[1] = UNSTEADY_1, lines[2] = UNSTEADY_2; break;
        // Both keep the initial texts, so a call without a recorded fault still shows a full
        // notice, while terminalLine returns null for NONE and standard error stays silent.
        case CardReadFault::NONE:
        case CardReadFault::NOT_OPEN: break;
    }
    if (const char* line = terminalLine(apparatus::lastCardFault)) {
        // The input number is added just for the two faults tied to one input: CLIPPED with
        // faultyInput 2 ends in 2 and pairs with CLIPPED_2 on screen, whereas with 0 the line has
        // no number.
        if (apparatus::faultyInput > 0 && (apparatus::lastCardFault == apparatus::CardReadFault::CLIPPED ||
                                           apparatus::lastCardFault == apparatus::CardReadFault::SILENT))
            std::fprintf(stderr, "resonance-apparatus: %s %d\n", lang::tr(line), apparatus::faultyInput);
        else
            std::fprintf(stderr, "resonance-apparatus: %s\n", lang::tr(line));
    }
    const ExperimentScreen& r = experimentScreen;
    // Keys typed ahead would otherwise dismiss the notice before it is read.
    ui::flushKeys();
    ui::showFramedTextUntilKey(r.frame, r.notice, static_cast<int16_t>(lines.size()), lines.data());
    ui::flushKeys();
}

}  // namespace experiment
