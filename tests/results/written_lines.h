// What the results-file writer gives for a table, for the tests and the fuzz target that compare
// files with it. Header-only: it needs the results library, which the test kit does not.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "results/results_file.h"
#include "results/results_table.h"

namespace tests {

// The bytes that saving the table writes (F10, the autosave); nothing when the writer fails.
inline std::optional<std::string> writtenLines(const results::ResultsTable& table) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (out == nullptr) return std::nullopt;
    const bool written = results::writeResults(out, table);
    std::fclose(out);
    std::string lines(text, size);
    std::free(text);
    if (!written) return std::nullopt;
    return lines;
}

}  // namespace tests
