// What a plot on the screen shows, and so what the measuring cursor over it reads out.
#pragma once

#include <cstdint>

namespace plot {

enum class PlotKind : uint8_t {
    SIGNAL_PLOT,      // time, ms, and voltage, V
    AMPLITUDE_GRAPH,  // frequency, Hz, and relative amplitude
    PHASE_GRAPH,      // frequency, Hz, and phase difference, degrees
};

}  // namespace plot
