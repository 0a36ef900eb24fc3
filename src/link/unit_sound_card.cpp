// The sound card as the measuring unit: opened with its calibration at the link start, its
// generator on the left output, its level and calibration keys on the frequency screen, and a
// notice for each fault of a reading.
#include <string>
#include <string_view>

#include "link/measuring_unit.h"
#include "link/median_filter.h"
#include "link/sound_calibration.h"
#include "link/sound_card_unit.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/lang.h"
#include "platform/program_name.h"
#include "platform/sound_card.h"

namespace apparatus {
namespace {

constexpr auto WAIT = "Ждите !!!"_cp866;
constexpr auto OPENING = "Открывается звуковая карта."_cp866;
constexpr auto ATTENTION = "Внимание !!!"_cp866;
constexpr auto NOT_OPENED = "Сбой - звуковая карта не открывается."_cp866;
// A line of one space keeps a notice at three lines when there is nothing more to say, so that its
// count of 3 still matches the lines given.
constexpr auto BLANK = " "_cp866;
constexpr auto UNCALIBRATED_1 = "Звуковая карта не откалибрована:"_cp866;
constexpr auto UNCALIBRATED_2 = "отношения и фазы - с ее погрешностями."_cp866;
constexpr auto UNCALIBRATED_3 = "Калибровка - <F2> на экране частоты."_cp866;

// The number after the lines is how many of them are filled: three here, so the fourth place of
// the array stays null and must not be read as text. The notices of a reading's faults fill all
// four.
const UnitNotice CONNECTING_LINES{{WAIT, OPENING, BLANK}, 3, ""};
const UnitNotice FAILURE_LINES{{ATTENTION, NOT_OPENED, BLANK}, 3, ""};
const UnitNotice UNCALIBRATED_LINES{{UNCALIBRATED_1, UNCALIBRATED_2, UNCALIBRATED_3}, 3, ""};

// The wiring the chosen circuit needs, the card's inputs sharing one ground.
constexpr auto SERIES_WIRING = "Выход - 1 кОм - контур; вход 1 - выход, вход 2 - элемент"_cp866;
constexpr auto PARALLEL_WIRING = "Выход - 10 кОм - контур - земля; вход 1 - выход, вход 2 - контур"_cp866;

// The notices of a reading's faults.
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

// Why the card did not open, for the link start's screen and the terminal.
std::string openingText(platform::SoundCardFault fault, const std::string& device) {
    using platform::SoundCardFault;
    // LOST and MOVED share one text, since for the user the chosen card is gone in both cases.
    // TIMED_OUT leaves the switch for the general text at the end, as would a value outside the
    // enumeration. With no default label, a compiler can warn when a new fault has no case here.
    switch (fault) {
        case SoundCardFault::NONE: return "";
        case SoundCardFault::NO_DEVICE:
            // An empty device means the system's default, so there is no name to put into the text
            // and the message speaks of any card at all.
            if (device.empty()) return lang::tr("нет звуковой карты с линейным входом");
            return lang::withNames(
                lang::tr("звуковая карта %s не найдена: их список - resonance-apparatus --list-sound-cards"), {device});
        case SoundCardFault::MONO: return lang::tr("вход звуковой карты - моно: нужен стереофонический линейный вход");
        case SoundCardFault::NO_OUTPUT: return lang::tr("у звуковой карты нет выхода для генератора");
        case SoundCardFault::NO_ACCESS:
            return lang::tr("нет доступа к звуковой карте: ее не дает система или другая программа");
        case SoundCardFault::LOST:
        case SoundCardFault::MOVED: return lang::tr("звуковая карта отключена");
        case SoundCardFault::TIMED_OUT: break;
    }
    return lang::tr("звуковая карта не отвечает");
}

// A reading's fault in one line on the standard error stream, for whoever looks after the lab.
const char* terminalText(CardReadFault fault) {
    // The texts are returned untranslated, only marked; terminalLine passes them through lang::tr,
    // so the language is the one in force when the line is built. NONE gives null, which
    // terminalLine turns into an empty line.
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
    return nullptr;
}

// Builds the program's name, a colon and the translated text. The input's number follows only for
// the two faults that concern one input: CLIPPED with input 2 ends in " 2", while LOST with input
// 2 gets no number, because faultyInput says nothing about that fault.
std::string terminalLine(CardReadFault fault, int input) {
    const char* text = terminalText(fault);
    if (text == nullptr) return "";
    std::string line = std::string(platform::programName()) + ": " + lang::tr(text);
    // Which input clipped or heard nothing.
    if (input > 0 && (fault == CardReadFault::CLIPPED || fault == CardReadFault::SILENT))
        line += ' ' + std::to_string(input);
    return line;
}

// Starts from the complete notice for a card that does not open and replaces only the two middle
// lines, so the heading and the key prompt are the same for every fault. NONE keeps the starting
// text as well, so ask for a notice only after a reading has failed.
UnitNotice faultNotice(CardReadFault fault, int input) {
    // Any value other than 2, 0 included, selects the texts of input 1.
    const bool second = input == 2;
    UnitNotice notice{{ATTENTION, NOT_OPEN_1, NOT_OPEN_2, ANY_KEY}, 4, terminalLine(fault, input)};
    // A reference, so the assignments below change the notice that is returned and not a copy of
    // its lines.
    std::array<const char*, 4>& lines = notice.lines;
    switch (fault) {
        case CardReadFault::LOST: lines[1] = LOST_1, lines[2] = LOST_2; break;
        case CardReadFault::TIMED_OUT: lines[1] = TIMED_OUT_1, lines[2] = TIMED_OUT_2; break;
        case CardReadFault::CLIPPED: lines[1] = second ? CLIPPED_2 : CLIPPED_1, lines[2] = CLIPPED_ADVICE; break;
        case CardReadFault::SILENT: lines[1] = second ? SILENT_2 : SILENT_1, lines[2] = SILENT_ADVICE; break;
        case CardReadFault::NOT_GENERATOR: lines[1] = NOT_GENERATOR_1, lines[2] = NOT_GENERATOR_2; break;
        case CardReadFault::WRONG_LEVEL: lines[1] = WRONG_LEVEL_1, lines[2] = WRONG_LEVEL_2; break;
        case CardReadFault::UNSTEADY: lines[1] = UNSTEADY_1, lines[2] = UNSTEADY_2; break;
        case CardReadFault::NONE:
        case CardReadFault::NOT_OPEN: break;
    }
    return notice;
}

// The object holds no data of its own: the device, the calibration, the level and the last fault
// are globals shared with the sound card's other code. useDevice therefore has to come before
// begin, and readingNotice after the measurement that failed.
class SoundCardUnit final : public MeasuringUnit {
public:
    std::string_view word() const override { return SOUND_CARD_WORD; }
    // Only notes the name; nothing is opened until begin calls openSoundCard.
    void useDevice(const std::string& device) override { soundCardDevice = device; }

