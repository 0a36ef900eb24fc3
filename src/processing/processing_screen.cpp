// The processing screen and the choice of the mode of processing.
#include "processing/processing_screen.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include "experiment/signal_plot.h"
#include "experiment/signals.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "plot/cursor.h"
#include "plot/plot_range.h"
#include "processing/fit_panels.h"
#include "processing/parameter_entry.h"
#include "processing/recording.h"
#include "processing/sine_fit.h"
#include "ui/key_wait.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace processing {

namespace {

// Plots the kept experiment again, asks how it is to be processed and runs the chosen path.
// runProcessing is the entry: it computes the panel records, turns away when no fresh data waits,
// draws the plot and lets the mode menu leave its choice in processingMode. The manual path goes
// through help and cursor measurement to the graded entry; the automatic one goes through the gate
// and help to fit, display and recording. ESC at a step of either path abandons it. Panels over
// the plot that lead on to a further step put back what they covered, so the plot stays whole for
// the cursor.
constexpr float NO_DATA_PERIOD_S = 1.0f;

constexpr auto NO_DATA = "Hет данных !!!"_cp866;
constexpr auto HEADING = "Обpаботка pезультатов"_cp866;
constexpr auto Y_TITLE = "Напpяжение (вольт)"_cp866;
constexpr auto BLANK = " "_cp866;

constexpr auto MODE_MANUAL = "самостоятельный"_cp866;
constexpr auto MODE_AUTOMATIC = "автоматический"_cp866;
constexpr auto MODE_CANCEL = "отказ"_cp866;
// The captions stand in menu row order and are paired by index with the handlers in
// chooseProcessingMode, so both lists must be changed together.
const std::array<const char*, 3> MODE_CAPTIONS = {MODE_MANUAL, MODE_AUTOMATIC, MODE_CANCEL};
constexpr auto MODE_TITLE_1 = "Укажите режим"_cp866;
constexpr auto MODE_TITLE_2 = "обработки:"_cp866;
const std::array<const char*, 2> MODE_TITLE_LINES = {MODE_TITLE_1, MODE_TITLE_2};

constexpr auto GATE_1 = "Для работы в автоматическом режиме"_cp866;
constexpr auto GATE_2 = "опpеделения параметров эксперимента"_cp866;
constexpr auto GATE_3 = "необходимо предварительно провести"_cp866;
constexpr auto GATE_4 = "обработку самостоятельно трех экспериментов"_cp866;
constexpr auto GATE_5 = "и получить подтверждение правильности результатов."_cp866;
constexpr auto GATE_8 = "Вернитесь в режим самостоятельной обработки."_cp866;
constexpr auto GATE_10 = "Нажмите любую клавишу для продолжения."_cp866;
// The count is written into the line from position 26, two blanks after the words; a count
// too long for the line is cut at its end.
constexpr auto COUNT_LINE = "Пока проведена обработка                  "_cp866;
constexpr auto COUNT_FORMAT = "%d экспериментов."_cp866;
constexpr std::size_t COUNT_LINE_LENGTH = 42;
// From position 26 the line has 42 - 26 = 16 places left. A one-digit count such as "2
// экспериментов." fills them exactly; with "12" the final full stop is cut off.
constexpr std::size_t COUNT_AT = 26;
// checkAutomaticAllowed copies COUNT_LINE_LENGTH bytes out of this text, so a shorter wording
// would make it read past the end. The check stops the build instead.
static_assert(COUNT_LINE.size() == COUNT_LINE_LENGTH);

constexpr auto MANUAL_1 = "В данном режиме необходимо,используя куpсоp,"_cp866;
constexpr auto MANUAL_2 = "опpеделить частоту f (в герцах),"_cp866;
constexpr auto MANUAL_3 = "амплитуду A (в вольтах) и фазу q (в градусах)"_cp866;
constexpr auto MANUAL_4 = "входного и выходного сигналов, "_cp866;
constexpr auto MANUAL_5 = "представляемых в виде:"_cp866;
constexpr auto SINE = "U = A*sin(2*PI*f*t - q)."_cp866;
constexpr auto MANUAL_7 = "Затем найденные значения необходимо ввести"_cp866;
constexpr auto MANUAL_8 = "в память для проверки правильности определения."_cp866;
constexpr auto MANUAL_10 = "<ENTER> - пpодолжаем обpаботку.       "_cp866;
constexpr auto MANUAL_11 = "<ESC> - отказ от дальнейшей обpаботки."_cp866;
const std::array<const char*, 11> MANUAL_LINES = {MANUAL_1, MANUAL_2, MANUAL_3, MANUAL_4,  MANUAL_5, SINE,
                                                  MANUAL_7, MANUAL_8, BLANK,    MANUAL_10, MANUAL_11};

constexpr auto AUTO_1 = "В данном режиме обpаботки для"_cp866;
constexpr auto AUTO_SERIES = "последовательного контуpа"_cp866;
constexpr auto AUTO_PARALLEL = "паpаллельного контуpа"_cp866;
constexpr auto AUTO_3 = "автоматически определяются "_cp866;
constexpr auto AUTO_4 = "частота f (в герцах), амплитуда A (в вольтах)"_cp866;
constexpr auto AUTO_5 = "и фаза q (в градусах) каждого из сигналов."_cp866;
constexpr auto AUTO_6 = "Сигнал представляется в виде:"_cp866;
constexpr auto CURRENT_1 = "Далее pассчитываются значения амплитуды тока"_cp866;
constexpr auto CURRENT_2 = "по известным значениям"_cp866;
constexpr auto CURRENT_3 = "сопpотивления (для входного сигнала)"_cp866;
constexpr auto CURRENT_4 = "и емкости (для выходного сигнала)"_cp866;
constexpr auto CURRENT_5 = "и вносятся попpавки к фазе."_cp866;
constexpr auto AUTO_8 = "Затем на экран выводятся:"_cp866;
constexpr auto AUTO_9 = "частота (среднее значение),"_cp866;
constexpr auto AUTO_10 = "отношение амплитуд (выходной к входной)"_cp866;
constexpr auto AUTO_11 = "и разность фаз q(вых) - q(вх)."_cp866;
constexpr auto AUTO_13 = "<ENTER> - начинаем обpаботку."_cp866;
constexpr auto AUTO_14 = "<ESC> - отказ от обpаботки.  "_cp866;
const std::array<const char*, 14> SERIES_LINES = {AUTO_1, AUTO_SERIES, AUTO_3,  AUTO_4,  AUTO_5, AUTO_6,  SINE,
                                                  AUTO_8, AUTO_9,      AUTO_10, AUTO_11, BLANK,  AUTO_13, AUTO_14};
// Five lines longer than the series text, 19 against 14, for the step that derives the current;
// computeProcessingScreen makes the panel higher to match.
const std::array<const char*, 19> PARALLEL_LINES = {
    AUTO_1,    AUTO_PARALLEL, AUTO_3, AUTO_4, AUTO_5,  AUTO_6,  SINE,  CURRENT_1, CURRENT_2, CURRENT_3,
    CURRENT_4, CURRENT_5,     AUTO_8, AUTO_9, AUTO_10, AUTO_11, BLANK, AUTO_13,   AUTO_14};

using bios::KEY_ENTER;
using bios::KEY_ESC;

// The three mode handlers work alike: they leave the choice in processingMode and return DONE to
// close the menu. runProcessing then branches on the variable, not on the menu's outcome.
ui::HandlerResult chooseManual() {
    processingMode = ProcessingMode::MANUAL;
    return ui::HandlerResult::DONE;
}
ui::HandlerResult chooseAutomatic() {
    processingMode = ProcessingMode::AUTOMATIC;
    return ui::HandlerResult::DONE;
}
ui::HandlerResult chooseCancel() {
    processingMode = ProcessingMode::CANCELLED;
    return ui::HandlerResult::DONE;
}

// Nothing kept awaits processing: the notice flashes until a key and the screen is put back.
void showNoData() {
    ui::Panel notice = processingScreen.noData;
    // Saved before the notice is drawn and put back after the key, because runProcessing then
    // reports NOTHING_DONE and the main menu is not drawn again.
    ui::SavedArea saved = ui::saveArea(notice.x, notice.y, static_cast<int16_t>(notice.x + notice.width),
                                       static_cast<int16_t>(notice.y + notice.height));
    ui::flashPanelUntilKey(notice, NO_DATA_PERIOD_S);
    ui::restoreArea(notice.x, notice.y, saved);
}

// The samples at their own times (the plot shows no conversion delay), the voltage ticks on
// whole multiples of their step.
experiment::SignalPlot processingPlot() {
    experiment::SignalPlot view;
    view.frame = processingScreen.signalFrame;
    view.area = processingScreen.signalArea;
    view.yTitle = Y_TITLE;
    view.yTicksFromZero = true;
    view.experimentNumber = experiment::signalSet.experimentCount;
    return view;
}

void setPlotRange() {
    const experiment::SignalSet& s = experiment::signalSet;
    const int16_t n = s.sampleCount;
    plot::PlotRange r;
    // Both signals share one voltage axis, so the range spans the two together: an output of -2..2
    // V and an input of -5..5 V give -5..5. processManually later reads the range back from
    // plot::plotRange for the cursor, which is why it has to be set before that path starts.
    r.ymin = plot::smallerOf(plot::arrayMinimum(n, s.output.data()), plot::arrayMinimum(n, s.input.data()));
    r.ymax = plot::largerOf(plot::arrayMaximum(n, s.output.data()), plot::arrayMaximum(n, s.input.data()));
    r.xmin = plot::arrayMinimum(n, s.time.data());
    r.xmax = plot::arrayMaximum(n, s.time.data());
    plot::setPlotRange(r);
}

void drawSignalPlot() {
    // The whole screen is wiped, main menu included, so from here on runProcessing has to return
    // DONE to have the main screen drawn again.
    bgi::cleardevice();
    ui::drawScreenHeading(3, HEADING);
    setPlotRange();
    ui::drawBorderAroundPanel(processingScreen.frame, processingScreen.signalFrame);
    ui::flushKeys();
    const experiment::SignalPlot view = processingPlot();
    // This call and the sample plot below name no namespace: they are found in experiment through
    // the type of view.
    drawSignalAxes(view);
    // A pair at a time while the speaker follows input 1 from 100 to 1100 Hz.
    plotSignalSamples(view, experiment::signalSet.sampleCount);
}

// A help panel over the plot until ENTER or ESC.
int16_t showHelp(const ui::Panel& panel, std::size_t lineCount, const char* const* lines) {
    // Keys typed ahead are dropped first, otherwise an ENTER left over from the menu could close
    // the help before it is read.
    ui::flushKeys();
    // A copy is fitted around the panel, so the shared frame record keeps its own values. The same
    // copy must serve the save, the drawing and the restore, or a different area would be put
    // back.
    ui::BorderFrame frame = processingScreen.frame;
    ui::setBorderFromPanel(frame, panel);
    ui::SavedArea saved = ui::saveUnderBorder(frame);
    ui::drawBorder(frame);
    ui::drawTextPanel(panel, static_cast<int16_t>(lineCount), lines);
    const int16_t key = ui::readKeyAmong({KEY_ENTER, KEY_ESC});
    ui::restoreUnderBorder(frame, saved);
    ui::flushKeys();
    return key;
}

// The paths end the same way whatever happens on them: back to the main menu.
void processManually() {
    if (showManualHelp() == KEY_ESC) return;
    // The cursor gets the plotting area in pixels together with the data range drawn in it; the
    // two must belong to the same plot for its readings to be right.
    const plot::PlotRange r = plot::plotRange;
    if (plot::measureWithCursor(processingScreen.signalArea, r.xmin, r.xmax, r.ymin, r.ymax,
                                plot::PlotKind::SIGNAL_PLOT) == KEY_ESC)
        return;
    enterAndGradeParameters();
}

void processAutomaticPath() {
    // The gate comes before the help, so a refused student does not read instructions for a mode
    // that stays closed. It returns 0 when open, which is not KEY_ESC.
    if (checkAutomaticAllowed() == KEY_ESC) return;
    if (showAutomaticHelp() == KEY_ESC) return;
    if (!processAutomatically()) return;
    // The recording has used the experiment up.
    ui::flushKeys();
}

}  // namespace

