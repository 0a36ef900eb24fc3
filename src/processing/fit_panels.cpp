// The warning panel of a failed fit and the panel of the fitted values.
#include "processing/fit_panels.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "experiment/signals.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "ui/key_wait.h"
#include "ui/screen.h"

namespace processing {

namespace {

// Turns the outcome of fitting a signal pair into dialogs on the graphics screen.
// fitKeptExperiment runs the fit on the shared signal set and, when there is no result, shows the
// warning before handing the empty optional back. A result goes to showProcessingResults, which
// formats each number into a fixed-width field, places the fields in line templates and returns
// the key that closed the panel; recording is left to the caller. Both dialogs recompute the
// shared fitPanels layout from the current screen metrics first.
constexpr auto FAILURE_1 = "В Н И М А Н И Е !!!"_cp866;
constexpr auto FAILURE_2 = " "_cp866;
constexpr auto FAILURE_3 = "Есть веpоятность, что эксперимент некоppектен!!!"_cp866;
constexpr auto FAILURE_4 = "Обpаботка НЕВОЗМОЖНА!!!"_cp866;
constexpr auto FAILURE_5 = "Пpоведите измеpения повтоpно."_cp866;
constexpr auto FAILURE_6 = " "_cp866;
constexpr auto FAILURE_7 = "Для продолжения нажмите любую клавишу."_cp866;
const std::array<const char*, 7> FAILURE_LINES = {FAILURE_1, FAILURE_2, FAILURE_3, FAILURE_4,
                                                  FAILURE_5, FAILURE_6, FAILURE_7};

// The parameter lines, each value a field of its own (see formatField).
constexpr auto FREQUENCY_LINE = "Частота   : %s герц       Частота   : %s герц"_cp866;
constexpr auto AMPLITUDE_LINE = "Амплитуда : %s вольт      Амплитуда : %s вольт"_cp866;
constexpr auto PHASE_LINE = "Фаза      : %s град       Фаза      : %s град"_cp866;
// The longest filled line has 55 characters (phases: 12 + 7 + 5 + 7 + 12 + 7 + 5), so it fits with
// its terminator; wider fields or longer units need a larger size.
constexpr std::size_t PARAMETER_LINE_SIZE = 57;

// The final lines: a value written from character position 20, right after the colon.
constexpr auto FREQUENCY_RESULT = "Частота            :                "_cp866;
constexpr auto RATIO_RESULT = "   выход/вход      :                "_cp866;
constexpr auto PHASE_RESULT = "   выход-вход      :                "_cp866;
constexpr auto FREQUENCY_VALUE = "%s герц"_cp866;
// The five spaces match the length of the units in the other two formats, so all three final lines
// end at character 32.
constexpr auto RATIO_VALUE = "%s     "_cp866;
constexpr auto PHASE_VALUE = "%s град"_cp866;
constexpr std::size_t RESULT_LINE_LENGTH = 36;
constexpr std::size_t RESULT_VALUE_AT = 20;

constexpr auto RESULTS_CAPTION = " "_cp866;
constexpr auto HEADING = "ПАРАМЕТРЫ: "_cp866;
constexpr auto BLANK = " "_cp866;
constexpr auto COLUMNS = "Входной сигнал:          Выходной сигнал: "_cp866;
constexpr auto FINAL_HEADING = "ИТОГОВЫЕ ЗНАЧЕНИЯ ПАРАМЕТРОВ: "_cp866;
constexpr auto RATIO_HEADING = "Отношение амплитуд                  "_cp866;
constexpr auto PHASE_HEADING = "Разность фаз                        "_cp866;
constexpr auto RECORD_HINT = "<ENTER> - записать результаты."_cp866;
constexpr auto CANCEL_HINT = "<ESC> - отказ от записи.      "_cp866;

using ParameterLine = std::array<char, PARAMETER_LINE_SIZE>;
using ResultLine = std::array<char, RESULT_LINE_LENGTH + 1>;

// Field widths of 7 at most: the text of a value that fits, or a row of '*'.
struct Field {
    std::array<char, 8> text{};
};

// The value as printf's "%<width>.<precision>f" prints it, when that is no wider than the field.
Field formatField(int width, int precision, float value) {
    Field f;
    const int length =
        std::snprintf(f.text.data(), f.text.size(), "%*.*f", width, precision, static_cast<double>(value));
    if (length < 0 || length > width) {
        std::memset(f.text.data(), '*', static_cast<std::size_t>(width));
        f.text[static_cast<std::size_t>(width)] = '\0';
    }
    return f;
}

ParameterLine parameterLine(const char* format, const Field& input, const Field& output) {
    ParameterLine line{};
    std::snprintf(line.data(), line.size(), format, input.text.data(), output.text.data());
    return line;
}

// The template with the value written into it from position 20; the text ends after the value.
ResultLine resultLine(const char* templateText, const char* valueFormat, const Field& value) {
    ResultLine line{};
    // Copies exactly 36 characters, so a template must not be shorter. A value of 7 characters
    // plus its 5-character suffix ends at 20 + 12 = 32, where snprintf's terminator cuts off the
    // remaining template spaces.
    std::memcpy(line.data(), templateText, RESULT_LINE_LENGTH);
    std::snprintf(line.data() + RESULT_VALUE_AT, line.size() - RESULT_VALUE_AT, valueFormat, value.text.data());
    return line;
}

}  // namespace

FitPanels fitPanels{};

void computeFitPanels() {
    const ui::ScreenMetrics& m = ui::screen;
    using namespace bgi;
    FitPanels& p = fitPanels;
    // On a 640 by 480 screen this gives x 106, width 426, y 240, height 80, and the results panel
    // below gets x 80, width 480, y 240, height 192.
    p.failure = ui::rolePanel(m.width / 6, m.width * 2 / 3, m.height / 2, m.height / 6, LIGHTGRAY, LIGHTGRAY, BLACK);
    p.results = ui::rolePanel(m.width / 8, m.width * 3 / 4, m.height / 2, m.height * 2 / 5, LIGHTGRAY, LIGHTGRAY, BLACK,
                              RESULTS_CAPTION);
    p.frame = ui::dialogFrame();
}

void showFitFailure() {
    computeFitPanels();
    ui::showFramedTextUntilKey(fitPanels.frame, fitPanels.failure, static_cast<int16_t>(FAILURE_LINES.size()),
                               FAILURE_LINES.data());
}

std::optional<ProcessingResult> fitKeptExperiment() {
    ui::flushKeys();
    const experiment::SignalSet& s = experiment::signalSet;
    // The signals are read by reference from the shared set, so they must already be filled in for
    // the current circuitKind.
    std::optional<ProcessingResult> fitted = fitSignalPair(s.time, s.input, s.output, experiment::circuitKind);
    if (!fitted) showFitFailure();
    return fitted;
}

int16_t showProcessingResults(const ProcessingResult& r) {
    computeFitPanels();
    ui::flushKeys();
    // The border is fitted on a local copy, leaving fitPanels.frame as computed. The same copy
    // must serve saving, drawing and restoring, and the save has to come before the first drawing.
    ui::BorderFrame frame = fitPanels.frame;
    ui::setBorderFromPanel(frame, fitPanels.results);
    ui::SavedArea saved = ui::saveUnderBorder(frame);
    ui::drawBorder(frame);

    // The formatted lines are named locals because the array below holds only pointers into them;
    // they must live until drawTextPanel returns.
    const ParameterLine frequencies =
        parameterLine(FREQUENCY_LINE, formatField(7, 0, r.inputFrequency), formatField(6, 0, r.outputFrequency));
    const ParameterLine amplitudes =
        parameterLine(AMPLITUDE_LINE, formatField(7, 3, r.inputAmplitude), formatField(6, 3, r.outputAmplitude));
    const ParameterLine phases =
        parameterLine(PHASE_LINE, formatField(7, 2, r.inputPhase), formatField(7, 2, r.outputPhase));
    const ResultLine frequency = resultLine(FREQUENCY_RESULT, FREQUENCY_VALUE, formatField(7, 0, r.frequency));
    const ResultLine ratio = resultLine(RATIO_RESULT, RATIO_VALUE, formatField(7, 3, r.amplitudeRatio));
    const ResultLine phase = resultLine(PHASE_RESULT, PHASE_VALUE, formatField(7, 2, r.phaseDifference));

    // clang-format off
    const std::array<const char*, 17> lines = {
        HEADING,         BLANK,        COLUMNS,       frequencies.data(), amplitudes.data(), phases.data(),
        BLANK,           FINAL_HEADING, BLANK,        frequency.data(),   RATIO_HEADING,     ratio.data(),
        PHASE_HEADING,   phase.data(), BLANK,         RECORD_HINT,        CANCEL_HINT,
    };
    // clang-format on
    ui::drawTextPanel(fitPanels.results, static_cast<int16_t>(lines.size()), lines.data());

    const int16_t key = ui::readKeyAmong({bios::KEY_ENTER, bios::KEY_ESC});
    ui::restoreUnderBorder(frame, saved);
    ui::flushKeys();
    return key;
}

// Both dialogs compute the layout again before using it, so nothing depends on the values cleared
// here.
void resetFitPanels() { fitPanels = FitPanels{}; }

}  // namespace processing
