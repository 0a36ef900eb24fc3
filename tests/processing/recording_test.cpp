// Recording a result: the chain number stored and shown in both modes, refusal, a full table.
#include "processing/recording.h"

#include <vector>

#include "processing/processing_fixture.h"
#include "experiment/kept_experiment.h"
#include "results/results_builder.h"

namespace {

using bios::KEY_END;
using bios::KEY_ESC;
using bios::KEY_HOME;
using bios::KEY_SPACE;
using results::resultsTable;

constexpr uint16_t KEY_A = 0x1E61;
// Stands for no stored record. It can't clash with a real chain number, as the cases store numbers
// from 1 to 999.
constexpr int16_t NOTHING = -1;

// Computes the recording panels once the screen is set up and remembers the area round the
// question panel. A test can paint a pattern there, run a recording and then compare the pixels.
class Recording : public proctest::ProcessingTest {
protected:
    void SetUp() override {
        ProcessingTest::SetUp();
        processing::computeRecordingPanels();
        const ui::Panel& q = processing::recordingPanels.question;
        // Four pixels wider than the panel on each side, so the frame is covered too. A panel at x
        // 100 with width 50 gives left 96 and right 154.
        under = {static_cast<int16_t>(q.x - 4), static_cast<int16_t>(q.y - 4), static_cast<int16_t>(q.x + q.width + 4),
                 static_cast<int16_t>(q.y + q.height + 4)};
    }

    // Every pixel under the panel and its frame as it was before the panel opened.
    void expectPatternBack() const {
        for (int y = under.top; y <= under.bottom; ++y)
            for (int x = under.left; x <= under.right; ++x)
                if (headless::pixel(x, y) != patternColour(x, y)) {
                    // Stops at the first wrong pixel, so a panel left on screen gives one message
                    // and not thousands.
                    ADD_FAILURE() << "not restored at " << x << "," << y;
                    return;
                }
    }

