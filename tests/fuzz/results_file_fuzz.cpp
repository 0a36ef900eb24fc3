// Arbitrary bytes as a results file: the reader may accept or refuse them, but never crash, hang
// or trip a sanitizer; what it accepts keeps the table's rules and reads back unchanged once
// written.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "results/results_table.h"
#include "results/results_file.h"
#include "results/written_lines.h"

namespace {

// The file's lines as the writer gives them; a table the reader accepted always writes.
std::string written(const results::ResultsTable& table) {
    const std::optional<std::string> lines = tests::writtenLines(table);
    if (!lines) std::abort();
    return *lines;
}

results::ReadResult readBytes(const void* data, std::size_t size) {
    // fmemopen refuses an empty buffer; one byte read as nothing stands in for the empty file.
    static char empty = 0;
    std::FILE* in = size ? fmemopen(const_cast<void*>(data), size, "rb") : fmemopen(&empty, 1, "rb");
    if (!size) std::fgetc(in);
    results::ReadResult result = results::readResults(in);
    std::fclose(in);
    return result;
}

long lineCount(const uint8_t* data, std::size_t size) {
    long lines = 1;
    for (std::size_t i = 0; i < size; ++i) lines += data[i] == '\n';
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const results::ReadResult result = readBytes(data, size);
    const results::ResultsTable& t = result.table;
    if (result.fault != results::ReadFault::NONE) {
        if (t.resultCount != 0 || result.line < 1 || result.line > lineCount(data, size)) std::abort();
        return 0;
    }
    if (t.resultCount < 1 || t.resultCount > results::MAX_RESULTS) std::abort();
    int16_t highest = 0;
    for (int16_t i = 0; i < t.resultCount; ++i) {
        if (t.chainNumber[i] < 1 || t.chainNumber[i] > results::MAX_CHAIN_NUMBER) std::abort();
        if (!std::isfinite(t.frequency[i]) || !std::isfinite(t.amplitudeRatio[i]) ||
            !std::isfinite(t.phaseDifference[i]))
            std::abort();
        if (t.chainNumber[i] > highest) highest = t.chainNumber[i];
    }
    if (t.lastChainNumber != highest) std::abort();

    // Written and read again, the table gives the same lines: six decimals read back to the
    // float they were printed from.
    const std::string once = written(t);
    const results::ReadResult again = readBytes(once.data(), once.size());
    if (again.fault != results::ReadFault::NONE || written(again.table) != once) std::abort();
    return 0;
}
