// The measurement run and its result screen.
#include "experiment/measurement_run.h"

#include <array>

#include "experiment/centring.h"
#include "experiment/circuit_kind_choice.h"
#include "experiment/experiment_screen.h"
#include "experiment/frequency_selection.h"
#include "experiment/signal_plot.h"
#include "experiment/signals.h"
#include "experiment/unit_notice.h"
#include "link/measuring_unit.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "plot/plot_range.h"
#include "ui/key_wait.h"
#include "ui/screen.h"

namespace experiment {

namespace {

// Takes one experiment from the choice of circuit and frequency through the reading to the
// student's decision to keep it. The unit is handed the arrays of the shared signalSet, which is
// then centred, given its time axis and plotted. Only ENTER at the final prompt counts the
// experiment and marks its data fresh; a failed reading or ESC there clears the mark.
constexpr float PROMPT_PERIOD_S = 1.0f;

constexpr auto WAIT_1 = "Ждите !!!"_cp866;
constexpr auto WAIT_2 = "Идут измеpения!!!"_cp866;
constexpr auto WAIT_3 = " "_cp866;
const std::array<const char*, 3> WAIT_LINES = {WAIT_1, WAIT_2, WAIT_3};

constexpr auto HEADING = "Результат измеpения"_cp866;
constexpr auto Y_TITLE = "Сигнал (вольт)"_cp866;
constexpr auto PROMPT = "<ENTER> - запомнить данные,      <ESC> - игноpиpовать данные"_cp866;

using bios::KEY_ENTER;
using bios::KEY_ESC;

void prepareSignals() {
    SignalSet& s = signalSet;
    // The two inputs are converted in turn, so samples of one input lie two steps apart: index 3
    // is at 6 * SampleStep.
    for (int i = 0; i < SAMPLE_COUNT; ++i) s.time[i] = static_cast<float>(2 * i) * SampleStep;
    plot::PlotRange range;
    range.xmin = 0.0f;
    // Input 2 of the last pair is converted one step after input 1.
    range.xmax = s.time[SAMPLE_COUNT - 1] + SampleStep;
    // Centring shifts the values, so it precedes the search for the limits. An input of 1 to 3 V
    // becomes -1 to 1, an output of 0 to 6 V becomes -3 to 3, and the common range is -3 to 3.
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
    // A provisional number: the count itself grows only if the student keeps the data, so the
    // number of a dropped experiment is used again.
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
    // Keys pressed while the points were being plotted must not answer the prompt.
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

ui::HandlerResult runExperiment() {
    computeExperimentScreen();
    // Leaving here or at the frequency screen reads no signals, so an earlier pending experiment
    // stays pending.
    if (chooseCircuitKind() == KEY_ESC) return ui::HandlerResult::DONE;
    if (selectFrequency() == KEY_ESC) return ui::HandlerResult::DONE;

    bgi::cleardevice();
    ui::flushKeys();
    ui::drawBorderAroundPanel(experimentScreen.frame, experimentScreen.wait);
    ui::drawTextPanel(experimentScreen.wait, static_cast<int16_t>(WAIT_LINES.size()), WAIT_LINES.data());

    apparatus::MeasuringUnit& unit = apparatus::measuringUnit();
    if (unit.measure(generatorFrequency, circuitKind, signalSet.input, signalSet.output) !=
        apparatus::SignalsOutcome::READ) {
        showUnitNotice(unit.readingNotice());
        // The reading was aimed at the shared arrays, so an earlier pending experiment can no
        // longer be relied on.
        signalSet.freshData = 0;
        return ui::HandlerResult::DONE;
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
    return ui::HandlerResult::DONE;
}

}  // namespace experiment