ProcessingMode processingMode = ProcessingMode::MANUAL;
ProcessingScreen processingScreen{};

void computeProcessingScreen() {
    const ui::ScreenMetrics& m = ui::screen;
    using namespace bgi;
    ProcessingScreen& p = processingScreen;
    p.noData =
        ui::rolePanel(m.width / 3, m.width / 3, m.height / 2, m.charHeight * 2, LIGHTGRAY, LIGHTRED, YELLOW, NO_DATA);
    // Margins are counted in characters. On a 640 by 480 screen with characters 8 by 16, the frame
    // is 624 wide from 8, and the plotting area starts 44 further right and is 56 narrower,
    // leaving 5.5 characters on the left and 1.5 on the right. Above and below it two character
    // heights stay free.
    p.signalFrame = ui::rolePanel(m.charWidth, m.width - m.charWidth * 2, m.height / 8, m.height * 3 / 4, LIGHTGRAY,
                                  LIGHTGRAY, BLACK);
    const ui::Panel& f = p.signalFrame;
    p.signalArea = ui::rolePanel(f.x + m.charWidth * 11 / 2, f.width - m.charWidth * 7, f.y + m.charHeight * 2,
                                 f.height - m.charHeight * 4, WHITE, DARKGRAY, BLACK);
    // One menu row, one and a half characters high. The title above is placed from it, two rows up
    // and one pixel short of two rows high, so that it ends just before the first choice.
    p.modeCell = ui::rolePanel(m.width * 3 / 8, m.width / 4, m.height * 3 / 5, m.charHeight * 3 / 2, LIGHTGRAY,
                               LIGHTGRAY, BLACK);
    const ui::Panel& c = p.modeCell;
    p.modeTitle = ui::rolePanel(c.x, c.width, c.y - c.height * 2, c.height * 2 - 1, LIGHTCYAN, LIGHTCYAN, BLACK);
    p.gate =
        ui::rolePanel(m.width / 6, m.width * 2 / 3, m.height / 3, m.height / 3, LIGHTGRAY, LIGHTGRAY, BLACK, BLANK);
    p.manualHelp =
        ui::rolePanel(m.width / 6, m.width * 2 / 3, m.height / 3, m.height / 3, LIGHTGRAY, LIGHTGRAY, BLACK, BLANK);
    // The panel's size follows the circuit kind at the time of this call, and showAutomaticHelp
    // picks its text by the same variable, so the records must be computed again after the kind
    // changes. Both sizes are centred: at a height of 480 they cover 120 to 360 for parallel and
    // 160 to 320 otherwise.
    const bool parallel = experiment::circuitKind == experiment::CircuitKind::PARALLEL;
    p.automaticHelp = ui::rolePanel(m.width / 6, m.width * 2 / 3, parallel ? m.height / 4 : m.height / 3,
                                    parallel ? m.height / 2 : m.height / 3, LIGHTGRAY, LIGHTGRAY, BLACK, BLANK);
    p.frame = ui::dialogFrame();
}

