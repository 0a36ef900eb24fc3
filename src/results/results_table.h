// Results table: every processed experiment of the run, kept column by column under chain numbers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace results {

constexpr int16_t MAX_RESULTS = 300;
// Chain numbers are typed in three-character fields and drawn as three-digit labels; the file
// reader refuses any other.
constexpr int16_t MAX_CHAIN_NUMBER = 999;

// One processed experiment, as the screens read it out of the table.
struct ResultRecord {
    int16_t chainNumber = 0;
    float frequency = 0.0f;        // Hz
    float amplitudeRatio = 0.0f;   // output amplitude / input amplitude
    float phaseDifference = 0.0f;  // degrees, output minus input
};

// Record i is entry i of each column; entries at and beyond resultCount mean nothing.
struct ResultsTable {
    std::array<float, MAX_RESULTS> frequency{};
    std::array<float, MAX_RESULTS> amplitudeRatio{};
    std::array<float, MAX_RESULTS> phaseDifference{};
    std::array<int16_t, MAX_RESULTS> chainNumber{};
    int16_t resultCount = 0;      // 0..MAX_RESULTS
    int16_t lastChainNumber = 0;  // highest chain number issued so far
};

// Written only by the operations below; the file reader reads into a table of its own, which a
// load hands to replaceTable. Each operation that changes the records ends with tableChanged()
// (autosave.h).
extern ResultsTable resultsTable;

// Empty table, lastChainNumber 0: the state at program start.
void resetResultsTable();

// Issues a new chain number, lastChainNumber + 1, and returns it; nothing (and nothing changed)
// when it would pass MAX_CHAIN_NUMBER: a table with such a chain could not be read back.
std::optional<int16_t> openNewChain();

// Stores the record at resultCount; false (and nothing stored) when the table is full.
bool appendResult(int16_t chainNumber, float frequency, float amplitudeRatio, float phaseDifference);

// Record at a 0-based index (a zero record outside 0..resultCount-1).
ResultRecord resultAt(int16_t index);

int16_t countChainResults(int16_t chain);

// Removes record recordNumber (1-based), moving the later ones down, then releases its chain.
// Numbers outside 1..resultCount change nothing.
void deleteResult(int16_t recordNumber);

// Gives record recordNumber (1-based) the chain number, then releases its old chain.
// Numbers outside 1..resultCount change nothing.
void setResultChain(int16_t recordNumber, int16_t chain);

// Lowers lastChainNumber by one when oldChain is the highest chain and has no records left;
// lastChainNumber never falls below 0.
void releaseChain(int16_t oldChain);

// Fills indices with the 0-based indices of the chain's records in ascending frequency (of equal
// frequencies the later record first) and returns how many; stops when indices is full.
int16_t collectChainResults(int16_t chain, std::span<int16_t> indices);

// The table's first count records (clamped to 0..MAX_RESULTS) become its records, and
// lastChainNumber the largest chain number among them, or 0 when none is above 0.
void replaceResults(int16_t count);

// A whole table, as a loaded file gives it, in place of the records and the chain counter.
void replaceTable(const ResultsTable& table);

}  // namespace results
