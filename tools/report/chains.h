// The records of a results table grouped by chain, each chain with its resonance fit.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "resonance_fit.h"
#include "results/results_file.h"
#include "results/results_table.h"

namespace report {

struct Chain {
    int16_t number = 0;
    std::vector<int16_t> records;     // 0-based record indices, ascending frequency
    std::vector<Measurement> points;  // the same records, in the same order
    ResonanceFit fit{};
};

// The records of a results file: the table as the program reads it, and the file's own digits
// of its reals (which the report shows and fits).
struct Records {
    const results::ResultsTable& table;
    const results::ExactValues& exact;
};

// How the chains are fitted: the kind for every chain, the kinds of single chains, which
// override it, and the shared frequency error.
struct ChainOptions {
    KindChoice kind = KindChoice::AUTOMATIC;
    std::map<int16_t, KindChoice> chainKinds;
    double frequencyError = 0.0;
};

// The chains in ascending chain number, their records in ascending frequency (of equal
// frequencies the later record first, as the program's graphs take them), each one fitted.
std::vector<Chain> chainsOf(const Records& records, const ChainOptions& options = {});

}  // namespace report
