// The kind of circuit under study: the processing's formulas follow it, and so does the wiring
// of a unit whose inputs share one ground.
#pragma once

#include <cstdint>

namespace apparatus {

enum class CircuitKind : uint8_t { SERIES, PARALLEL };

}  // namespace apparatus
