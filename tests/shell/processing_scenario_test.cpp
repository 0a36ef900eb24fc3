// The whole program from start-up: a kept experiment processed through the main menu's second
// entry, by hand or automatically, up to a recorded result.
#include <gtest/gtest.h>

#include <string>

#include "experiment/signals.h"
#include "processing/parameter_entry.h"
#include "processing/sine_fit.h"
#include "results/results_table.h"
#include "shell/shell_fixture.h"

namespace {

using bios::KEY_DOWN;
using bios::KEY_END;
using bios::KEY_ENTER;
using bios::KEY_ESC;
using bios::KEY_HOME;
using bios::KEY_SPACE;
using bios::KEY_UP;
using experiment::signalSet;
using results::resultsTable;

class ProcessingScenario : public shell_test::ShellTest {
protected:
    static std::size_t count(const std::string& utf8) { return headless::findText(utf8).size(); }

    // From the main menu with the highlight on Experiment: the run at the generator's frequency,
    // kept, and the highlight moved on to Processing.
    static void keepExperiment(shell_test::Script& script) {
        script.keys({KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_DOWN});
    }
    // From Processing back up to Experiment.
    static void backToExperiment(shell_test::Script& script) { script.keys({KEY_UP}); }
};

// Two experiments processed automatically: the first opens chain 1 without a question, the
// second goes to a new chain; after each recording Processing has no data.
TEST_F(ProcessingScenario, AutomaticProcessingRecordsAndUsesTheExperimentUp) {
    shell_test::Script script;
    script.opening();
    keepExperiment(script);
    // Processing: mode menu on "автоматический", help, results panel, recorded, any key.
    script.keys({KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_SPACE});
    script.keys({KEY_ENTER, KEY_SPACE});  // Processing again: the flashing notice until a key
    backToExperiment(script);
    keepExperiment(script);
    script.keys({KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_END, KEY_SPACE});
    script.keys({KEY_ENTER, KEY_SPACE});
    ASSERT_FALSE(shell_test::runScenario().returned);  // the script ends at the main menu

    ASSERT_EQ(resultsTable.resultCount, 2);
    EXPECT_EQ(resultsTable.lastChainNumber, 2);
    // Simulation: END stores the chain that was current when the experiment was simulated.
    EXPECT_EQ(resultsTable.chainNumber[0], 1);
    EXPECT_EQ(resultsTable.chainNumber[1], 1);
    EXPECT_NEAR(resultsTable.frequency[0], 199.0f, 0.3f);
    EXPECT_EQ(signalSet.freshData, 0);
    EXPECT_EQ(count("Экспеpимент номеp 1"), 2u);  // the result plot and the processing plot
    EXPECT_EQ(count("Hет данных !!!"), 2u);
    EXPECT_EQ(count("порядковый номер  1."), 1u);
    EXPECT_EQ(count("порядковый номер  2."), 1u);
    EXPECT_EQ(count("<HOME> - если эксперимент проводился      "), 1u);
}

}  // namespace
