// Results table: appending, deleting and renumbering records, and the chain counter.
#include "results/results_table.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "results/results_builder.h"
#include "support/headless_test.h"

namespace {

using results::resultsTable;

// The tests share one global table, which is put back before each of them. Deleting and changing a
// chain take record numbers from 1, while resultAt and the collected indices count from 0: record
// 1 is index 0.
class ResultsTableTest : public ::testing::Test {
protected:
    void SetUp() override { tests::resetLayers(); }

    // Records (chain, frequency) with distinct ratio and phase, and lastChainNumber as given.
    void fill(std::initializer_list<std::pair<int16_t, float>> records, int16_t lastChain) {
        // Ratio and phase follow from the position, so they identify a record after it has moved:
        // the second one has ratio 2 and phase -20.
        float k = 1.0f;
        for (auto [chain, frequency] : records) {
            ASSERT_TRUE(results::appendResult(chain, frequency, k, -10.0f * k));
            k += 1.0f;
        }
        tests::openChainsUpTo(lastChain);
    }

    std::vector<int16_t> collect(int16_t chain) {
        // Room for a full table, so a result is never cut short here. Only the first n entries are
        // filled and returned.
        std::array<int16_t, results::MAX_RESULTS> indices{};
        const int16_t n = results::collectChainResults(chain, indices);
        return {indices.begin(), indices.begin() + n};
    }
};

TEST_F(ResultsTableTest, DeletingTheFirstRecordMovesAllFourColumnsDown) {
    fill({{1, 100.0f}, {2, 200.0f}, {2, 300.0f}}, 2);
    // The second record moves to index 0 and must bring its own values along: 200 Hz, ratio 2,
    // phase -20. A column left unmoved would still show 100, 1 or -10.
    results::deleteResult(1);
    ASSERT_EQ(resultsTable.resultCount, 2);
    const results::ResultRecord first = results::resultAt(0);
    const results::ResultRecord second = results::resultAt(1);
    EXPECT_EQ(first.chainNumber, 2);
    EXPECT_FLOAT_EQ(first.frequency, 200.0f);
    EXPECT_FLOAT_EQ(first.amplitudeRatio, 2.0f);
    EXPECT_FLOAT_EQ(first.phaseDifference, -20.0f);
    EXPECT_EQ(second.chainNumber, 2);
    EXPECT_FLOAT_EQ(second.frequency, 300.0f);
    EXPECT_FLOAT_EQ(second.amplitudeRatio, 3.0f);
    EXPECT_FLOAT_EQ(second.phaseDifference, -30.0f);
    // Chain 1 lost its only record but is not the highest chain.
    EXPECT_EQ(resultsTable.lastChainNumber, 2);
}

TEST_F(ResultsTableTest, LastChainNumberFallsOneStepWhenTheHighestChainEmpties) {
    struct Case {
        const char* what;
        int16_t recordNumber;
        // As 0 stands for deleting, a move to chain 0 cannot be written as a case in this table.
        int16_t newChain;  // 0: delete the record instead
        int16_t expectedLast;
        bool onlyChainZero = false;  // the table holds one record of chain 0 instead of chains 1, 2, 3
    };
    // clang-format off
    const Case cases[] = {
        {"delete only record of the highest chain", 3, 0, 2},
        {"delete only record of a lower chain", 1, 0, 3},
        {"move only record of the highest chain down", 3, 1, 2},
        {"change a chain to the one it has", 3, 3, 3},
        {"delete the only record of chain 0", 1, 0, 0, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty table and a counter of 0, as the previous one has changed
        // both.
        results::resetResultsTable();
        // With chain 0 the emptied chain equals the counter, which must stay at 0 and not fall to
        // -1.
        if (c.onlyChainZero)
            fill({{0, 100.0f}}, 0);
        else
            fill({{1, 100.0f}, {2, 150.0f}, {3, 200.0f}}, 3);
        if (c.newChain == 0)
            results::deleteResult(c.recordNumber);
        else
            results::setResultChain(c.recordNumber, c.newChain);
        EXPECT_EQ(resultsTable.lastChainNumber, c.expectedLast);
    }
}

TEST_F(ResultsTableTest, ReleaseLowersByOneStepEvenOverAGap) {
    fill({{1, 100.0f}, {3, 200.0f}}, 3);
    // Record 2 is the only one of chain 3. The counter goes from 3 to 2 although chain 2 has no
    // records: it is lowered by one, not set to the highest chain in use, which would be 1.
    results::deleteResult(2);
    EXPECT_EQ(resultsTable.lastChainNumber, 2);
    EXPECT_EQ(results::countChainResults(2), 0);
    EXPECT_EQ(results::countChainResults(1), 1);
}

TEST_F(ResultsTableTest, EmptyingTheTableKeepsTheChainCounterAboveZero) {
    fill({{1, 100.0f}, {2, 200.0f}, {1, 300.0f}}, 2);
    results::deleteResult(1);  // chain 1 still has a record: no release
    results::deleteResult(1);  // chain 2 empties and is the highest: 2 -> 1
    results::deleteResult(1);  // chain 1 empties and is the highest: 1 -> 0
    EXPECT_EQ(resultsTable.resultCount, 0);
    EXPECT_EQ(resultsTable.lastChainNumber, 0);

    results::resetResultsTable();
    fill({{2, 100.0f}}, 3);
    // The table becomes empty, but the emptied chain 2 is below the counter of 3, so nothing is
    // released. An empty table does not imply a counter of 0.
    results::deleteResult(1);
    EXPECT_EQ(resultsTable.resultCount, 0);
    EXPECT_EQ(resultsTable.lastChainNumber, 3);
}

TEST_F(ResultsTableTest, RecordNumbersOutsideTheTableChangeNothing) {
    fill({{1, 100.0f}}, 1);
    // With one record only number 1 is valid, so 0 and 2 are the nearest numbers outside on either
    // side.
    results::deleteResult(0);
    results::deleteResult(2);
    results::setResultChain(2, 1);
    results::setResultChain(-1, 1);
    EXPECT_EQ(resultsTable.resultCount, 1);
    EXPECT_EQ(resultsTable.lastChainNumber, 1);
}

TEST_F(ResultsTableTest, CollectOrdersByFrequencyWithLaterTiesFirst) {
    fill({{1, 300.0f}, {1, 200.0f}, {1, 200.0f}, {1, 250.0f}}, 1);
    // The two records with 200 Hz are at indices 1 and 2, and the later one comes first. Then
    // follow 250 Hz at index 3 and 300 Hz at index 0.
    EXPECT_EQ(collect(1), (std::vector<int16_t>{2, 1, 3, 0}));
    EXPECT_EQ(results::countChainResults(1), 4);
}

TEST_F(ResultsTableTest, CollectSkipsOtherChainsAndAnEmptyChainYieldsNothing) {
    fill({{2, 500.0f}, {1, 400.0f}, {2, 100.0f}, {1, 50.0f}}, 3);
    EXPECT_EQ(collect(2), (std::vector<int16_t>{2, 0}));
    EXPECT_EQ(collect(1), (std::vector<int16_t>{3, 1}));
    // Chain 3 has been opened but holds no record.
    EXPECT_TRUE(collect(3).empty());
}

TEST_F(ResultsTableTest, CollectNeverWritesPastTheCallersArray) {
    fill({{1, 3.0f}, {1, 2.0f}, {1, 1.0f}}, 1);
    std::array<int16_t, 3> indices{-7, -7, -7};
    // Three records match but the span has room for two, so 2 is returned, not the number of
    // matches. The third element keeps its marker.
    EXPECT_EQ(results::collectChainResults(1, std::span<int16_t>(indices.data(), 2)), 2);
    EXPECT_EQ(indices[2], -7);
}

TEST_F(ResultsTableTest, AFullTableRefusesTheNextRecord) {
    // The frequency equals the index, so the last record has 299. Finding it unchanged below shows
    // that the refused record did not overwrite it.
    for (int i = 0; i < results::MAX_RESULTS; ++i) ASSERT_TRUE(results::appendResult(1, float(i), 1.0f, 0.0f));
    tests::openChainsUpTo(1);
    EXPECT_FALSE(results::appendResult(2, 999.0f, 1.0f, 0.0f));
    EXPECT_EQ(resultsTable.resultCount, results::MAX_RESULTS);
    EXPECT_FLOAT_EQ(results::resultAt(results::MAX_RESULTS - 1).frequency, 299.0f);
    EXPECT_EQ(results::countChainResults(2), 0);
}

TEST_F(ResultsTableTest, ReplaceTakesTheCountAndTheHighestChainRead) {
    // Columns as a reader fills them, the count and chain counter still to be set.
    results::ResultsTable read{};
    for (int16_t i = 0; i < 3; ++i) {
        read.chainNumber[i] = static_cast<int16_t>(i == 1 ? 5 : 2);
        read.frequency[i] = 100.0f * (i + 1);
    }
    results::replaceTable(read);
    // Takes the first three rows as valid and sets the counter from their chains 2, 5 and 2, which
    // gives 5.
    results::replaceResults(3);
    EXPECT_EQ(resultsTable.resultCount, 3);
    EXPECT_EQ(resultsTable.lastChainNumber, 5);

    read.chainNumber[0] = -4;
    read.chainNumber[1] = 0;
    results::replaceTable(read);
    // Only the first two rows count now, with chains -4 and 0. The 2 still standing in the third
    // row is ignored, and the counter does not go below 0.
    results::replaceResults(2);
    EXPECT_EQ(resultsTable.lastChainNumber, 0);

    // A count beyond the capacity is cut to MAX_RESULTS.
    results::replaceResults(1000);
    EXPECT_EQ(resultsTable.resultCount, results::MAX_RESULTS);
}

}  // namespace
