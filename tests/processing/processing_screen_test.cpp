// The processing screen: no data, the signal plot and its tones, the mode menu, the gate of the
// automatic path, the help panels and a fit that cannot be made.
#include "processing/processing_screen.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "plot/plot_range.h"
#include "processing/parameter_entry.h"
#include "processing/processing_fixture.h"
#include "experiment/kept_experiment.h"

namespace {

using bios::KEY_ENTER;
using bios::KEY_ESC;
using bios::KEY_SPACE;
using bios::KEY_UP;
using experiment::signalSet;
using processing::ProcessingMode;
using processing::processingScreen;

const char* HEADING = "Обpаботка pезультатов";

class ProcessingScreen : public proctest::ProcessingTest {
protected:
    static std::optional<ui::HandlerResult> run(const std::vector<uint16_t>& keys, bool* returned = nullptr) {
        for (uint16_t k : keys) headless::pushKey(k);
        std::optional<ui::HandlerResult> result;
        const bool r = runWithKeys({}, [&] { result = processing::runProcessing(); });
        if (returned) *returned = r;
        return result;
    }

    // The texts drawn from the first one equal to first on, as UTF-8.
    static std::vector<std::string> textsFrom(const std::string& first) {
        std::vector<std::string> texts;
        for (const auto& e : headless::textLog()) {
            const std::string t = cp866::toUtf8(e.text);
            if (texts.empty() && t != first) continue;
            texts.push_back(t);
        }
        return texts;
    }
};

TEST_F(ProcessingScreen, WithoutAKeptExperimentOnlyTheNoticeFlashes) {
    paintPattern(0, 0, 639, 479);
    headless::pushKeyAt(headless::nowUs() + 2'500'000, KEY_SPACE);
    EXPECT_EQ(run({}), ui::HandlerResult::NOTHING_DONE);
    EXPECT_EQ(count(HEADING), 0u);
    // Drawn, then its colours swapped once a second until the key.
    const auto notices = headless::findText("Hет данных !!!");
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].colour, ui::colourOf(bgi::YELLOW));
    EXPECT_EQ(notices[1].colour, ui::colourOf(bgi::LIGHTRED));
    const ui::Panel& p = processingScreen.noData;
    EXPECT_EQ(p.x, 213);
    EXPECT_EQ(p.y, 239);
    EXPECT_EQ(p.width, 213);
    for (int y = 0; y <= 479; ++y)
        for (int x = 0; x <= 639; ++x) ASSERT_EQ(headless::pixel(x, y), patternColour(x, y)) << x << "," << y;
}

// One tone per sample, following input 1 within the plot range, the speaker off after the last;
// samples that are all equal leave the range widened by 1 V and every tone at 100 Hz.
TEST_F(ProcessingScreen, ThePlotSoundsInputOneSampleBySample) {
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "sines");
        startAfresh();
        if (flat)
            tests::keepSignals([](float) { return 0.25f; }, [](float) { return 0.25f; });
        else
            keepSines(200, 1.5, 30);
        headless::clearLogs();
        bool returned = false;
        EXPECT_EQ(run({KEY_ESC}, &returned), ui::HandlerResult::DONE);  // ESC in the mode menu
        ASSERT_TRUE(returned);
        EXPECT_EQ(processing::processingMode, ProcessingMode::CANCELLED);

        const plot::PlotRange& r = plot::plotRange;
        EXPECT_EQ(r.xmin, 0.0f);
        EXPECT_EQ(r.xmax, signalSet.time[511]);
        const auto& s = signalSet;
        EXPECT_EQ(r.ymin, std::min(plot::arrayMinimum(512, s.input.data()), plot::arrayMinimum(512, s.output.data())));
        EXPECT_EQ(
            r.ymax,
            flat ? 1.25f : std::max(plot::arrayMaximum(512, s.input.data()), plot::arrayMaximum(512, s.output.data())));
        const auto& tones = headless::toneLog();
        std::vector<unsigned> on;
        for (const auto& t : tones)
            if (t.hertz != 0) on.push_back(t.hertz);
        ASSERT_EQ(on.size(), 512u);
        for (int i = 0; i < 512; ++i) {
            const double share = (double(signalSet.input[i]) - r.ymin) / (double(r.ymax) - r.ymin);
            ASSERT_EQ(on[i], static_cast<unsigned>(std::trunc(share * 1000.0 + 100.0))) << i;
        }
        EXPECT_EQ(on.front(), flat ? 100u : 600u);
        EXPECT_EQ(tones.back().hertz, 0u);
        EXPECT_EQ(count(HEADING), 2u);  // with its shadow
        EXPECT_EQ(count("Экспеpимент номеp 1"), 1u);
        EXPECT_EQ(count("Напpяжение (вольт)"), 1u);
    }
}

