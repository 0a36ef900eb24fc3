// The precision of intermediate results in the plot arithmetic.
#pragma once

namespace plot {

// Intermediate results are formed in the x87 unit's extended precision and only stored values
// are rounded to single precision; a few pixel columns and grid alignments depend on it.
using Extended = long double;

}  // namespace plot