ui::HandlerResult runProcessing() {
    // Has to come before the test of the data, since showNoData already reads its panel from these
    // records.
    computeProcessingScreen();
    if (experiment::signalSet.freshData == 0) {
        showNoData();
        return ui::HandlerResult::NOTHING_DONE;
    }
    drawSignalPlot();
    // A cancelled choice matches neither branch below and falls through to DONE, because the plot
    // has replaced the main screen even when nothing was processed.
    chooseProcessingMode();
    if (processingMode == ProcessingMode::MANUAL) {
        processManually();
    } else if (processingMode == ProcessingMode::AUTOMATIC) {
        processAutomaticPath();
    }
    return ui::HandlerResult::DONE;
}

void chooseProcessingMode() {
    computeProcessingScreen();
    const ProcessingScreen& p = processingScreen;
    ui::BorderFrame frame = p.frame;
    frame.left = p.modeTitle.x;
    frame.top = p.modeTitle.y;
    frame.right = static_cast<int16_t>(p.modeTitle.x + p.modeTitle.width);
    // Five rows of the cell's height: two for the title and three for the choices. With a cell 24
    // high at 288 the title starts at 240 and the bottom is 240 + 5 * 24 = 360, the end of the
    // third choice.
    frame.bottom = static_cast<int16_t>(p.modeTitle.y + p.modeCell.height * 5);
    ui::SavedArea saved = ui::saveUnderBorder(frame);
    ui::drawBorder(frame);
    ui::drawTextPanel(p.modeTitle, static_cast<int16_t>(MODE_TITLE_LINES.size()), MODE_TITLE_LINES.data());

    const std::array<ui::MenuHandler, 3> handlers = {chooseManual, chooseAutomatic, chooseCancel};
    std::array<ui::MenuItem, 3> items{};
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = ui::MenuItem{1, 1, &MODE_CAPTIONS[i], nullptr, handlers[i]};
    ui::Menu menu;
    menu.cell = &p.modeCell;
    menu.items = items.data();
    menu.columns = 1;
    menu.rows = static_cast<int16_t>(items.size());
    menu.currentColumn = 1;
    // Rows count from 1, so the menu opens on the automatic mode.
    menu.currentRow = 2;
    menu.highlightFill = ui::colourOf(bgi::LIGHTCYAN);
    menu.highlightText = ui::colourOf(bgi::BLACK);
    menu.helpPanel = &ui::hintLine;
    // Leaving with ESC runs no handler, so processingMode would still hold the choice of an
    // earlier visit, or MANUAL at first, and that path would start.
    if (ui::runMenu(menu) == ui::MenuOutcome::LEFT) processingMode = ProcessingMode::CANCELLED;
    // The plot under the menu is needed again: the manual path measures on it.
    ui::restoreUnderBorder(frame, saved);
}

