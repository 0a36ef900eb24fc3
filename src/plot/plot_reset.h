// The plotting pieces' reset: every global of plot/ and of the layers below it back to its
// program-start value.
#pragma once

namespace plot {

// The link and what lies below it (apparatus::resetLink), then the plot range, the label
// formats and the last point drawn.
void resetPlot();

}  // namespace plot
