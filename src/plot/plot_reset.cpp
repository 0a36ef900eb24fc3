// The plotting pieces' reset.
#include "plot/plot_reset.h"

#include "plot/curve.h"
#include "plot/plot_frame.h"
#include "plot/plot_range.h"

namespace plot {

void resetPlot() {
    resetPlotRange();
    resetLabelFormats();
    resetLastPoint();
}

}  // namespace plot