TEST_F(ProcessingScreen, TheModeMenuOpensOnAutomaticAndPutsTheScreenBack) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        ProcessingMode mode;
    };
    const std::vector<Case> cases = {
        {"UP, ENTER", {KEY_UP, KEY_ENTER}, ProcessingMode::MANUAL},
        {"ENTER", {KEY_ENTER}, ProcessingMode::AUTOMATIC},
        {"DOWN, ENTER", {bios::KEY_DOWN, KEY_ENTER}, ProcessingMode::CANCELLED},
        {"DOWN, ESC", {bios::KEY_DOWN, KEY_ESC}, ProcessingMode::CANCELLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another choice first, so that the case's own is seen to be stored.
        const std::vector<uint16_t> other = c.mode == ProcessingMode::AUTOMATIC
                                                ? std::vector<uint16_t>{KEY_UP, KEY_ENTER}
                                                : std::vector<uint16_t>{KEY_ENTER};
        for (uint16_t k : other) headless::pushKey(k);
        ASSERT_TRUE(runWithKeys({}, [] { processing::chooseProcessingMode(); }));
        ASSERT_NE(processing::processingMode, c.mode);
        paintPattern(100, 150, 540, 400);
        headless::clearLogs();
        for (uint16_t k : c.keys) headless::pushKey(k);
        ASSERT_TRUE(runWithKeys({}, [] { processing::chooseProcessingMode(); }));
        EXPECT_EQ(processing::processingMode, c.mode);
        const auto automatic = headless::findText("автоматический");
        ASSERT_FALSE(automatic.empty());
        EXPECT_EQ(automatic[0].y, processingScreen.modeCell.y + processingScreen.modeCell.height * 3 / 2);
        EXPECT_EQ(count("Укажите режим"), 1u);
        EXPECT_EQ(count("обработки:"), 1u);
        for (int y = 150; y <= 400; ++y)
            for (int x = 100; x <= 540; ++x) ASSERT_EQ(headless::pixel(x, y), patternColour(x, y)) << x << "," << y;
    }
    // The highlight starts on the second row.
    EXPECT_EQ(headless::findText("автоматический")[0].colour, ui::colourOf(bgi::BLACK));
    const ui::Panel& cell = processingScreen.modeCell;
    EXPECT_EQ(cell.x, 239);
    EXPECT_EQ(cell.y, 287);
    EXPECT_EQ(processingScreen.modeTitle.y, cell.y - cell.height * 2);
}

// Below the required count the gate shows the count and refuses this once; the hidden key
// opens the path for the next attempt.
TEST_F(ProcessingScreen, TheGateOfTheAutomaticPath) {
    processing::requiredManualCount = 3;
    processing::confirmedManualCount = 2;
    keepSines(200, 1.5, 30);
    headless::clearLogs();
    EXPECT_EQ(run({KEY_ENTER, KEY_SPACE}), ui::HandlerResult::DONE);
    const std::vector<std::string> gate = textsFrom("Для работы в автоматическом режиме");
    ASSERT_EQ(gate.size(), 10u);
    EXPECT_EQ(gate[5], "Пока проведена обработка  2 экспериментов.");
    EXPECT_EQ(gate[9], "Нажмите любую клавишу для продолжения.");
    EXPECT_EQ(processing::confirmedManualCount, 2);

    headless::clearLogs();
    EXPECT_EQ(run({KEY_ENTER, bios::KEY_CTRL_F5}), ui::HandlerResult::DONE);
    EXPECT_EQ(count("Для работы в автоматическом режиме"), 1u);
    EXPECT_EQ(count("В данном режиме обpаботки для"), 0u);  // refused this time
    EXPECT_EQ(processing::confirmedManualCount, 3);

    headless::clearLogs();
    EXPECT_EQ(run({KEY_ENTER, KEY_ESC}), ui::HandlerResult::DONE);
    EXPECT_EQ(count("Для работы в автоматическом режиме"), 0u);
    EXPECT_EQ(count("В данном режиме обpаботки для"), 1u);
    EXPECT_EQ(signalSet.freshData, 1);
}

