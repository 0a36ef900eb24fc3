// A builder of the results table for tests, through the table's own operations, so that no test
// writes resultsTable itself. Header-only: it needs the results library.
#pragma once

#include <cstdint>

#include "results/results_table.h"

namespace tests {

// Raises lastChainNumber to the chain as recordings of new chains do (openNewChain), whatever
// the records hold; a chain at or below it changes nothing.
inline void openChainsUpTo(int16_t chain) {
    while (results::resultsTable.lastChainNumber < chain && results::openNewChain()) {
    }
}

}  // namespace tests
