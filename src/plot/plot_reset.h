// The plotting pieces' reset: every global of plot/ back to its program-start value.
#pragma once

namespace plot {

// The plot range, the label formats and the last point drawn.
void resetPlot();

}  // namespace plot
