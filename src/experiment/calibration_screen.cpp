// The calibration screen of the sound card.
#include "experiment/calibration_screen.h"

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>

#include "experiment/unit_notice.h"
#include "experiment/experiment_screen.h"
#include "link/measuring_unit.h"
#include "link/sound_calibration.h"
#include "link/sound_card_unit.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "ui/key_wait.h"
#include "ui/line_input.h"
#include "ui/screen.h"
#include "ui/typed_number.h"

namespace experiment {
namespace {

// A point whose capture is not steady, or not of the generator's frequency yet, is taken again,
// this many times in all before the calibration gives up.
constexpr int POINT_TRIES = 3;

constexpr auto HEADING = "Калибровка звуковой карты"_cp866;
constexpr auto INTRO_1 = "Соедините оба входа звуковой карты"_cp866;
constexpr auto INTRO_2 = "(левый и правый) с ее выходом - генератором."_cp866;
constexpr auto INTRO_3 = "Схему на время калибровки отключите."_cp866;
constexpr auto INTRO_4 = " "_cp866;
constexpr auto INTRO_5 = "  <ENTER>    -    начать калибровку.     "_cp866;
constexpr auto INTRO_6 = "  <ESC>      -    отказ от калибровки.   "_cp866;
// The panel gets its line count from this array's size, so a line added here needs no other
// change; INTRO_4 is the blank row between the instructions and the keys.
const std::array<const char*, 6> INTRO_LINES = {INTRO_1, INTRO_2, INTRO_3, INTRO_4, INTRO_5, INTRO_6};

constexpr auto SWEEP_1 = "Ждите !!!"_cp866;
constexpr auto SWEEP_2 = "Идет калибровка:"_cp866;
// Filled in by showSweep with a frequency in hertz; the result has to fit its 16-byte buffer, or
// snprintf cuts it short.
constexpr auto SWEEP_FORMAT = "%.0f гц"_cp866;
constexpr auto LATENCY_LINE = "задержка звука"_cp866;

// The half second is written into the text, while runCalibration compares with LATENCY_LIMIT_US:
// change both together.
constexpr auto SLOW_1 = "Задержка звука: %.0f мс, больше 0,5 с."_cp866;
constexpr auto SLOW_2 = "Выберите другое звуковое устройство"_cp866;
constexpr auto SLOW_3 = "или уменьшите задержку звукового сервера."_cp866;

// The 200 Hz is part of the text, while the generator is set from REFERENCE_HZ: the two have to
// agree.
constexpr auto REFERENCE_1 = "Генератор: 200 гц. Его напряжение по вольтметру"_cp866;
constexpr auto REFERENCE_2 = "(действующее, вольт), <ENTER> - без вольтметра:"_cp866;

constexpr auto DONE_1 = "Калибровка записана."_cp866;
constexpr auto DONE_VOLTS = "Сигналы - в вольтах."_cp866;
constexpr auto DONE_UNITS_1 = "Без вольтметра сигналы - в долях шкалы карты,"_cp866;
constexpr auto DONE_UNITS_2 = "отношения амплитуд и фазы - точные."_cp866;
constexpr auto NOT_SAVED = "Калибровка не записана в файл (только до выхода)."_cp866;
constexpr auto ANY_KEY = "Нажмите любую клавишу."_cp866;

// Read from experimentScreen at each call, so computeExperimentScreen has to run first.
ui::Panel sweepPanel() { return experimentScreen.wait; }

void showSweep(const char* what) {
    const std::array<const char*, 3> lines = {SWEEP_1, SWEEP_2, what};
    ui::drawTextPanel(sweepPanel(), static_cast<int16_t>(lines.size()), lines.data());
}

void showSweep(float hertz) {
    char text[16];
    std::snprintf(text, sizeof text, SWEEP_FORMAT.c_str(), static_cast<double>(hertz));
    showSweep(text);
}

// A loop slower than the lab can wait for: a notice with advice, until a key.
void showSlowLoop(uint32_t latencyUs) {
    char first[64];
    // Microseconds to milliseconds: 620000 is shown as 620.
    std::snprintf(first, sizeof first, SLOW_1.c_str(), latencyUs / 1000.0);
    showUnitNotice(apparatus::UnitNotice{{first, SLOW_2, SLOW_3, ANY_KEY}, 4, ""});
}

// Only these two faults can pass by themselves as the signal settles; any other ends the point at
// once.
bool retaken(apparatus::CardReadFault fault) {
    return fault == apparatus::CardReadFault::UNSTEADY || fault == apparatus::CardReadFault::NOT_GENERATOR;
}

// One point of the sweep, taken again while it is not settled; false after the notice of a fault.
bool measurePoint(float hertz, apparatus::CalibrationPoint& point, double& input1Amplitude,
                  std::array<float, 2 * apparatus::RECORD_FRAMES>& frames) {
    (void)apparatus::setSoundCardFrequency(hertz);
    apparatus::CaptureSines sines;
    // Starts as a fault worth retaking, so that the loop below makes its first capture.
    apparatus::CardReadFault fault = apparatus::CardReadFault::UNSTEADY;
    for (int tries = 0; tries < POINT_TRIES && retaken(fault); ++tries)
        fault = apparatus::captureSines(sines, frames, false);
    // Point and input1Amplitude are still untouched here, so a failed point leaves no half-written
    // values.
    if (fault != apparatus::CardReadFault::NONE) return false;
    // Both inputs hear the same generator, so its level and starting phase cancel in the quotient,
    // and what remains is input 2 relative to input 1. With input 1 at 0.5 and input 2 at 0.25i, h
    // is 0.5i: gain 0.5, phase pi/2.
    const std::complex<double> h = sines.input2.whole / sines.input1.whole;
    point.hertz = hertz;
    point.gain = static_cast<float>(std::abs(h));
    point.phase = static_cast<float>(std::arg(h));
    input1Amplitude = std::abs(sines.input1.whole);
    // Decibels to an amplitude factor: 0 dB gives 1, -20 dB gives 0.1. Dividing by it makes loop
    // independent of the level set: an amplitude of 0.05 at -20 dB is stored as 0.5.
    const double level = std::pow(10.0, apparatus::generatorLevelDb / 20.0);
    point.loop = static_cast<float>(input1Amplitude / level);
    return true;
}

// The voltmeter's reading typed by the student: volts RMS, 0 when none.
double askReference() {
    const ExperimentScreen& r = experimentScreen;
    const ui::ScreenMetrics& m = ui::screen;
    const std::array<const char*, 3> lines = {REFERENCE_1, REFERENCE_2, " "};
    ui::drawBorderAroundPanel(r.frame, r.instruction);
    ui::drawTextPanel(r.instruction, static_cast<int16_t>(lines.size()), lines.data());
    ui::flushKeys();
    const auto x = static_cast<int16_t>(r.instruction.x + r.instruction.width / 2 - 5 * m.charWidth);
    const auto y = static_cast<int16_t>(r.instruction.y + r.instruction.height * 3 / 4);
    const char* typed = ui::editLineField(x, y, r.instruction.fillColour, r.instruction.textColour, -10, "%s", "");
    // An abandoned entry counts as having no voltmeter; the calibration still goes on.
    if (typed == nullptr) return 0.0;
    const double volts = ui::readTypedNumber(typed);
    // Zero, negative readings and those of 1000 V or more become 0, which the caller takes as no
    // reading.
    return volts > 0.0 && volts < 1000.0 ? volts : 0.0;
}

void showDone(bool saved, bool volts) {
    const ExperimentScreen& r = experimentScreen;
    std::array<const char*, 4> lines = {saved ? DONE_1 : NOT_SAVED, DONE_VOLTS, " ", ANY_KEY};
    // Both variants have four lines, as the array's size is fixed; the volts variant fills up with
    // a blank one.
    if (!volts) lines = {saved ? DONE_1 : NOT_SAVED, DONE_UNITS_1, DONE_UNITS_2, ANY_KEY};
    ui::flushKeys();
    ui::showFramedTextUntilKey(r.frame, r.instruction, static_cast<int16_t>(lines.size()), lines.data());
    ui::flushKeys();
}

}  // namespace

// Returns KEY_ESC when the student declines or a measurement fails, KEY_ENTER once the calibration
// is complete, even if it could not be saved.
int16_t runCalibration() {
    computeExperimentScreen();
    const ExperimentScreen& r = experimentScreen;
    // The sweep and the voltmeter reading change the generator's frequency, so every exit after
    // the introduction puts this one back.
    const float before = apparatus::soundCardFrequency();
    // The frequency screen draws its display in size 2; panels here are in the toolkit's size.
    ui::setTextStyle(bgi::DEFAULT_FONT, 1);

    bgi::cleardevice();
    ui::drawScreenHeading(2, HEADING);
    ui::flushKeys();
    ui::drawBorderAroundPanel(r.frame, r.instruction);
    ui::drawTextPanel(r.instruction, static_cast<int16_t>(INTRO_LINES.size()), INTRO_LINES.data());
    if (ui::readKeyAmong({bios::KEY_ENTER, bios::KEY_ESC}) == bios::KEY_ESC) return bios::KEY_ESC;

    bgi::cleardevice();
    ui::drawBorderAroundPanel(r.frame, sweepPanel());
    // Collected in a local and handed to keepCalibration only at the end, so a fault midway
    // discards the unfinished sweep.
    apparatus::SoundCalibration made;
    showSweep(LATENCY_LINE);
    if (apparatus::measureLoopLatency(made.latencyUs) != apparatus::CardReadFault::NONE) {
        showUnitNotice(apparatus::measuringUnit().readingNotice());
        (void)apparatus::setSoundCardFrequency(before);
        return bios::KEY_ESC;
    }
    // The card is open now, also when it had gone away before and was opened again for this.
    made.device = platform::soundCardName();
    // A slow loop is no failure: after the notice the screen is drawn afresh and the sweep goes
    // on.
    if (made.latencyUs > apparatus::LATENCY_LIMIT_US) {
        showSlowLoop(made.latencyUs);
        bgi::cleardevice();
        ui::drawBorderAroundPanel(r.frame, sweepPanel());
    }
    // Stays 0 unless the sweep passes REFERENCE_HZ, and then no volts can be derived.
    double referenceAmplitude = 0.0;
    std::array<float, 2 * apparatus::RECORD_FRAMES> frames{};
    for (int k = 0; k < apparatus::CALIBRATION_POINTS; ++k) {
        const auto hertz = static_cast<float>(apparatus::CALIBRATION_FIRST_HZ + k * apparatus::CALIBRATION_STEP_HZ);
        showSweep(hertz);
        double amplitude = 0.0;
        if (!measurePoint(hertz, made.points[static_cast<std::size_t>(k)], amplitude, frames)) {
            showUnitNotice(apparatus::measuringUnit().readingNotice());
            (void)apparatus::setSoundCardFrequency(before);
            return bios::KEY_ESC;
        }
        // Exact comparison, so REFERENCE_HZ has to be one of the sweep's own frequencies, a whole
        // number of steps from the first.
        if (hertz == apparatus::REFERENCE_HZ) referenceAmplitude = amplitude;
    }

    (void)apparatus::setSoundCardFrequency(static_cast<float>(apparatus::REFERENCE_HZ));
    // Asked with the generator back at the reference frequency, so that the reading belongs to the
    // amplitude kept from the sweep. A reading of 2 V with an amplitude of 0.5 gives 2 * 1.414 /
    // 0.5, about 5.66 volts per unit.
    const double volts = askReference();
    // The peak the voltmeter's RMS reading stands for, over what input 1 read of it.
    made.voltsPerUnit = volts > 0.0 && referenceAmplitude > 0.0 ? volts * std::sqrt(2.0) / referenceAmplitude : 0.0;
    made.valid = true;
    // A failed save changes only the first line of the closing message, not the result returned.
    const bool saved = apparatus::keepCalibration(made) == 0;
    (void)apparatus::setSoundCardFrequency(before);
    showDone(saved, made.voltsPerUnit > 0.0);
    return bios::KEY_ENTER;
}

}  // namespace experiment
