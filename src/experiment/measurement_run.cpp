// The measurement run and its result screen.
#include "experiment/measurement_run.h"

#include <array>
#include <cstdio>

#include "experiment/circuit_kind.h"
#include "experiment/circuit_model.h"
#include "experiment/frequency_selection.h"
#include "experiment/median_filter.h"
#include "experiment/signals.h"
#include "link/apparatus_commands.h"
#include "link/operating_mode.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "plot/curve.h"
#include "plot/mapping.h"
#include "plot/plot_frame.h"
#include "plot/plot_range.h"
#include "plot/scaling.h"
#include "results/results_table.h"
#include "ui/key_wait.h"
#include "ui/screen.h"

namespace experiment {

namespace {

constexpr int16_t FRAME_LINES = 4;
constexpr int16_t MARKER_SIZE = 2;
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

constexpr auto HEADING = "Результат измеpения"_cp866;
constexpr auto X_TITLE = "Вpемя (миллисекунд)"_cp866;
constexpr auto Y_TITLE = "Сигнал (вольт)"_cp866;
constexpr auto TITLE_FORMAT = "Экспеpимент номеp %d"_cp866;
constexpr auto LEGEND_INPUT = "Сигнал на входе"_cp866;
constexpr auto LEGEND_OUTPUT = "Сигнал на выходе"_cp866;
constexpr auto PROMPT = "<ENTER> - запомнить данные,      <ESC> - игноpиpовать данные"_cp866;

constexpr int KEY_ENTER = bios::KEY_ENTER;
constexpr int KEY_ESC = bios::KEY_ESC;

// Tells the student that the unit did not answer, until a key is pressed.
void showNoAnswerNotice() {
    const ExperimentScreen& r = experimentScreen;
    ui::BorderFrame frame = r.frame;
    ui::setBorderFromPanel(frame, r.notice);
    ui::flushKeys();
    ui::SavedArea saved = ui::saveUnderBorder(frame);
    ui::drawBorder(frame);
    ui::drawTextPanel(r.notice, static_cast<int16_t>(NOTICE_LINES.size()), NOTICE_LINES.data());
    bios::bioskey(0);
    ui::restoreUnderBorder(frame, saved);
    ui::flushKeys();
}

// Fills the input and output samples; false when the unit did not deliver its block in time.
bool acquireSignals() {
    SignalSet& s = signalSet;
    if (apparatus::operatingMode != apparatus::APPARATUS) {
        // The model circuit changes with every new chain of results.
        simulateSignals(generatorFrequency, modelCircuitFor(results::resultsTable.lastChainNumber));
        return true;
    }
    // Samples at a frequency the unit was not told would pass for the chosen one.
    if (!apparatus::setGeneratorFrequency(static_cast<float>(generatorFrequency))) return false;
    bios::delay(SETTLE_MS);
    if (apparatus::readSignals(s.input.data(), s.output.data()) != apparatus::SIGNALS_READ) return false;
    medianFilter3(SAMPLE_COUNT, s.input.data());
    medianFilter3(SAMPLE_COUNT, s.output.data());
    return true;
}

// Removes the mid-range of a signal, so that its extremes are equal in magnitude.
void centre(std::array<float, SAMPLE_COUNT>& samples) {
    const float lo = plot::arrayMinimum(SAMPLE_COUNT, samples.data());
    const float hi = plot::arrayMaximum(SAMPLE_COUNT, samples.data());
    const float mid = (hi + lo) * 0.5f;
    for (float& v : samples) v -= mid;
}

void prepareSignals() {
    SignalSet& s = signalSet;
    for (int i = 0; i < SAMPLE_COUNT; ++i) s.time[i] = static_cast<float>(2 * i) * SampleStep;
    plot::plotRange.xmin = 0.0f;
    // Input 2 of the last pair is converted one step after input 1.
    plot::plotRange.xmax = s.time[SAMPLE_COUNT - 1] + SampleStep;
    centre(s.input);
    centre(s.output);
    plot::plotRange.ymin = plot::smallerOf(plot::arrayMinimum(SAMPLE_COUNT, s.input.data()),
                                           plot::arrayMinimum(SAMPLE_COUNT, s.output.data()));
    plot::plotRange.ymax = plot::largerOf(plot::arrayMaximum(SAMPLE_COUNT, s.input.data()),
                                          plot::arrayMaximum(SAMPLE_COUNT, s.output.data()));
}

void drawResultFrame() {
    const ui::ScreenMetrics& m = ui::screen;
    const ExperimentScreen& r = experimentScreen;
    plot::PlotRange& range = plot::plotRange;
    bgi::cleardevice();
    ui::drawShadowedText(static_cast<int16_t>(m.width / 2), static_cast<int16_t>(m.charHeight * 2), bgi::DEFAULT_FONT,
                         2, ui::colourOf(bgi::LIGHTGRAY), ui::colourOf(bgi::DARKGRAY), HEADING);
    ui::drawBorderAroundPanel(r.frame, r.plotFrame);

    plot::PlotFrame f;
    int16_t count = 0;
    plot::autoScaleX(r.plotFrame, range.xmin, range.xmax, f.xFirst, f.xStep, count);
    plot::autoScaleY(r.plotFrame, range.ymin, range.ymax, f.yFirst, f.yStep, count);
    std::array<char, 48> title{};
    std::snprintf(title.data(), title.size(), TITLE_FORMAT.c_str(), signalSet.experimentCount + 1);
    f.outer = r.plotFrame;
    f.area = r.plotArea;
    f.xMin = range.xmin;
    f.xMax = range.xmax;
    f.xTitle = X_TITLE;
    f.yMin = range.ymin;
    f.yMax = range.ymax;
    f.yTitle = Y_TITLE;
    f.gridColour = ui::colourOf(bgi::WHITE);
    f.title = title.data();
    plot::drawPlotFrame(f);

    const int legendX = r.plotFrame.x + r.plotFrame.width * 3 / 4;
    bgi::setcolor(ui::colourOf(bgi::LIGHTGREEN));
    bgi::outtextxy(legendX, r.plotFrame.y + 3 * m.charHeight, LEGEND_INPUT);
    bgi::setcolor(ui::colourOf(bgi::YELLOW));
    bgi::outtextxy(legendX, r.plotFrame.y + 4 * m.charHeight, LEGEND_OUTPUT);
}

// The points appear one pair at a time while the speaker follows input 1 from 100 to 1100 Hz.
void plotSignals() {
    const SignalSet& s = signalSet;
    const plot::PlotRange& range = plot::plotRange;
    const ui::Panel& area = experimentScreen.plotArea;
    const int16_t inputColour = ui::colourOf(bgi::LIGHTGREEN);
    const int16_t outputColour = ui::colourOf(bgi::YELLOW);
    int16_t mode = plot::POLYLINE_OFF;
    for (int i = 0; i < SAMPLE_COUNT; ++i) {
        bios::nosound();
        const double share =
            (static_cast<double>(s.input[i]) - range.ymin) / (static_cast<double>(range.ymax) - range.ymin);
        const int16_t tone = plot::truncToInt16(share * 1000.0 + 100.0);
        bios::sound(static_cast<unsigned>(tone));
        plot::plotPoint(area, range.xmin, range.xmax, s.time[i], range.ymin, range.ymax, s.input[i], inputColour,
                        MARKER_SIZE, mode);
        plot::plotPoint(area, range.xmin, range.xmax, s.time[i] + SampleStep, range.ymin, range.ymax, s.output[i],
                        outputColour, MARKER_SIZE, mode);
    }
    bios::nosound();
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

int16_t circuitKind = SERIES;
ExperimentScreen experimentScreen{};

void computeExperimentScreen() {
    const ui::ScreenMetrics& m = ui::screen;
    using namespace bgi;
    ExperimentScreen& r = experimentScreen;
    r.instruction =
        ui::rolePanel(m.width / 6, m.width * 2 / 3, m.height / 3, m.height / 4, LIGHTGRAY, LIGHTGRAY, BLACK, " ");
    r.kind = ui::rolePanel(m.width / 3, m.width / 3, m.height * 2 / 3, m.charHeight * 2, LIGHTGRAY, LIGHTGRAY, BLACK);
    r.wait = ui::rolePanel(m.width / 3, m.width / 3, m.height / 3, m.height / 8, LIGHTGRAY, LIGHTGRAY, BLACK);
    r.plotFrame = ui::rolePanel(m.charWidth, m.width - 2 * m.charWidth, m.height / 8, m.height * 3 / 4, LIGHTGRAY,
                                LIGHTGRAY, BLACK);
    const ui::Panel& outer = r.plotFrame;
    r.plotArea = ui::rolePanel(outer.x + m.charWidth * 11 / 2, outer.width - 7 * m.charWidth, outer.y + m.charHeight,
                               outer.height - 4 * m.charHeight, WHITE, DARKGRAY, BLACK);
    // Over the wait Panel, in the colours of the program's other warnings.
    r.notice = ui::rolePanel(m.width / 6, m.width * 2 / 3, m.height / 3, m.height / 4, LIGHTGRAY, LIGHTRED, YELLOW);
    r.frame = ui::BorderFrame{};
    r.frame.lineCount = FRAME_LINES;
    r.frame.colours = ui::frameColours.data();
}

int16_t runExperiment() {
    computeExperimentScreen();
    if (chooseCircuitKind() == KEY_ESC) return 0;
    if (selectFrequency() == KEY_ESC) return 0;

    bgi::cleardevice();
    ui::flushKeys();
    ui::drawBorderAroundPanel(experimentScreen.frame, experimentScreen.wait);
    ui::drawTextPanel(experimentScreen.wait, static_cast<int16_t>(WAIT_LINES.size()), WAIT_LINES.data());

    if (!acquireSignals()) {
        showNoAnswerNotice();
        signalSet.freshData = 0;
        return 0;
    }
    prepareSignals();
    drawResultFrame();
    plotSignals();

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

void resetMeasurementRun() {
    circuitKind = SERIES;
    experimentScreen = ExperimentScreen{};
}

}  // namespace experiment
