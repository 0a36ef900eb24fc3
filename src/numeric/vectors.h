// Numeric library: typed vectors on the far heap and the fatal numeric error report.
#pragma once

#include <cstdint>

namespace numeric {

// Writes the three-line numeric error report to stderr and ends the program with exit code 1.
[[noreturn]] void numericFatal(const char* message);

// A block of n elements of the type named by the first letter of typeName: d double, f float,
// i signed 16-bit. Never returns nullptr: no memory, no elements or an unknown type end the
// program through numericFatal. Release it with freeVector.
void* allocVector(const char* typeName, int16_t n);

// Releases a block made by allocVector; nullptr is ignored.
void freeVector(void* block);

// The usual request of the analysis: allocVector("int", n) as 16-bit indices.
inline int16_t* allocIntVector(int16_t n) { return static_cast<int16_t*>(allocVector("int", n)); }

}  // namespace numeric
