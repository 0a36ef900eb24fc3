// The whole program from start-up: experiments measured, processed and recorded on two chains,
// looked at in the analysis as a table and as graphs with the cursor, saved to a file, one
// deleted, and the file loaded again.
#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "results/results_file.h"
#include "results/results_table.h"
#include "shell/shell_fixture.h"
#include "support/temporary_directory.h"

namespace {

using bios::KEY_DEL;
using bios::KEY_DOWN;
using bios::KEY_END;
using bios::KEY_ENTER;
using bios::KEY_ESC;
using bios::KEY_F10;
using bios::KEY_F2;
using bios::KEY_HOME;
using bios::KEY_INS;
using bios::KEY_LEFT;
using bios::KEY_RIGHT;
using bios::KEY_SPACE;
using bios::KEY_TAB;

constexpr uint16_t FIRST_RESULT = 0;  // the first result is recorded without the chain question

// From the main menu with the highlight on Experiment: the generator moved by so many 2 Hz steps
// (negative: down), the run kept, processed automatically and recorded, the highlight back on
// Experiment.
void recordedExperiment(int steps, uint16_t chainKey) {
    shell_test::keepExperiment(steps);
    shell_test::processAutomatically();
    if (chainKey != FIRST_RESULT) headless::pushKey(chainKey);
    headless::pushKeys({KEY_SPACE, bios::KEY_UP});  // the stored message
}

void numberField(const std::string& digits) {
    headless::typeText(digits);
    headless::pushKey(KEY_ENTER);
}

class AnalysisScenario : public shell_test::ShellTest {
protected:
    void TearDown() override {
        temporary.reset();  // before a failed test's screen is saved
        ShellTest::TearDown();
    }

    std::optional<tests::TemporaryDirectory> temporary{std::in_place, "analysis_scenario"};
};

TEST_F(AnalysisScenario, RecordedChainsAsTableAndGraphsSavedDeletedAndLoadedAgain) {
    shell_test::Script script;
    script.opening();
    // 200, 230, 260, 240 and 220 Hz. In Simulation the circuit changes with the experiment after
    // END, so the run recorded with END still belongs to the first chain.
    recordedExperiment(0, FIRST_RESULT);
    recordedExperiment(15, KEY_HOME);
    recordedExperiment(15, KEY_END);
    recordedExperiment(-10, KEY_HOME);
    recordedExperiment(-10, KEY_HOME);
    script.keys({KEY_DOWN, KEY_DOWN, KEY_ENTER});  // Analysis: the table
    script.keys({KEY_TAB});                        // the graphs and the add dialog
    numberField("1");
    script.keys({KEY_INS});
    numberField("2");
    script.keys({KEY_RIGHT, KEY_ENTER, KEY_ESC});  // the phase characteristic, the cursor
    script.keys({KEY_F10});                        // save under a new name
    headless::typeText("lab.dat");
    script.keys({KEY_ENTER, KEY_ENTER, KEY_SPACE, KEY_SPACE});
    script.keys({KEY_TAB, KEY_DEL});  // the table, delete record 3
    numberField("3");
    script.keys({KEY_F2, KEY_DOWN, KEY_ENTER});        // load lab.dat: the analysis ends
    ASSERT_FALSE(shell_test::runScenario().returned);  // the script ends at the main menu

    // The table is the saved one again, all five results on their chains.
    const results::ReadResult saved = results::readResultsFile("lab.dat");
    ASSERT_EQ(saved.fault, results::ReadFault::NONE);
    const results::ResultsTable& t = results::resultsTable;
    ASSERT_EQ(t.resultCount, 5);
    EXPECT_EQ(t.lastChainNumber, 2);
    EXPECT_EQ(t.chainNumber, saved.table.chainNumber);
    EXPECT_EQ(t.frequency, saved.table.frequency);
    EXPECT_EQ(t.amplitudeRatio, saved.table.amplitudeRatio);
    EXPECT_EQ(t.phaseDifference, saved.table.phaseDifference);
    EXPECT_EQ(experiment::signalSet.experimentCount, 5);
    const int16_t chains[] = {1, 1, 1, 2, 2};
    const float asked[] = {200, 230, 260, 240, 220};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t.chainNumber[i], chains[i]) << i;
        EXPECT_NEAR(t.frequency[i], asked[i], 3.0f) << i;  // the simulated generator is off by up to 2 Hz
    }

    // After the delete, row 3 of the table showed the frequency of the record after it.
    char fourth[16];
    std::snprintf(fourth, sizeof fourth, "%.0f", static_cast<double>(t.frequency[3]));
    const ui::ScreenMetrics& m = ui::screen;
    const int cellWidth = m.width / 10;
    const int rowThreeY = m.height / 10 + 2 * m.charHeight + 2 * m.charHeight + m.charHeight / 2;
    int shown = 0;
    for (const auto& e : headless::findText(fourth))
        if (e.x == 1 + 2 * cellWidth + cellWidth / 2 && e.y == rowThreeY) ++shown;
    EXPECT_EQ(shown, 1);

    EXPECT_EQ(headless::findText("Данные записаны на файл!!!").size(), 1u);
    EXPECT_EQ(headless::findText("Фазо-частот. характер.").size(), 2u);  // once, with its shadow
    EXPECT_FALSE(headless::findText(" Разность фаз:          град.").empty());
    // The table, the graph screen, the table again.
    EXPECT_EQ(headless::findText("Анализ pезультатов").size(), 2u * 3);
}

}  // namespace
