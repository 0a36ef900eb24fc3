// The measurement run and its result screen.
#include "experiment/measurement_run.h"

#include <array>

#include "experiment/card_notices.h"
#include "experiment/centring.h"
#include "experiment/circuit_kind.h"
#include "experiment/circuit_model.h"
#include "experiment/experiment_screen.h"
#include "experiment/frequency_selection.h"
#include "experiment/median_filter.h"
#include "experiment/signal_plot.h"
#include "experiment/signals.h"
#include "link/apparatus_commands.h"
#include "link/operating_mode.h"
#include "link/serial_port.h"
#include "link/sound_card_unit.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "platform/pacing.h"
#include "plot/plot_range.h"
#include "results/results_table.h"
#include "ui/key_wait.h"
#include "ui/screen.h"

namespace experiment {

namespace {

constexpr unsigned SETTLE_MS = 100;  // the generator settles before the unit samples
constexpr float PROMPT_PERIOD_S = 1.0f;

constexpr auto WAIT_1 = "Ждите !!!"_cp866;
constexpr auto WAIT_2 = "Идут измеpения!!!"_cp866;
constexpr auto WAIT_3 = " "_cp866;
const std::array<const char*, 3> WAIT_LINES = {WAIT_1, WAIT_2, WAIT_3};

constexpr auto NOTICE_1 = "Внимание !!!"_cp866;
constexpr auto NOTICE_2 = "Установка не отвечает."_cp866;
constexpr auto NOTICE_3 = "Пpовеpьте питание и кабель связи."_cp866;
constexpr auto NOTICE_4 = "Нажмите любую клавишу."_cp866;
const std::array<const char*, 4> NOTICE_LINES = {NOTICE_1, NOTICE_2, NOTICE_3, NOTICE_4};
// The unit's port went away and did not come back: the next measurement opens it again.
constexpr auto LOST_2 = "Нет связи с установкой."_cp866;
constexpr auto LOST_3 = "Подключите ее и повторите опыт."_cp866;
const std::array<const char*, 4> LOST_LINES = {NOTICE_1, LOST_2, LOST_3, NOTICE_4};

constexpr auto HEADING = "Результат измеpения"_cp866;
constexpr auto Y_TITLE = "Сигнал (вольт)"_cp866;
constexpr auto PROMPT = "<ENTER> - запомнить данные,      <ESC> - игноpиpовать данные"_cp866;

using bios::KEY_ENTER;
using bios::KEY_ESC;

// Tells the student that the unit did not answer, until a key is pressed.
void showNoAnswerNotice() {
    const ExperimentScreen& r = experimentScreen;
    const auto& lines = apparatus::portLost() ? LOST_LINES : NOTICE_LINES;
    ui::flushKeys();
    ui::showFramedTextUntilKey(r.frame, r.notice, static_cast<int16_t>(lines.size()), lines.data());
    ui::flushKeys();
}

// Fills the input and output samples; false when the unit did not deliver its block in time.
bool acquireSignals() {
    SignalSet& s = signalSet;
    if (apparatus::operatingMode != apparatus::APPARATUS) {
        // The model circuit changes with every new chain of results.
        simulateSignals(generatorFrequency, modelCircuitFor(results::resultsTable.lastChainNumber));
        // The old machine took a few tenths of a second for the samples, time in which the
        // student sees that a measurement happens.
        for (int i = 0; i < SAMPLE_COUNT; ++i) platform::charge(platform::COSTS.simulatedPair);
        return true;
    }
    // A unit unplugged at an earlier measurement is brought back first.
    if (!apparatus::reconnectLostUnit()) return false;
    // Samples at a frequency the unit was not told would pass for the chosen one.
    if (!apparatus::setGeneratorFrequency(static_cast<float>(generatorFrequency))) return false;
    bios::delay(SETTLE_MS);
    const apparatus::CardWiring wiring =
        circuitKind == PARALLEL ? apparatus::CardWiring::PARALLEL : apparatus::CardWiring::SERIES;
    if (apparatus::readSignals(s.input.data(), s.output.data(), wiring) != apparatus::SIGNALS_READ) return false;
    medianFilter3(SAMPLE_COUNT, s.input.data());
    medianFilter3(SAMPLE_COUNT, s.output.data());
    return true;
}

void prepareSignals() {
    SignalSet& s = signalSet;
    for (int i = 0; i < SAMPLE_COUNT; ++i) s.time[i] = static_cast<float>(2 * i) * SampleStep;
    plot::PlotRange range;
    range.xmin = 0.0f;
    // Input 2 of the last pair is converted one step after input 1.
    range.xmax = s.time[SAMPLE_COUNT - 1] + SampleStep;
    centre(s.input);
    centre(s.output);
    range.ymin = plot::smallerOf(plot::arrayMinimum(SAMPLE_COUNT, s.input.data()),
                                 plot::arrayMinimum(SAMPLE_COUNT, s.output.data()));
    range.ymax = plot::largerOf(plot::arrayMaximum(SAMPLE_COUNT, s.input.data()),
                                plot::arrayMaximum(SAMPLE_COUNT, s.output.data()));
    plot::setPlotRange(range);
}

// The result plot: input 2 of each pair is converted one step after input 1.
SignalPlot resultPlot() {
    SignalPlot view;
    view.frame = experimentScreen.plotFrame;
    view.area = experimentScreen.plotArea;
    view.yTitle = Y_TITLE;
    view.outputTimeShift = SampleStep;
    view.experimentNumber = static_cast<int16_t>(signalSet.experimentCount + 1);
    return view;
}

void drawResultFrame(const SignalPlot& view) {
    bgi::cleardevice();
    ui::drawScreenHeading(2, HEADING);
    ui::drawBorderAroundPanel(experimentScreen.frame, view.frame);
    drawSignalAxes(view);
}

int askKeepOrDrop() {
    ui::flushKeys();
    ui::Panel prompt = ui::hintLine;
    prompt.caption = PROMPT;
    int key = 0;
    do {
        key = ui::flashPanelUntilKey(prompt, PROMPT_PERIOD_S);
    } while (key != KEY_ENTER && key != KEY_ESC);
    return key;
}

}  // namespace

int16_t runExperiment() {
    computeExperimentScreen();
    if (chooseCircuitKind() == KEY_ESC) return 0;
    if (selectFrequency() == KEY_ESC) return 0;

    bgi::cleardevice();
    ui::flushKeys();
    ui::drawBorderAroundPanel(experimentScreen.frame, experimentScreen.wait);
    ui::drawTextPanel(experimentScreen.wait, static_cast<int16_t>(WAIT_LINES.size()), WAIT_LINES.data());

    if (!acquireSignals()) {
        if (apparatus::soundCardChosen())
            showCardFaultNotice();
        else
            showNoAnswerNotice();
        signalSet.freshData = 0;
        return 0;
    }
    prepareSignals();
    const SignalPlot view = resultPlot();
    drawResultFrame(view);
    // The points appear one pair at a time while the speaker follows input 1 from 100 to 1100 Hz.
    plotSignalSamples(view, SAMPLE_COUNT);

    if (askKeepOrDrop() == KEY_ENTER) {
        signalSet.experimentCount = static_cast<int16_t>(signalSet.experimentCount + 1);
        signalSet.freshData = 1;
        signalSet.sampleCount = SAMPLE_COUNT;
    } else {
        signalSet.freshData = 0;
    }
    ui::flushKeys();
    return 0;
}

}  // namespace experiment