    UnitNotice connecting() const override { return CONNECTING_LINES; }

    // Opens the card first, because the calibration is looked up by the name of the card that was
    // really opened, which an empty soundCardDevice could not tell. On a fault it returns early
    // and leaves the calibration as it was.
    UnitStart begin() override {
        const platform::SoundCardFault fault = openSoundCard();
        if (fault != platform::SoundCardFault::NONE)
            return {.ready = false, .failure = FAILURE_LINES, .reason = openingText(fault, soundCardDevice)};
        // A calibration made with another card would correct this one with that one's errors.
        if (!soundCalibration.valid || soundCalibration.device != platform::soundCardName())
            (void)loadCalibration(platform::soundCardName());
        // The result of loadCalibration is dropped on purpose: a card without a calibration still
        // counts as started, and startNotice tells the user about it.
        return {};
    }

    // Meaningful only after begin, which may have replaced the calibration. An empty notice means
    // there is nothing to show.
    UnitNotice startNotice() const override { return soundCalibration.valid ? UnitNotice{} : UNCALIBRATED_LINES; }

    // Its generator would go on playing into the circuit.
    void rest() override { platform::soundCardClose(); }

    bool setGenerator(float hertz) override { return setSoundCardFrequency(hertz); }

    // The result of setting the frequency is not checked, since a card that is not working takes
    // the frequency when it is opened again; whether the measurement succeeded is decided by
    // readSoundCard alone.
    SignalsOutcome measure(int16_t frequencyHz, CircuitKind kind, Samples& input, Samples& output) override {
        (void)setSoundCardFrequency(static_cast<float>(frequencyHz));
        bios::delay(GENERATOR_SETTLE_MS);
        // On a fault input and output keep their former values, so returning here also keeps the
        // filters from running a second time over old samples. The reason stays in lastCardFault
        // and faultyInput for readingNotice.
        if (readSoundCard(input.data(), output.data(), kind) != CardReadFault::NONE) return SignalsOutcome::CARD_FAULT;
        // A median of three drops a lone spike: of 0.1, 0.9, 0.2 it keeps 0.2. Both inputs get the
        // same filter, so their ratio and phase are treated alike.
        medianFilter3(SIGNAL_SAMPLES, input.data());
        medianFilter3(SIGNAL_SAMPLES, output.data());
        return SignalsOutcome::READ;
    }

    // Every reading overwrites these two globals, so the notice has to be fetched before the next
    // one.
    UnitNotice readingNotice() override { return faultNotice(lastCardFault, faultyInput); }

    UnitControls controls() const override { return {.level = true, .calibration = true}; }
    int levelDb() const override { return generatorLevelDb; }
    // From the starting -6 dB two steps up reach the limit of 0 dB; one more returns false.
    bool stepLevel(int steps) override { return stepGeneratorLevel(steps); }
    const char* wiring(CircuitKind kind) const override {
        // Every kind but PARALLEL gets the series wiring.
        return kind == CircuitKind::PARALLEL ? PARALLEL_WIRING : SERIES_WIRING;
    }
};

}  // namespace

// The unit is built at the first call and lives until the program ends, so callers may keep the
// reference and must not delete it.
MeasuringUnit& soundCardUnit() {
    static SoundCardUnit unit;
    return unit;
}

}  // namespace apparatus
