// The measurement run in Simulation mode: the kind and frequency screens, the counters, the
// result plot with its tones, and the screen under the instructions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "backends/headless/harness.h"
#include "experiment_fixture.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "plot/mapping.h"
#include "experiment/kept_experiment.h"
#include "results/results_builder.h"
#include "ui/screen.h"

namespace {

using bios::KEY_ENTER;
using bios::KEY_ESC;
using bios::KEY_RIGHT;
using bios::KEY_SPACE;
using experiment::SampleStep;
using experiment::signalSet;

// Plays key scripts through whole measurement runs and checks what they leave in the session, on
// the screen and in the tone log. A full script answers three prompts in order: ENTER on the
// circuit kind, ENTER on the frequency, then ENTER to keep the samples or ESC to drop them.
// Cancelling at either of the first two prompts must leave the earlier experiment whole, while
// dropping at the last one comes after the arrays were overwritten. The plot tests start from one
// kept run and compare pixels and tones with positions worked out from the samples and the plot
// range that run left behind.
class MeasurementRun : public exptest::ExperimentTest {};

TEST_F(MeasurementRun, KeptRunsAreCountedAndNumberedDroppedOnesNot) {
    ui::HandlerResult result = ui::HandlerResult::NOTHING_DONE;
    ASSERT_TRUE(runWithKeys({KEY_ENTER, KEY_ENTER, KEY_ENTER}, &result));
    EXPECT_EQ(result, ui::HandlerResult::DONE);
    EXPECT_EQ(signalSet.experimentCount, 1);
    EXPECT_EQ(signalSet.freshData, 1);
    EXPECT_EQ(signalSet.sampleCount, 512);
    EXPECT_EQ(countText("Экспеpимент номеp 1"), 1);
    EXPECT_EQ(countText("Ждите !!!"), 1);

    // Dropped: the arrays hold the new samples, but nothing counts them.
    headless::clearLogs();
    // Taken before the second run, because the run writes its samples into the same arrays and
    // this value cannot be read back afterwards.
    const float previous = signalSet.input[100];
    ASSERT_TRUE(runWithKeys({KEY_ENTER, KEY_ENTER, KEY_ESC}));
    EXPECT_EQ(signalSet.experimentCount, 1);
    EXPECT_EQ(signalSet.freshData, 0);
    EXPECT_NE(signalSet.input[100], previous);
    // The number on screen is the count of kept runs plus one, shown before the user decides. A
    // dropped run therefore leaves its number free: this one shows 2 with the count still at 1,
    // and the kept run below shows 2 again.
    EXPECT_EQ(countText("Экспеpимент номеp 2"), 1);

    headless::clearLogs();
    ASSERT_TRUE(runWithKeys({KEY_ENTER, KEY_ENTER, KEY_SPACE, KEY_ENTER}));  // other keys do not end the prompt
    EXPECT_EQ(signalSet.experimentCount, 2);
    EXPECT_EQ(signalSet.freshData, 1);
    EXPECT_EQ(countText("Экспеpимент номеp 2"), 1);
}

TEST_F(MeasurementRun, TheSimulatedCircuitFollowsTheLastChainNumber) {
    // Chains 1 to 7 stand for circuits 0 to 6, so the last chain 2 gives circuit 1 and 7 gives 6.
    // The two ends of the table check the values outside that range: 0, when no chain is open, and
    // 8 both fall back to circuit 0.
    const struct {
        int16_t lastChain;
        int16_t circuit;
    } cases[] = {{0, 0}, {2, 1}, {7, 6}, {8, 0}};
    for (const auto& c : cases) {
        tests::openChainsUpTo(c.lastChain);
        // ESC at the last prompt is enough here, since the simulation has already run by then and
        // has recorded its circuit.
        ASSERT_TRUE(runWithKeys({KEY_ENTER, KEY_ENTER, KEY_ESC}));
        EXPECT_EQ(apparatus::lastSimulation.circuit, c.circuit) << "lastChainNumber " << c.lastChain;
    }
}

TEST_F(MeasurementRun, EscOnTheKindOrTheFrequencyScreenChangesNothing) {
    tests::changeExperiment([](experiment::ExperimentSession& e) {
        // A recognisable value in the first sample: if a cancelled run reached the measurement,
        // the 7 would be overwritten.
        e.signals.input[0] = 7.0f;
        e.signals.sampleCount = experiment::SAMPLE_COUNT;
        e.signals.experimentCount = 3;
        e.signals.freshData = 1;
    });
    // The first script leaves at the kind screen. The second goes on to the frequency screen and
    // steps it from 200 to 204 Hz before ESC, so the check for 200 below proves that the steps
    // were discarded.
    const std::vector<std::vector<uint16_t>> scripts = {{KEY_ESC}, {KEY_ENTER, KEY_RIGHT, KEY_RIGHT, KEY_ESC}};
    for (const auto& keys : scripts) {
        for (uint16_t k : keys) headless::pushKey(k);
        EXPECT_EQ(experiment::runExperiment(), ui::HandlerResult::DONE);
        EXPECT_EQ(signalSet.input[0], 7.0f);
        EXPECT_EQ(signalSet.experimentCount, 3);
        EXPECT_EQ(signalSet.freshData, 1);
        EXPECT_EQ(experiment::generatorFrequency, 200);
        // The wait panel belongs to the measurement itself, so its absence shows that the run
        // stopped before measuring.
        EXPECT_EQ(countText("Ждите !!!"), 0);
    }
}

TEST_F(MeasurementRun, SpaceSwitchesTheKindAndTheNextRunStartsWithIt) {
    // The kind caption is drawn once at the start and again after each SPACE: series, parallel,
    // series, parallel, which makes two of each. The final ESC falls on the frequency screen, so
    // the kind stays chosen even though the run was given up.
    ASSERT_TRUE(runWithKeys({KEY_SPACE, KEY_SPACE, KEY_SPACE, KEY_ENTER, KEY_ESC}));
    EXPECT_EQ(experiment::circuitKind, experiment::CircuitKind::PARALLEL);
    EXPECT_EQ(countText("Последовательный контуp"), 2);
    EXPECT_EQ(countText("Паpаллельный контуp"), 2);

    headless::clearLogs();
    ASSERT_TRUE(runWithKeys({KEY_ESC}));
    EXPECT_EQ(experiment::circuitKind, experiment::CircuitKind::PARALLEL);
    ASSERT_FALSE(headless::textLog().empty());
    EXPECT_EQ(countText("Паpаллельный контуp"), 1);
    EXPECT_EQ(countText("Последовательный контуp"), 0);
}

TEST_F(MeasurementRun, TheWaitPanelIsShownWhileTheSimulationRuns) {
    // The layout is computed ahead of the run so that the callback below knows where to look; the
    // two panels are copied by value.
    experiment::computeExperimentScreen();
    const ui::Panel wait = experiment::experimentScreen.wait;
    const ui::Panel plotFrame = experiment::experimentScreen.plotFrame;
    // A frame with the whole wait Panel: its last line written, and nothing drawn since, neither
    // over the Panel nor beside it, where the result plot's frame will lie.
    bool waitShown = false;
    // The flag is only ever set, so one matching frame among all those presented is enough.
    headless::watchPresents([&] {
        const auto& texts = headless::textLog();
        if (texts.size() >= 2 && cp866::toUtf8(texts[texts.size() - 2].text) == "Идут измеpения!!!" &&
            headless::pixel(wait.x + 4, wait.y + wait.height - 4) == bgi::LIGHTGRAY &&
            headless::pixel(plotFrame.x + 4, wait.y + wait.height - 4) == bgi::BLACK)
            waitShown = true;
    });
    // The outcome is stored and asserted only after the callback is removed. A failing ASSERT
    // returns at once, and the callback would then outlive the local variables it refers to.
    const bool ended = runWithKeys({KEY_ENTER, KEY_ENTER, KEY_ENTER});
    headless::watchPresents({});
    ASSERT_TRUE(ended);
    EXPECT_TRUE(waitShown);
}

TEST_F(MeasurementRun, InstructionsAreDrawnOverTheScreenAndTakenAwayAgain) {
    const ui::ScreenMetrics& s = ui::screen;
    // The pattern gives the background known colours that depend on the position, so a region that
    // was not restored exactly shows up as a mismatch.
    paintPattern(0, 0, s.width, s.height);
    ASSERT_TRUE(runWithKeys({KEY_ESC}));
    const experiment::ExperimentScreen& r = experiment::experimentScreen;
    const ui::Panel& p = r.instruction;
    EXPECT_EQ(countText("Собеpите электpическую схему,"), 1);
    // The instruction Panel and its four rings are gone again; the kind Panel below them stays.
    for (int x = p.x - 4; x <= p.x + p.width + 4; x += 7)
        for (int y = p.y - 4; y <= p.y + p.height + 4; y += 5)
            ASSERT_EQ(headless::pixel(x, y), patternColour(x, y)) << x << "," << y;
    const ui::Panel& k = r.kind;
    EXPECT_EQ(k.y, s.height * 2 / 3);
    EXPECT_EQ(headless::pixel(k.x + 1, k.y + 1), bgi::LIGHTGRAY);
    EXPECT_EQ(headless::pixel(k.x, k.y + k.height), bgi::LIGHTGRAY);
}

class ResultPlot : public exptest::ExperimentTest {
protected:
    // A failed assertion here keeps the test body from running, so the tests can rely on a
    // finished plot, its samples and its tone log.
    void SetUp() override {
        ExperimentTest::SetUp();
        ASSERT_TRUE(runWithKeys({KEY_ENTER, KEY_ENTER, KEY_ENTER}));
    }
    const ui::Panel& area() const { return experiment::experimentScreen.plotArea; }
    // Both helpers use the plot's own mapping and read the global range when called, so their
    // results are valid only after a run has set that range.
    int column(float t) const { return plot::toScreenX(area(), plot::plotRange.xmin, plot::plotRange.xmax, t); }
    int row(float v) const { return plot::toScreenY(area(), plot::plotRange.ymin, plot::plotRange.ymax, v); }
};

TEST_F(ResultPlot, ToneForEverySampleFollowsInputOne) {
    const auto& log = headless::toneLog();
    // Each sample logs a silence and then its tone, and one last silence ends the plot: 2 * 512 +
    // 1 = 1025 entries.
    ASSERT_EQ(log.size(), 2u * 512 + 1);
    const plot::PlotRange& r = plot::plotRange;
    // The starting values lie outside the possible 100 to 1100 Hz, so the first sample replaces
    // both.
    unsigned lowest = 2000, highest = 0;
    for (int i = 0; i < 512; ++i) {
        EXPECT_EQ(log[2 * i].hertz, 0u) << i;
        const unsigned hz = log[2 * i + 1].hertz;
        // The position of the sample within the voltage range, from 0 to 1. With a range of -2 to
        // 3 V, an input of 0 V gives 0.4 and so a tone of 500 Hz; the fraction of a hertz is cut
        // off, not rounded.
        const double share =
            (static_cast<double>(signalSet.input[i]) - r.ymin) / (static_cast<double>(r.ymax) - r.ymin);
        EXPECT_EQ(hz, static_cast<unsigned>(share * 1000.0 + 100.0)) << i;
        ASSERT_GE(hz, 100u);
        ASSERT_LE(hz, 1100u);
        lowest = std::min(lowest, hz);
        highest = std::max(highest, hz);
    }
    EXPECT_EQ(log.back().hertz, 0u);
    // The tone sweeps: input 1 spans a good part of the voltage range.
    EXPECT_GT(highest - lowest, 200u);

    const double seconds = static_cast<double>(log.back().atUs - log.front().atUs) / 1e6;
    std::printf("Result plot of 1024 points with its tones: %.3f s of emulated time\n", seconds);
    EXPECT_GT(seconds, 0.1);
}

TEST_F(ResultPlot, TimeAxisAndCentring) {
    for (int i = 0; i < 512; ++i) ASSERT_EQ(signalSet.time[i], static_cast<float>(2 * i) * SampleStep) << i;
    EXPECT_EQ(plot::plotRange.xmin, 0.0f);
    // Input samples lie at even steps and output samples one step later, so the last point is at 2
    // * 511 + 1 = 1023 steps.
    EXPECT_FLOAT_EQ(plot::plotRange.xmax, 1023 * SampleStep);
    for (const auto* samples : {&signalSet.input, &signalSet.output}) {
        const float lo = plot::arrayMinimum(512, samples->data());
        const float hi = plot::arrayMaximum(512, samples->data());
        EXPECT_LT(lo, 0.0f);
        // Each signal is shifted until its extremes are equally far from zero, for example -1.5
        // and 1.5; the tolerance is relative to the amplitude and allows for float rounding.
        EXPECT_NEAR(hi, -lo, 1e-6f * hi);
    }
    EXPECT_EQ(plot::plotRange.ymin, std::min(plot::arrayMinimum(512, signalSet.input.data()),
                                             plot::arrayMinimum(512, signalSet.output.data())));
    EXPECT_EQ(plot::plotRange.ymax, std::max(plot::arrayMaximum(512, signalSet.input.data()),
                                             plot::arrayMaximum(512, signalSet.output.data())));
    // Labels every 5 ms under the area, "0" at the minimum.
    const ui::Panel& a = area();
    for (float t : {0.0f, 5.0f, 10.0f, 15.0f, 20.0f}) {
        char label[8];
        std::snprintf(label, sizeof label, "%.0f", static_cast<double>(t));
        int under = 0;
        // The same digits may also stand elsewhere, such as on the voltage axis, so only a label
        // at the tick's column and 8 pixels below the area counts.
        for (const auto& e : headless::findText(label))
            if (e.x == column(t) && e.y == a.y + a.height + 8) ++under;
        EXPECT_EQ(under, 1) << label;
    }
}

TEST_F(ResultPlot, FrameGridMarkersAndTexts) {
    const ui::ScreenMetrics& s = ui::screen;
    const ui::Panel& outer = experiment::experimentScreen.plotFrame;
    const ui::Panel& a = area();
    ASSERT_EQ(outer.x, s.charWidth);
    ASSERT_EQ(outer.y, s.height / 8);
    // The product comes before the integer division: a character width of 8 gives 8 + 88 / 2 = 52,
    // while 11 / 2 taken first would give 48.
    ASSERT_EQ(a.x, s.charWidth + s.charWidth * 11 / 2);
    ASSERT_EQ(a.height, s.height * 3 / 4 - 4 * s.charHeight);

    // The bevel outside the frame, the frame's outline and fill, the area's outline.
    const int midY = outer.y + outer.height / 2;
    EXPECT_EQ(headless::pixel(outer.x - 1, midY), bgi::DARKGRAY);
    EXPECT_EQ(headless::pixel(outer.x - 2, midY), bgi::LIGHTGRAY);
    EXPECT_EQ(headless::pixel(outer.x - 4, midY), bgi::WHITE);
    EXPECT_EQ(headless::pixel(outer.x + outer.width, midY), bgi::LIGHTGRAY);
    EXPECT_EQ(headless::pixel(a.x + a.width, a.y + a.height / 3), bgi::WHITE);

    // Grid lines stick out of the area: 2 pixels below for the time ticks, 2 to the left for volts.
    for (float t : {0.0f, 5.0f, 10.0f, 15.0f, 20.0f}) {
        EXPECT_EQ(headless::pixel(column(t), a.y + a.height + 2), bgi::WHITE) << t;
        EXPECT_EQ(headless::pixel(column(t), a.y + a.height + 3), bgi::LIGHTGRAY) << t;
    }
    EXPECT_EQ(headless::pixel(a.x - 2, row(0.0f)), bgi::WHITE);

    // Every point is a marker; the last one drawn, input 2 of sample 511, lies on the right edge
    // of the area, which clips the column beyond it.
    std::set<std::pair<int, int>> marked;
    for (int i = 0; i < 512; ++i) {
        const int pts[2][2] = {{column(signalSet.time[i]), row(signalSet.input[i])},
                               {column(signalSet.time[i] + SampleStep), row(signalSet.output[i])}};
        for (const auto& p : pts) {
            const int c = headless::pixel(p[0], p[1]);
            // Either colour is accepted, because a marker of one signal may be covered by a later
            // marker of the other.
            ASSERT_TRUE(c == bgi::LIGHTGREEN || c == bgi::YELLOW) << i << ": " << c;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) marked.insert({p[0] + dx, p[1] + dy});
        }
    }
    const int lastX = column(signalSet.time[511] + SampleStep);
    const int lastY = row(signalSet.output[511]);
    ASSERT_EQ(lastX, a.x + a.width);
    for (int dx = -1; dx <= 0; ++dx)
        for (int dy = -1; dy <= 1; ++dy) EXPECT_EQ(headless::pixel(lastX + dx, lastY + dy), bgi::YELLOW);
    EXPECT_EQ(headless::pixel(lastX + 1, lastY), bgi::LIGHTGRAY);
    // Between grid lines and away from the markers the area shows its fill.
    const int freeX = column(2.5f);
    // The column at 2.5 ms lies between the ticks at 0 and 5 ms. The search goes down from the
    // middle until it meets a pixel that is under no marker and on no white grid line.
    int freeY = a.y + a.height / 2;
    while (marked.count({freeX, freeY}) != 0 || headless::pixel(freeX, freeY) == bgi::WHITE) ++freeY;
    EXPECT_EQ(headless::pixel(freeX, freeY), bgi::DARKGRAY);