// The help panels with every line spaced over the panel's height: the automatic one taller for
// a parallel circuit. ESC at a help panel ends the processing with nothing recorded.
TEST_F(ProcessingScreen, HelpPanels) {
    struct Case {
        const char* name;
        experiment::CircuitKind kind;
        std::vector<uint16_t> keys;
        const char* first;
        const char* second;
        std::size_t lines;
        int y, height;
    };
    using experiment::CircuitKind::PARALLEL, experiment::CircuitKind::SERIES;
    // clang-format off
    const std::vector<Case> cases = {
        {"manual", SERIES, {KEY_UP, KEY_ENTER, bios::KEY_F2, KEY_ESC}, "В данном режиме необходимо,используя куpсоp,",
         "опpеделить частоту f (в герцах),", 11, 159, 159},
        {"automatic, series", SERIES, {KEY_ENTER, bios::KEY_F2, KEY_ESC}, "В данном режиме обpаботки для",
         "последовательного контуpа", 14, 159, 159},
        {"automatic, parallel", PARALLEL, {KEY_ENTER, bios::KEY_F2, KEY_ESC}, "В данном режиме обpаботки для",
         "паpаллельного контуpа", 19, 119, 239},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        keepSines(200, 1.5, 30, c.kind);
        headless::clearLogs();
        EXPECT_EQ(run(c.keys), ui::HandlerResult::DONE);
        const std::vector<std::string> texts = textsFrom(c.first);
        ASSERT_GE(texts.size(), c.lines);
        EXPECT_EQ(texts[1], c.second);
        EXPECT_EQ(texts[c.lines - 2].substr(0, 7), "<ENTER>");
        EXPECT_EQ(texts[c.lines - 1].substr(0, 5), "<ESC>");
        const auto drawn = headless::findText(c.first);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].y, c.y + c.height / static_cast<int>(c.lines + 1));
        EXPECT_EQ(signalSet.freshData, 1);
        EXPECT_EQ(results::resultsTable.resultCount, 0);
    }
    const std::vector<std::string> parallel = textsFrom("В данном режиме обpаботки для");
    EXPECT_EQ(parallel[7], "Далее pассчитываются значения амплитуды тока");
    EXPECT_EQ(parallel[11], "и вносятся попpавки к фазе.");
    EXPECT_EQ(parallel[12], "Затем на экран выводятся:");
}

// Signals without two crossings: the failure panel on either path, nothing graded, counted or
// recorded, the experiment kept.
TEST_F(ProcessingScreen, AnUnfittableExperimentShowsTheFailurePanel) {
    const std::vector<std::vector<uint16_t>> paths = {
        {KEY_ENTER, KEY_ENTER, KEY_SPACE},  // automatic: mode, help, then the failure panel
        {KEY_UP, KEY_ENTER, KEY_ENTER, KEY_ENTER, bios::KEY_DOWN, bios::KEY_DOWN, bios::KEY_DOWN, KEY_ENTER,
         KEY_SPACE},  // by hand: mode, help, cursor, "Да" in the form
    };
    for (const auto& keys : paths) {
        SCOPED_TRACE(keys.size());
        startAfresh();
        tests::keepSignals([](float ms) { return static_cast<float>(std::sin(processing::TWO_PI * 200 * ms / 1000)); },
                           [](float) { return 0.0f; });
        headless::clearLogs();
        bool returned = false;
        EXPECT_EQ(run(keys, &returned), ui::HandlerResult::DONE);
        EXPECT_TRUE(returned);
        EXPECT_EQ(count("Обpаботка НЕВОЗМОЖНА!!!"), 1u);
        EXPECT_EQ(count("ИТОГОВЫЕ ЗНАЧЕНИЯ ПАРАМЕТРОВ: "), 0u);
        EXPECT_EQ(count("К сожалению, вы ошиблись в определении параметров."), 0u);
        EXPECT_EQ(processing::confirmedManualCount, 0);
        EXPECT_EQ(results::resultsTable.resultCount, 0);
        EXPECT_EQ(signalSet.freshData, 1);
    }
}

}  // namespace
