// The report command: resonance-report FILE.dat [FILE.dat …] [-o DIR] [--kind KIND]
// [--kind CHAIN=KIND] [--frequency-error PERCENT], KIND series or parallel.
#pragma once

#include <cstdio>

namespace report {

constexpr int EXIT_WRITE_FAILED = 1;  // an output file could not be written: none was replaced
constexpr int EXIT_REJECTED = 2;      // bad arguments, a rejected results file or bad data: nothing written

// Reads and checks every file first (with the program's own reader, then the report's data
// checks) and writes nothing unless all are accepted; then writes, for each, NAME.csv,
// NAME-fit.csv, NAME.xlsx, NAME.pdf and NAME-amplitude.svg/.png and NAME-phase.svg/.png next
// to it or into DIR, all to temporaries that replace the old files only when every one has
// been written, and prints each fit table to out. Messages and warnings go to err. Returns the
// exit code.
int runReport(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace report