    const auto heading = headless::findText("Результат измеpения");
    ASSERT_EQ(heading.size(), 2u);
    EXPECT_EQ(heading[0].x, s.width / 2);
    EXPECT_EQ(heading[0].y, s.charHeight * 2);
    EXPECT_EQ(heading[0].size, 2);
    const auto input = headless::findText("Сигнал на входе");
    const auto output = headless::findText("Сигнал на выходе");
    ASSERT_EQ(input.size(), 1u);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(input[0].x, outer.x + outer.width * 3 / 4);
    EXPECT_EQ(input[0].y, outer.y + 3 * s.charHeight);
    EXPECT_EQ(input[0].colour, bgi::LIGHTGREEN);
    EXPECT_EQ(output[0].y, outer.y + 4 * s.charHeight);
    EXPECT_EQ(output[0].colour, bgi::YELLOW);
    EXPECT_EQ(countText("Вpемя (миллисекунд)"), 1);
    EXPECT_EQ(countText("Сигнал (вольт)"), 1);
    EXPECT_GE(countText("<ENTER> - запомнить данные,      <ESC> - игноpиpовать данные"), 1);
}

TEST_F(MeasurementRun, CountersResetLeavesTheSamples) {
    tests::keepSignals([](float t) { return std::sin(t); }, [](float t) { return std::cos(t); });
    // Called after the samples are made: it sets the count to 4 and the fresh flag without
    // touching the arrays, so the reset has something to clear.
    tests::keepExperiment(4);
    const float sample = signalSet.input[100];
    // A zero sample could not show whether the reset had wiped the arrays.
    ASSERT_NE(sample, 0.0f);
    experiment::resetExperimentCounters();
    EXPECT_EQ(signalSet.experimentCount, 0);
    EXPECT_EQ(signalSet.freshData, 0);
    EXPECT_EQ(signalSet.sampleCount, 512);
    EXPECT_EQ(signalSet.input[100], sample);
}

}  // namespace
