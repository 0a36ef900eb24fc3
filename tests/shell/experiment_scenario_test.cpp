// The whole program from start-up: the main menu's first entry runs the measurement.
#include <gtest/gtest.h>

#include "experiment/experiment_fixture.h"
#include "shell/shell_fixture.h"

namespace {

using bios::KEY_ENTER;
using bios::KEY_ESC;
using bios::KEY_SPACE;
using experiment::signalSet;

class ExperimentScenario : public shell_test::ShellTest {};

TEST_F(ExperimentScenario, KeptDroppedAndKeptRunsFromTheMainMenu) {
    shell_test::Script script;
    script.opening();
    // Each run: ENTER on the entry, the kind screen, the frequency screen, then keep or drop.
    script.keys({KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER});
    script.keys({KEY_ENTER, KEY_SPACE, KEY_ENTER, KEY_ENTER, KEY_ESC});
    script.keys({KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER});
    ASSERT_FALSE(shell_test::runScenario().returned);  // the script ends at the main menu

    EXPECT_EQ(signalSet.experimentCount, 2);
    EXPECT_EQ(signalSet.freshData, 1);
    EXPECT_EQ(signalSet.sampleCount, 512);
    EXPECT_EQ(experiment::circuitKind, experiment::CircuitKind::PARALLEL);
    EXPECT_EQ(headless::findText("Экспеpимент номеp 1").size(), 1u);
    EXPECT_EQ(headless::findText("Экспеpимент номеp 2").size(), 2u);
    EXPECT_EQ(headless::findText("Экспеpимент номеp 3").size(), 0u);
    // The main screen is drawn again after every run (its heading has a shadow copy).
    EXPECT_EQ(headless::findText("явления pезонанса").size(), 2u * 4);
}

TEST_F(ExperimentScenario, EscOnTheKindScreenReturnsToTheMenuWithNothingChanged) {
    shell_test::Script script;
    script.opening();
    script.keys({KEY_ENTER, KEY_SPACE, KEY_ESC});
    ASSERT_FALSE(shell_test::runScenario().returned);
    EXPECT_EQ(signalSet.experimentCount, 0);
    EXPECT_EQ(signalSet.freshData, 0);
    EXPECT_EQ(experiment::circuitKind, experiment::CircuitKind::PARALLEL);  // the kind is all that may change
    EXPECT_TRUE(headless::findText("Выбоp частоты генеpатоpа").empty());
    EXPECT_EQ(headless::findText("явления pезонанса").size(), 2u * 2);
}

}  // namespace
