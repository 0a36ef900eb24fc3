#!/usr/bin/env bash
# Times the autosave that follows a change of a full results table (300 records), by hand (not
# part of the test suite): a change of a chain, as the analysis screen makes it, with the file
# rewritten (temporary file, fsync, rename); and a delete of a record just recorded, which first
# keeps the file in the history folder (a copy, the run marker rewritten, the history pruned).
# Prints the median and the slowest of RUNS runs of each.
# Usage: bench/autosave_timing.sh [directory to save into, default a fresh temporary one]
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
#include <vector>

#include "results/autosave.h"
#include "results/results_table.h"

int main(int argc, char** argv) {
    const int runs = std::atoi(argv[2]);
    for (int i = 0; i < results::MAX_RESULTS; ++i)
        results::appendResult(static_cast<int16_t>(1 + i % 7), 50.0f + 3.7f * static_cast<float>(i),
                              1.0f / (1.0f + 0.01f * static_cast<float>(i)), -90.0f + 0.6f * static_cast<float>(i));
    results::startAutosave(argv[1]);
    results::setResultChain(1, 1);  // the first change moves nothing aside: there is no file yet
    std::vector<double> us;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        results::setResultChain(1, static_cast<int16_t>(1 + i % 7));
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    std::printf("change of a 300-record table with its autosave   median %9.1f us   slowest %9.1f us\n",
                us[us.size() / 2], us.back());
    // A full table's last record deleted, then recorded again: each delete drops a record that
    // no file keeps yet, so each makes a history file.
    std::vector<double> kept;
    for (int i = 0; i < runs; ++i) {
        const int16_t last = results::resultsTable.resultCount;
        results::deleteResult(last);
        results::appendResult(1, 10000.0f + static_cast<float>(i), 0.5f, 0.0f);
        const auto start = std::chrono::steady_clock::now();
        results::deleteResult(last);
        kept.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        results::appendResult(1, 20000.0f + static_cast<float>(i), 0.5f, 0.0f);
    }
    std::sort(kept.begin(), kept.end());
    std::printf("delete that keeps a history file first          median %9.1f us   slowest %9.1f us\n",
                kept[kept.size() / 2], kept.back());
}
CPP

# The results library and the platform's, which it uses, as the Release build made them.
libs=build
[[ -f $libs/libresults.a ]] || { echo "no $libs/libresults.a: build the release preset first" >&2; exit 1; }
g++ -std=c++20 -O2 -Isrc -Ibuild/generated "$work/timing.cpp" "$libs/libresults.a" "$libs/libplatform.a" -lpng \
    -o "$work/timing"
"$work/timing" "$target_dir" "${RUNS:-200}"
