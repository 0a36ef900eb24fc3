// The whole program from start-up: results on two chains looked at in the analysis as a table
// and as graphs with the cursor, saved to a file, one deleted, and the file loaded again.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "analysis/analysis_screen.h"
#include "results/results_table.h"
#include "shell/shell_fixture.h"

namespace {

namespace fs = std::filesystem;

using bios::KEY_DEL;
using bios::KEY_DOWN;
using bios::KEY_ENTER;
using bios::KEY_ESC;
using bios::KEY_F10;
using bios::KEY_F2;
using bios::KEY_INS;
using bios::KEY_RIGHT;
using bios::KEY_SPACE;
using bios::KEY_TAB;

class AnalysisScenario : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "analysis_scenario_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        home = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(home);
        std::error_code error;
        fs::remove_all(dir, error);
        ShellTest::TearDown();
    }
    static void numberField(const std::string& digits) {
        headless::typeText(digits);
        headless::pushKey(KEY_ENTER);
    }

    fs::path dir;
    fs::path home;
};

TEST_F(AnalysisScenario, TableGraphsCursorSaveDeleteAndLoadAgain) {
    // Results as the recording step leaves them on two chains.
    const struct {
        int16_t chain;
        float frequency, ratio, phase;
    } recorded[] = {
        {1, 200, 0.25f, -60}, {1, 300, 0.75f, -20}, {2, 250, 0.5f, 10}, {1, 400, 1.5f, 30}, {2, 350, 0.125f, 45},
    };
    for (const auto& r : recorded) ASSERT_TRUE(results::appendResult(r.chain, r.frequency, r.ratio, r.phase));
    results::resultsTable.lastChainNumber = 2;
    const results::ResultsTable saved = results::resultsTable;

    shell_test::Script script;
    script.opening();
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
    script.keys({KEY_F2, KEY_DOWN, KEY_ENTER});  // load lab.dat: the analysis ends
    ASSERT_FALSE(shell_test::runScenario().returned);  // the script ends at the main menu

    const results::ResultsTable& t = results::resultsTable;
    EXPECT_EQ(t.resultCount, saved.resultCount);
    EXPECT_EQ(t.lastChainNumber, 2);
    EXPECT_EQ(t.chainNumber, saved.chainNumber);
    EXPECT_EQ(t.frequency, saved.frequency);
    EXPECT_EQ(t.amplitudeRatio, saved.amplitudeRatio);
    EXPECT_EQ(t.phaseDifference, saved.phaseDifference);
    EXPECT_EQ(experiment::signalSet.experimentCount, 5);

    // After the delete, row 3 of the table showed the frequency of the record after it.
    const ui::ScreenMetrics& m = ui::screen;
    const int cellWidth = m.width / 10;
    const int rowThreeY = m.height / 10 + 2 * m.charHeight + 2 * m.charHeight + m.charHeight / 2;
    int shown = 0;
    for (const auto& e : headless::findText("400"))
        if (e.x == 1 + 2 * cellWidth + cellWidth / 2 && e.y == rowThreeY) ++shown;
    EXPECT_EQ(shown, 1);

    EXPECT_TRUE(fs::is_regular_file(dir / "lab.dat"));
    EXPECT_EQ(headless::findText("Данные записаны на файл!!!").size(), 1u);
    EXPECT_EQ(headless::findText("Фазо-частот. характер.").size(), 2u);  // once, with its shadow
    EXPECT_FALSE(headless::findText(" Разность фаз:          град.").empty());
    // The table, the graph screen, the table again; the main screen before and after.
    EXPECT_EQ(headless::findText("Анализ pезультатов").size(), 2u * 3);
    EXPECT_EQ(headless::findText("явления pезонанса").size(), 2u * 2);
}

}  // namespace
