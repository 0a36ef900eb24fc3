// The records of a results table grouped by chain, each chain with its resonance fit.
#pragma once

#include <cstdint>
#include <vector>

#include "resonance_fit.h"
#include "results/results_table.h"

namespace report {

struct Chain {
    int16_t number = 0;
    std::vector<int16_t> records;        // 0-based record indices, ascending frequency
    std::vector<Measurement> points;     // the same records, in the same order
    ResonanceFit fit{};
};

// The chains in ascending chain number, their records in ascending frequency (of equal
// frequencies the later record first, as the program's graphs take them), each one fitted.
std::vector<Chain> chainsOf(const results::ResultsTable& table);

}  // namespace report
