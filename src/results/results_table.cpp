// The results table and its operations.
#include "results/results_table.h"

#include <algorithm>

#include "results/autosave.h"

namespace results {

// Keeps the results as one global set of parallel columns, where a shared index ties the entries
// of a record together. Appending fills the slot at resultCount, and deleting closes the gap.
// Deleting or moving a record then lets releaseChain recount the old chain and perhaps lower the
// counter. Operations that alter records call tableChanged() last, so it runs once columns, count
// and chain counter agree.
ResultsTable resultsTable{};

void resetResultsTable() { resultsTable = ResultsTable{}; }

std::optional<int16_t> openNewChain() {
    ResultsTable& t = resultsTable;
    if (t.lastChainNumber >= MAX_CHAIN_NUMBER) return std::nullopt;
    ++t.lastChainNumber;
    return t.lastChainNumber;
}

bool appendResult(int16_t chainNumber, float frequency, float amplitudeRatio, float phaseDifference) {
    ResultsTable& t = resultsTable;
    if (t.resultCount < 0 || t.resultCount >= MAX_RESULTS) return false;
    const int16_t i = t.resultCount;
    t.chainNumber[i] = chainNumber;
    t.frequency[i] = frequency;
    t.amplitudeRatio[i] = amplitudeRatio;
    t.phaseDifference[i] = phaseDifference;
    ++t.resultCount;
    tableChanged();
    return true;
}

ResultRecord resultAt(int16_t index) {
    const ResultsTable& t = resultsTable;
    if (index < 0 || index >= t.resultCount) return {};
    return {t.chainNumber[index], t.frequency[index], t.amplitudeRatio[index], t.phaseDifference[index]};
}

int16_t countChainResults(int16_t chain) {
    const ResultsTable& t = resultsTable;
    int16_t n = 0;
    for (int16_t i = 0; i < t.resultCount; ++i)
        if (t.chainNumber[i] == chain) ++n;
    return n;
}

void deleteResult(int16_t recordNumber) {
    ResultsTable& t = resultsTable;
    if (recordNumber < 1 || recordNumber > t.resultCount) return;
    // Read before the shift, which overwrites this slot with the next record's chain.
    const int16_t oldChain = t.chainNumber[recordNumber - 1];
    for (int16_t i = recordNumber - 1; i < t.resultCount - 1; ++i) {
        t.frequency[i] = t.frequency[i + 1];
        t.amplitudeRatio[i] = t.amplitudeRatio[i + 1];
        t.phaseDifference[i] = t.phaseDifference[i + 1];
        t.chainNumber[i] = t.chainNumber[i + 1];
    }
    // Must come before releaseChain: when the last record is deleted the loop moves nothing, and
    // its old entry would still be counted.
    --t.resultCount;
    releaseChain(oldChain);
    tableChanged();
}

void setResultChain(int16_t recordNumber, int16_t chain) {
    ResultsTable& t = resultsTable;
    if (recordNumber < 1 || recordNumber > t.resultCount) return;
    const int16_t oldChain = t.chainNumber[recordNumber - 1];
    t.chainNumber[recordNumber - 1] = chain;
    releaseChain(oldChain);
    tableChanged();
}

// Goes down a single step, even onto an empty chain: with records in chains 1 and 3 only, emptying
// 3 leaves the counter at 2.
void releaseChain(int16_t oldChain) {
    ResultsTable& t = resultsTable;
    // Chain 0 is no chain: the counter never falls below it.
    if (countChainResults(oldChain) == 0 && oldChain == t.lastChainNumber && t.lastChainNumber > 0) --t.lastChainNumber;
}

// Insertion sort over record indices; the columns stay in place. Frequencies 5, 2, 5 in records 0,
// 1, 2 give 0, then 1 0, then 1 2 0. A full span keeps the earliest matching records of the table,
// not the lowest frequencies.
int16_t collectChainResults(int16_t chain, std::span<int16_t> indices) {
    const ResultsTable& t = resultsTable;
    const std::size_t capacity = std::min<std::size_t>(indices.size(), MAX_RESULTS);
    std::size_t n = 0;
    for (int16_t j = 0; j < t.resultCount && n < capacity; ++j) {
        if (t.chainNumber[j] != chain) continue;
        // Insert before the first collected record whose frequency is not below this one's.
        std::size_t k = 0;
        while (k < n && t.frequency[j] > t.frequency[indices[k]]) ++k;
        for (std::size_t m = n; m > k; --m) indices[m] = indices[m - 1];
        indices[k] = j;
        ++n;
    }
    return static_cast<int16_t>(n);
}

void replaceResults(int16_t count) {
    ResultsTable& t = resultsTable;
    t.resultCount = std::clamp<int16_t>(count, 0, MAX_RESULTS);
    // Starting at 0 covers an empty table; chains 2, 7, 4 give 7, so openNewChain next issues 8.
    int16_t highest = 0;
    for (int16_t i = 0; i < t.resultCount; ++i) highest = std::max(highest, t.chainNumber[i]);
    t.lastChainNumber = highest;
    tableChanged();
}

void replaceTable(const ResultsTable& table) {
    // Takes the count and chain counter over as given, without the clamping and recomputing of
    // replaceResults.
    resultsTable = table;
    tableChanged();
}

}  // namespace results