    ui::Bounds under;
};

// Each case builds its own table, last chain and mode, records the same three values and checks
// the returned key, the stored record, the messages and the restored screen.
TEST_F(Recording, ChainRules) {
    struct Case {
        const char* name;
        apparatus::OperatingMode mode;
        int16_t records;  // already in the table; the last one of lastRecordChain, the others of lastChain
        int16_t lastRecordChain;
        int16_t lastChain;
        uint16_t key;  // answer to the question; 0 when none is expected
        // 0 when the result is stored without a question, otherwise the answering key. A refusal
        // gives KEY_ESC even if END was pressed.
        int16_t result;
        int16_t storedChain;  // NOTHING: no record stored
        int16_t lastChainAfter;
        const char* shown;      // the number line shown, or null
        const char* chainLine;  // the line above it
    };
    const char* NEW = "Исследуемой цепочке присвоен";
    const char* SAME = "Исследуемая цепочка имеет";
    using apparatus::OperatingMode::APPARATUS, apparatus::OperatingMode::SIMULATION;
    // Stored and shown numbers can differ. With the last record on chain 1 and last chain 2, HOME
    // in apparatus mode stores 1 and shows 2. With last chain 3, END in simulation mode stores 3,
    // then opens and shows 4.
    const std::vector<Case> cases = {
        {"first, simulation", SIMULATION, 0, 0, 0, 0, 0, 1, 1, "порядковый номер  1.", NEW},
        {"first, apparatus", APPARATUS, 0, 0, 0, 0, 0, 1, 1, "порядковый номер  1.", NEW},
        {"apparatus HOME", APPARATUS, 2, 1, 2, KEY_HOME, KEY_HOME, 1, 2, "порядковый номер  2.", SAME},
        {"apparatus END", APPARATUS, 2, 1, 2, KEY_END, KEY_END, 3, 3, "порядковый номер  3.", NEW},
        {"simulation HOME", SIMULATION, 2, 1, 3, KEY_HOME, KEY_HOME, 3, 3, "порядковый номер  3.", SAME},
        {"simulation END", SIMULATION, 2, 1, 3, KEY_END, KEY_END, 3, 4, "порядковый номер  4.", NEW},
        {"all deleted", SIMULATION, 0, 0, 3, 0, 0, 4, 4, "порядковый номер  4.", NEW},
        {"ESC", APPARATUS, 2, 1, 2, KEY_ESC, KEY_ESC, NOTHING, 2, nullptr, nullptr},
        {"full table", SIMULATION, results::MAX_RESULTS, 1, 1, 0, KEY_ESC, NOTHING, 1, nullptr, nullptr},
        // A chain above 999 would make a table that no reader takes back.
        {"END at the last chain", APPARATUS, 2, 999, 999, KEY_END, KEY_ESC, NOTHING, 999, nullptr, nullptr},
        {"END below it", APPARATUS, 2, 998, 998, KEY_END, KEY_END, 999, 999, "порядковый номер  999.", NEW},
        {"HOME at the last chain", APPARATUS, 2, 999, 999, KEY_HOME, KEY_HOME, 999, 999, "порядковый номер  999.",
         SAME},
        {"first after the last chain", SIMULATION, 0, 0, 999, 0, KEY_ESC, NOTHING, 999, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results::resetResultsTable();
        for (int i = 0; i < c.records; ++i)
            ASSERT_TRUE(
                results::appendResult(i + 1 == c.records ? c.lastRecordChain : c.lastChain, 100.0f, 1.0f, 0.0f));
        // Set separately from the records, since "all deleted" needs last chain 3 with an empty
        // table.
        tests::openChainsUpTo(c.lastChain);
        apparatus::setOperatingMode(c.mode);
        // A successful recording sets freshData to 0, so each case needs a newly kept experiment.
        tests::keepExperiment();
        paintPattern(under.left, under.top, under.right, under.bottom);
        headless::clearLogs();

        // The question appears only when there is an earlier record to compare with and room for
        // another. An empty or a full table skips it.
        const bool asked = c.records > 0 && c.records < results::MAX_RESULTS;
        // Other keys are ignored at the question; the message after a recording takes any key.
        if (asked) headless::pushKeys({KEY_A, c.key});
        // Nothing stored although the user did not cancel: the table is full or the next chain
        // would be 1000.
        const bool refused = c.storedChain == NOTHING && c.key != KEY_ESC;
        // Every outcome except ESC at the question ends in a message that waits for one more key.
        if (c.storedChain != NOTHING || !asked || refused) headless::pushKeys({KEY_SPACE});
        int16_t result = 0;
        // The keys are already queued, so the list here is empty. The three values differ and are
        // exact in a float, so swapped arguments would show in the comparisons below.
        ASSERT_TRUE(runWithKeys({}, [&] { result = processing::recordResult(3.25f, 199.5f, -19.5f); }));

        EXPECT_EQ(result, static_cast<int16_t>(c.result));
        EXPECT_EQ(count("<HOME> - если эксперимент проводился      "), asked ? 1u : 0u);
        EXPECT_EQ(resultsTable.lastChainNumber, c.lastChainAfter);
        if (c.storedChain == NOTHING) {
            EXPECT_EQ(resultsTable.resultCount, c.records);
            EXPECT_EQ(experiment::signalSet.freshData, 1);
            EXPECT_EQ(count("Результаты обработки занесены в память."), 0u);
        } else {
            // Must stop here on failure, because the new record is read at index c.records next.
            ASSERT_EQ(resultsTable.resultCount, c.records + 1);
            const results::ResultRecord r = results::resultAt(c.records);
            EXPECT_EQ(r.chainNumber, c.storedChain);
            EXPECT_EQ(r.frequency, 199.5f);
            EXPECT_EQ(r.amplitudeRatio, 3.25f);
            EXPECT_EQ(r.phaseDifference, -19.5f);
            EXPECT_EQ(experiment::signalSet.freshData, 0);
            EXPECT_EQ(count("Результаты обработки занесены в память."), 1u);
            EXPECT_EQ(count(c.chainLine), 1u);
            EXPECT_EQ(count(c.shown), 1u);
        }
        EXPECT_EQ(count("Таблица результатов заполнена !!!"), c.records == results::MAX_RESULTS ? 1u : 0u);
        EXPECT_EQ(count("Номера цепочек исчерпаны: 999 - наибольший !!!"),
                  refused && c.records < results::MAX_RESULTS ? 1u : 0u);
        expectPatternBack();
    }
}

// The refusal of a full table is a notice in the warning colours, where the question would be.
TEST_F(Recording, AFullTableIsRefusedInTheWarningColours) {
    for (int i = 0; i < results::MAX_RESULTS; ++i) results::appendResult(1, 100.0f, 1.0f, 0.0f);
    tests::openChainsUpTo(1);
    tests::keepExperiment();
    // No key is queued, so the script ends with the notice still open and its pixels can be read
    // below.
    ASSERT_FALSE(runWithKeys({}, [] { processing::recordResult(1.0f, 200.0f, 0.0f); }));  // waits for its key
    const ui::Panel& p = processing::recordingPanels.full;
    const ui::Panel& q = processing::recordingPanels.question;
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
    EXPECT_EQ(p.width, q.width);
    EXPECT_EQ(p.height, q.height);
    EXPECT_EQ(headless::pixel(p.x + 2, p.y + 2), ui::colourOf(bgi::LIGHTRED));
    const auto line = headless::findText("Таблица результатов заполнена !!!");
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].colour, ui::colourOf(bgi::YELLOW));
    EXPECT_EQ(resultsTable.resultCount, results::MAX_RESULTS);
}

}  // namespace
