// Grouping the records by chain and fitting each chain.
#include "chains.h"

#include <algorithm>

namespace report {

// Sorts record indices rather than records, so that equal chain numbers become neighbours and one
// pass can cut them into chains, ascending by number.
std::vector<Chain> chainsOf(const Records& records, const ChainOptions& options) {
    const results::ResultsTable& table = records.table;
    const results::ExactValues& exact = records.exact;
    // A negative count becomes zero here; cast directly to size_t it would ask for a huge vector.
    std::vector<int16_t> order(static_cast<std::size_t>(std::max<int16_t>(table.resultCount, 0)));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int16_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](int16_t a, int16_t b) {
        if (table.chainNumber[a] != table.chainNumber[b]) return table.chainNumber[a] < table.chainNumber[b];
        if (exact.frequency[a] != exact.frequency[b]) return exact.frequency[a] < exact.frequency[b];
        // At equal frequency the later record comes first: records 2 and 5 come out as 5, 2.
        return a > b;
    });
    std::vector<Chain> chains;
    for (int16_t i : order) {
        if (chains.empty() || chains.back().number != table.chainNumber[i]) {
            chains.emplace_back();
            chains.back().number = table.chainNumber[i];
        }
        Chain& c = chains.back();
        c.records.push_back(i);
        // Pushed together with the index, so points[k] belongs to records[k].
        c.points.push_back({exact.frequency[i], exact.amplitudeRatio[i], exact.phaseDifference[i]});
    }
    for (Chain& c : chains) {
        FitOptions fit;
        // A kind given for this chain number overrides the general one.
        const auto own = options.chainKinds.find(c.number);
        fit.kind = own != options.chainKinds.end() ? own->second : options.kind;
        fit.frequencyError = options.frequencyError;
        c.fit = fitResonance(c.points, fit);
    }
    return chains;
}

}  // namespace report