int16_t checkAutomaticAllowed() {
    // With REQUIRED_MANUAL_COUNT at 0 this holds from the first call, 0 >= 0, and the panel below
    // is not reached; a positive count brings the gate into force.
    if (confirmedManualCount >= requiredManualCount) return 0;
    ui::flushKeys();
    const ui::Panel& gate = processingScreen.gate;
    ui::drawBorderAroundPanel(processingScreen.frame, gate);
    // One place more than the line for the terminator. The buffer must outlive the drawing call,
    // since lines keeps a pointer to it.
    std::array<char, COUNT_LINE_LENGTH + 1> count{};
    std::memcpy(count.data(), COUNT_LINE.c_str(), COUNT_LINE_LENGTH);
    // The size passed is what remains after position 26, 43 - 26 = 17 with the terminator, so a
    // long count is cut and does not run past the buffer.
    std::snprintf(count.data() + COUNT_AT, count.size() - COUNT_AT, COUNT_FORMAT.c_str(), confirmedManualCount);
    const std::array<const char*, 10> lines = {GATE_1,       GATE_2, GATE_3, GATE_4, GATE_5,
                                               count.data(), BLANK,  GATE_8, BLANK,  GATE_10};
    // The area under the panel is not kept: the main screen is drawn again after it.
    ui::drawTextPanel(gate, static_cast<int16_t>(lines.size()), lines.data());
    // Ctrl+F5 opens the gate for later calls only: this one still returns ESC, and the student has
    // to choose the mode again.
    if (bios::bioskey(0) == bios::KEY_CTRL_F5) confirmedManualCount = requiredManualCount;
    ui::flushKeys();
    return KEY_ESC;
}

int16_t showManualHelp() { return showHelp(processingScreen.manualHelp, MANUAL_LINES.size(), MANUAL_LINES.data()); }

int16_t showAutomaticHelp() {
    if (experiment::circuitKind == experiment::CircuitKind::PARALLEL)
        return showHelp(processingScreen.automaticHelp, PARALLEL_LINES.size(), PARALLEL_LINES.data());
    return showHelp(processingScreen.automaticHelp, SERIES_LINES.size(), SERIES_LINES.data());
}

// The order is fit, display, recording, and each step can end the path. recordResult also returns
// KEY_ESC when it cannot store the result, so one comparison covers refusal by the student and by
// the program; its 0 for a first result counts as recorded.
bool processAutomatically() {
    const std::optional<ProcessingResult> result = fitKeptExperiment();
    if (!result) return false;
    if (showProcessingResults(*result) == KEY_ESC) return false;
    return recordResult(result->amplitudeRatio, result->frequency, result->phaseDifference) != KEY_ESC;
}

void resetProcessingScreen() {
    processingMode = ProcessingMode::MANUAL;
    processingScreen = ProcessingScreen{};
}

}  // namespace processing
