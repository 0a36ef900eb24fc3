// The fit of every chain as a person reads it: values with their σ, and the table for a terminal.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "chains.h"

namespace report {

// The verdict in the report's language: "годится", "мало точек", "пик не охвачен", "модель не
// подходит", "подозрительная точка".
const char* verdictWords(Verdict verdict);
// The circuit's kind in the report's language, as short as the table's column: "последов.",
// "паралл.".
const char* kindWords(CircuitKind kind);

// "232.21 ± 0.05": the value to the decimal of the second significant digit of σ.
std::string withSigma(double value, double sigma);

// The fit table of one results file in the report's language, headed by its name and counts.
void printFitTable(std::FILE* stream, const char* fileName, const std::vector<Chain>& chains);

}  // namespace report
