// The whole program from start-up: a kept experiment processed through the main menu's second
// entry, by hand or automatically, up to a recorded result; in Simulation and Apparatus mode.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "experiment/signals.h"
#include "plot/plot_range.h"
#include "processing/parameter_entry.h"
#include "results/results_table.h"
#include "shell/apparatus_fixture.h"
#include "shell/main_menu.h"
#include "shell/shell_fixture.h"

namespace {

using bios::KEY_DOWN;
using bios::KEY_END;
using bios::KEY_ENTER;
using bios::KEY_ESC;
using bios::KEY_HOME;
using bios::KEY_LEFT;
using bios::KEY_SPACE;
using bios::KEY_UP;
using experiment::signalSet;
using results::resultsTable;
using shell_test::keepExperiment;
using shell_test::processAutomatically;

const char* NO_DATA = "Hет данных !!!";
const char* HEADING = "Обpаботка pезультатов";

std::size_t count(const std::string& utf8) { return headless::findText(utf8).size(); }

// From Processing: "самостоятельный", its help, the cursor moved and left, the form filled in.
void processByHand(const char* frequency, const char* ratio, const char* phase) {
    headless::pushKeys({KEY_ENTER, KEY_UP, KEY_ENTER, KEY_ENTER, KEY_LEFT, bios::KEY_CTRL_RIGHT, KEY_UP, KEY_ENTER});
    for (const char* text : {frequency, ratio, phase}) {
        headless::typeText(text);
        headless::pushKey(KEY_DOWN);
    }
    headless::pushKey(KEY_ENTER);
}

class ProcessingScenario : public shell_test::ShellTest {};

// Three experiments processed automatically: the first opens chain 1 without a question, the
// second goes to a new chain, the third to the same; after each recording Processing has no data.
TEST_F(ProcessingScenario, AutomaticProcessingRecordsUnderTheChosenChains) {
    shell_test::Script script;
    script.opening();
    keepExperiment();
    processAutomatically();
    script.keys({KEY_SPACE});             // the message that the result is stored
    script.keys({KEY_ENTER, KEY_SPACE});  // Processing again: the flashing notice until a key
    for (uint16_t chainKey : {KEY_END, KEY_HOME}) {
        script.keys({KEY_UP});
        keepExperiment();
        processAutomatically();
        script.keys({chainKey, KEY_SPACE});
        script.keys({KEY_ENTER, KEY_SPACE});
    }
    ASSERT_FALSE(shell_test::runScenario().returned);  // the script ends at the main menu

    ASSERT_EQ(resultsTable.resultCount, 3);
    EXPECT_EQ(resultsTable.lastChainNumber, 2);
    // Simulation: a chain is the model circuit that produced the data.
    EXPECT_EQ(resultsTable.chainNumber[0], 1);
    EXPECT_EQ(resultsTable.chainNumber[1], 1);
    EXPECT_EQ(resultsTable.chainNumber[2], 2);
    // The model's worked experiment (200 Hz asked, 199 Hz simulated on circuit 0), as the fit
    // gives it on its own.
    EXPECT_NEAR(resultsTable.frequency[0], 198.991f, 0.001f);
    EXPECT_NEAR(resultsTable.amplitudeRatio[0], 3.6127f, 0.0001f);
    EXPECT_NEAR(resultsTable.phaseDifference[0], -19.872f, 0.001f);
    EXPECT_EQ(signalSet.freshData, 0);
    EXPECT_EQ(count("Экспеpимент номеp 3"), 2u);  // the result plot and the processing plot
    EXPECT_EQ(count(NO_DATA), 3u);
    EXPECT_EQ(count("Исследуемой цепочке присвоен"), 2u);
    EXPECT_EQ(count("Исследуемая цепочка имеет"), 1u);
    EXPECT_EQ(count("<HOME> - если эксперимент проводился      "), 2u);
}

// A wrong grading leaves the experiment to be processed again; a right one records it.
TEST_F(ProcessingScenario, ManualProcessingGradedWrongThenRight) {
    shell_test::Script script;
    script.opening();
    keepExperiment();
    processByHand("150", "3.6", "-20");
    script.keys({KEY_SPACE});  // the wrong verdict
    processByHand("199", "3.6", "-20");
    script.keys({KEY_ENTER, KEY_SPACE});  // record; the first result takes no question
    script.keys({KEY_ENTER, KEY_SPACE});
    ASSERT_FALSE(shell_test::runScenario().returned);

    EXPECT_EQ(count("К сожалению, вы ошиблись в определении параметров."), 1u);
    EXPECT_EQ(count("Отлично!!! Вы правильно определили параметры."), 1u);
    EXPECT_EQ(processing::confirmedManualCount, 1);
    EXPECT_EQ(count("Экспеpимент номеp 1"), 3u);  // the result plot and two processing plots
    ASSERT_EQ(resultsTable.resultCount, 1);
    EXPECT_EQ(resultsTable.chainNumber[0], 1);
    EXPECT_NEAR(resultsTable.frequency[0], 198.991f, 0.001f);  // the fitted value, not the typed one
    EXPECT_EQ(signalSet.freshData, 0);
    EXPECT_EQ(count(NO_DATA), 1u);
}

// Before any experiment only the notice shows; the main menu is not drawn again.
TEST_F(ProcessingScenario, BeforeAnyExperimentTheMenuStaysAsItWas) {
    shell_test::Script script;
    script.opening();
    script.keys({KEY_DOWN, KEY_ENTER, KEY_SPACE});
    ASSERT_FALSE(shell_test::runScenario().returned);
    EXPECT_EQ(count(NO_DATA), 1u);
    EXPECT_EQ(count(HEADING), 0u);
    EXPECT_EQ(count("явления pезонанса"), 2u);  // one main screen, with its shadow
    const ui::ScreenMetrics& s = ui::screen;
    // Where the notice reached out beside the menu, the black of the main screen is back.
    EXPECT_EQ(headless::pixel(s.width * 2 / 3 - 2, s.height / 2 + 2), ui::colourOf(bgi::BLACK));
    EXPECT_TRUE(headless::toneLog().empty() || headless::toneLog().back().hertz == 0);
}

// The processing plot sounds one tone per sample of input 1 and switches the speaker off.
TEST_F(ProcessingScenario, TheProcessingPlotSoundsInputOne) {
    shell_test::Script script;
    script.opening();
    keepExperiment();
    script.keys({KEY_ENTER});
    ASSERT_FALSE(shell_test::runScenario().returned);  // the script ends in the mode menu

    // The plot's tones are the last of the log: off and on for every sample, then off.
    const auto& log = headless::toneLog();
    ASSERT_GE(log.size(), 1025u);
    EXPECT_EQ(log.back().hertz, 0u);
    const plot::PlotRange& r = plot::plotRange;
    const std::size_t first = log.size() - 1025;
    for (int i = 0; i < 512; ++i) {
        const double share = (double(signalSet.input[i]) - r.ymin) / (double(r.ymax) - r.ymin);
        ASSERT_EQ(log[first + 2 * i].hertz, 0u) << i;
        ASSERT_EQ(log[first + 2 * i + 1].hertz, static_cast<unsigned>(std::trunc(share * 1000.0 + 100.0))) << i;
    }
    EXPECT_EQ(r.xmax, signalSet.time[511]);  // the processing plot's own range, without the conversion delay
}

// Apparatus mode against the unit model: an experiment read from the unit, processed
// automatically and recorded under chain 1, then a second one under the same chain.
class ApparatusProcessing : public shell_test::ApparatusShellTest<unitpeer::UnitPeer> {
protected:
    ApparatusProcessing() : ApparatusShellTest("3F8\n57600\n0\n") {}
};

TEST_F(ApparatusProcessing, AnExperimentOfTheUnitIsProcessedAndRecorded) {
    keepExperiment();
    processAutomatically();
    headless::pushKeys({KEY_SPACE, KEY_UP});
    keepExperiment();
    processAutomatically();
    headless::pushKeys({KEY_HOME, KEY_SPACE, KEY_ENTER, KEY_SPACE});
    ASSERT_TRUE(tests::runUntilScriptEnds([] { shell::runMainMenu(); })) << "the main menu ended";
    EXPECT_EQ(unitPeer.unit.blocks, 2);
    ASSERT_EQ(resultsTable.resultCount, 2);
    EXPECT_EQ(resultsTable.chainNumber[0], 1);
    EXPECT_EQ(resultsTable.chainNumber[1], 1);
    EXPECT_EQ(resultsTable.lastChainNumber, 1);
    EXPECT_NEAR(resultsTable.frequency[0], 200.0f, 1.0f);
    EXPECT_EQ(signalSet.freshData, 0);
    EXPECT_EQ(count(NO_DATA), 1u);
    EXPECT_EQ(count("Исследуемая цепочка имеет"), 1u);
}

}  // namespace
