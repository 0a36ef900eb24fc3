// What the results-file tests compare: a file's bytes, the lines the writer gives for a table,
// and the unprivileged user that a test running as root turns into.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "results/results_file.h"
#include "results/results_table.h"

namespace results_test {

inline constexpr uid_t NOBODY = 65534;

inline std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What saving the table under a name (F10) writes.
inline std::string writtenLines(const results::ResultsTable& table) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    EXPECT_TRUE(results::writeResults(out, table));
    std::fclose(out);
    std::string lines(text, size);
    std::free(text);
    return lines;
}

}  // namespace results_test
