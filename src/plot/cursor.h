// The crosshair cursor: moved over a drawn plot with the keys while two readouts above the plot
// show the plot values under it; drawn in XOR so that the plot underneath is never damaged.
#pragma once

#include <cstdint>

#include "plot/plot_kind.h"
#include "ui/panel.h"

namespace plot {

constexpr int16_t CURSOR_HALF_LENGTH = 20;

// Runs the cursor over the plotting area (only its x, width, y, height are used) whose edges
// show xmin..xmax and ymin..ymax, starting in its middle, with the readouts of the plot kind.
// Returns ENTER, which leaves the cross drawn, or ESC, which erases it; every cross left by F2
// stays as a mark. The readout strip, the title line and the HintLine area are put back; the
// HintLine keeps the cursor's caption. A readout too long for its 7 characters shows "*******".
int16_t measureWithCursor(ui::Panel area, float xmin, float xmax, float ymin, float ymax, PlotKind kind);

// A cross in the colour, in the current write mode, with its centre pixel drawn once only so
// that drawing it twice in XOR mode restores every pixel.
void drawCursorCross(int16_t x, int16_t y, int16_t halfLength, int16_t colour);

}  // namespace plot
