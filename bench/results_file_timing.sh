#!/usr/bin/env bash
# Times a save and a load of a full results table (300 records), by hand (not part of the test
# suite): the atomic save with its fsync and rename, the load of the saved file, and the writer
# and reader alone on memory streams. Prints the median and the slowest of RUNS runs of each.
# Usage: bench/results_file_timing.sh [directory to save into, default a fresh temporary one]
#   RUNS (default 200)
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
target_dir=${1:-$work}

cat > "$work/timing.cpp" <<'CPP'
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "results/results_file.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Step>
void report(const char* what, int runs, Step step) {
    std::vector<double> us;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        step();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    std::printf("%-40s median %9.1f us   slowest %9.1f us\n", what, us[us.size() / 2], us.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = std::atoi(argv[2]);
    const std::string path = std::string(argv[1]) + "/timing.dat";
    results::ResultsTable table;
    for (int i = 0; i < results::MAX_RESULTS; ++i) {
        table.chainNumber[i] = static_cast<int16_t>(1 + i % 7);
        table.frequency[i] = 50.0f + 3.7f * static_cast<float>(i);
        table.amplitudeRatio[i] = 1.0f / (1.0f + 0.01f * static_cast<float>(i));
        table.phaseDifference[i] = -90.0f + 0.6f * static_cast<float>(i);
    }
    table.resultCount = results::MAX_RESULTS;
    table.lastChainNumber = 7;

    report("save (temporary file, fsync, rename)", runs, [&] {
        if (results::saveResultsAtomically(path.c_str(), table).fault != results::SaveFault::NONE) std::abort();
    });
    report("load (open, read, close)", runs, [&] {
        if (results::readResultsFile(path.c_str()).table.resultCount != results::MAX_RESULTS) std::abort();
    });

    static char buffer[1 << 16];
    std::size_t size = 0;
    report("writer alone, to memory", runs, [&] {
        std::FILE* out = fmemopen(buffer, sizeof buffer, "wb");
        if (!results::writeResults(out, table)) std::abort();
        size = static_cast<std::size_t>(std::ftell(out));
        std::fclose(out);
    });
    report("reader alone, from memory", runs, [&] {
        std::FILE* in = fmemopen(buffer, size, "rb");
        if (results::readResults(in).table.resultCount != results::MAX_RESULTS) std::abort();
        std::fclose(in);
    });
    std::printf("file of %zu bytes\n", size);
}
CPP

g++ -std=c++20 -O2 -Isrc "$work/timing.cpp" src/results/results_file.cpp src/results/comment_lines.cpp -o "$work/timing"
"$work/timing" "$target_dir" "${RUNS:-200}"
