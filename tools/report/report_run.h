// The report command: resonance-report FILE.dat [FILE.dat …] [-o DIR].
#pragma once

#include <cstdio>

namespace report {

constexpr int EXIT_WRITE_FAILED = 1;  // an output file could not be written
constexpr int EXIT_REJECTED = 2;      // bad arguments or a rejected results file: nothing written

// Reads every file first (with the program's own reader) and writes nothing unless all are
// accepted; then writes, for each, NAME.csv, NAME-fit.csv, NAME.pdf, NAME-amplitude.svg/.png
// and NAME-phase.svg/.png next to it or into DIR, and prints its fit table to out. Messages go
// to err. Returns the exit code.
int runReport(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace report
