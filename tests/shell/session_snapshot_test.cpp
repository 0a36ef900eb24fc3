// The session handed over to a program that starts again (the page after a change of language):
// what a run leaves comes back whole, and bytes or records no run can leave change nothing.
#include "shell/session_snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "experiment/frequency_selection.h"
#include "experiment/signals.h"
#include "results/results_table.h"
#include "shell/program.h"
#include "shell_fixture.h"
#include "program_state.h"

namespace {

using shell_test::keepExperiment;
using shell_test::processAutomatically;

// Adds nothing to the shared fixture. The state under test lives in globals such as
// results::resultsTable and experiment::signalSet, so the tests clear it themselves between taking
// a snapshot and restoring it.
class SessionSnapshot : public shell_test::ShellTest {};

// The script leaves both kinds of state at once: the first experiment is processed into a record,
// the second stays pending. A snapshot that dropped either half would fail here.
TEST_F(SessionSnapshot, ARecordedResultAndAnUnprocessedExperimentComeBackWhole) {
    shell_test::Script script;
    script.opening();
    keepExperiment();
    processAutomatically();
    // The notice that the result is stored, then up to Experiment: a second one kept and not
    // processed.
    script.keys({bios::KEY_SPACE, bios::KEY_UP});
    keepExperiment(5);
    (void)shell_test::runScenario();
    // These two must hold before the snapshot is taken. If the scripted run had gone astray, the
    // comparisons below could match empty state with empty state.
    ASSERT_EQ(results::resultsTable.resultCount, 1);
    ASSERT_EQ(experiment::signalSet.freshData, 1);
    // Copies, not references: the reset below clears the globals, and the restored values are
    // compared with these.
    const results::ResultsTable table = results::resultsTable;
    const experiment::SignalSet signals = experiment::signalSet;
    const int16_t frequency = experiment::generatorFrequency;
    const std::vector<uint8_t> bytes = shell::sessionSnapshot();

    // Without this reset the values would still be in place, and a restore that did nothing would
    // pass.
    tests::resetProgramState();
    ASSERT_TRUE(shell::restoreSession(bytes));
    EXPECT_EQ(results::resultsTable.resultCount, 1);
    EXPECT_EQ(results::resultsTable.lastChainNumber, table.lastChainNumber);
    EXPECT_EQ(results::resultAt(0).frequency, table.frequency[0]);
    EXPECT_EQ(results::resultAt(0).amplitudeRatio, table.amplitudeRatio[0]);
    EXPECT_EQ(experiment::signalSet.freshData, 1);
    EXPECT_EQ(experiment::signalSet.experimentCount, signals.experimentCount);
    // Exact equality over all samples, with no tolerance, so the bytes must carry each float
    // unrounded.
    EXPECT_EQ(experiment::signalSet.input, signals.input);
    EXPECT_EQ(experiment::signalSet.output, signals.output);
    EXPECT_EQ(experiment::generatorFrequency, frequency);
}

TEST_F(SessionSnapshot, BytesOfNoSnapshotChangeNothing) {
    ASSERT_TRUE(results::openNewChain().has_value());
    ASSERT_TRUE(results::appendResult(1, 200.0f, 0.5f, -30.0f));
    // The good snapshot holds one record, so a refused variant that was still partly applied would
    // show as a count of 1 instead of 0.
    std::vector<uint8_t> good = shell::sessionSnapshot();
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> unmarked = good;
    // Flipping all eight bits changes the first byte whatever its value, while the length stays
    // right, so here only the content can give the bytes away.
    unmarked[0] ^= 0xFF;
    tests::resetProgramState();
    for (const auto& bytes : {cut, longer, unmarked, std::vector<uint8_t>{}}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(shell::restoreSession(bytes));
        EXPECT_EQ(results::resultsTable.resultCount, 0);
    }
}

TEST_F(SessionSnapshot, ASessionNoRunCanLeaveIsRefused) {
    // NaN compares false with everything, so a check written as "below the minimum or above the
    // maximum" would let it through; infinity needs its own case.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // A session with one record of chain 1 and one pending experiment, each case breaking one thing.
    const auto valid = [] {
        shell::Session s;
        s.table.resultCount = 1;
        s.table.lastChainNumber = 1;
        s.table.chainNumber[0] = 1;
        s.table.frequency[0] = 200.0f;
        s.table.amplitudeRatio[0] = 0.5f;
        s.table.phaseDifference[0] = -30.0f;
        s.experiment.signals.sampleCount = experiment::SAMPLE_COUNT;
        s.experiment.signals.experimentCount = 2;
        // Fresh data ties the fields together: a sample count of 0 is refused below because this
        // flag stays 1.
        s.experiment.signals.freshData = 1;
        return s;
    };
    struct Case {
        const char* what;
        std::function<void(shell::Session&)> breakIt;
    };
    // Each case changes a single field of the valid session. Chain 2, for instance, is refused
    // because lastChainNumber is still 1, and the NaN at output[511] is found only if the check
    // reads on to the last of 512 samples.
    const Case cases[] = {
        {"more records than the table holds",
         [](shell::Session& s) { s.table.resultCount = results::MAX_RESULTS + 1; }},
        {"a negative count", [](shell::Session& s) { s.table.resultCount = -1; }},
        {"chain 0", [](shell::Session& s) { s.table.chainNumber[0] = 0; }},
        {"a chain above the last issued", [](shell::Session& s) { s.table.chainNumber[0] = 2; }},
        {"a last chain no file takes",
         [](shell::Session& s) { s.table.lastChainNumber = results::MAX_CHAIN_NUMBER + 1; }},
        {"a frequency that is no number", [nan](shell::Session& s) { s.table.frequency[0] = nan; }},
        {"an infinite ratio", [infinity](shell::Session& s) { s.table.amplitudeRatio[0] = infinity; }},
        {"a pending experiment without samples", [](shell::Session& s) { s.experiment.signals.sampleCount = 0; }},
        {"a sample count of neither 0 nor 512", [](shell::Session& s) { s.experiment.signals.sampleCount = 513; }},
        {"fresh data of 2", [](shell::Session& s) { s.experiment.signals.freshData = 2; }},
        {"a sample that is no number", [nan](shell::Session& s) { s.experiment.signals.output[511] = nan; }},
        {"no circuit kind",
         [](shell::Session& s) { s.experiment.circuitKind = static_cast<experiment::CircuitKind>(2); }},
        {"a frequency off the screen's scale", [](shell::Session& s) { s.experiment.generatorFrequency = 451; }},
    };
    // The unbroken session must pass first, or the refusals below would prove nothing about the
    // field each case breaks.
    EXPECT_TRUE(shell::isSession(valid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that one case's damage cannot cause the next one's refusal.
        shell::Session s = valid();
        c.breakIt(s);
        EXPECT_FALSE(shell::isSession(s));
    }
}

}  // namespace
