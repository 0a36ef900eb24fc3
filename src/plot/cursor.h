// The crosshair cursor: moved over a drawn plot with the keys while two readouts above the plot
// show the plot values under it; drawn in XOR so that the plot underneath is never damaged.
#pragma once

#include <cstdint>

#include "ui/panel.h"

namespace plot {

// What the readouts name. Any kind other than these two reads frequency and phase difference.
constexpr int16_t SIGNAL_PLOT = 3;      // time, ms, and voltage, V
constexpr int16_t AMPLITUDE_GRAPH = 1;  // frequency, Hz, and relative amplitude
constexpr int16_t PHASE_GRAPH = 2;      // frequency, Hz, and phase difference, degrees

constexpr int16_t CURSOR_HALF_LENGTH = 20;

// Runs the cursor over the plotting area (only its x, width, y, height are used) whose edges
// show xmin..xmax and ymin..ymax, starting in its middle. Returns ENTER, which leaves the cross
// drawn, or ESC, which erases it; every cross left by F2 stays as a mark. The readout strip,
// the title line and the HintLine area are put back; the HintLine keeps the cursor's caption.
// A readout too long for its 7 characters shows "*******".
int16_t measureWithCursor(ui::Panel area, float xmin, float xmax, float ymin, float ymax, int16_t plotKind);

// A cross in the colour, in the current write mode, with its centre pixel drawn once only so
// that drawing it twice in XOR mode restores every pixel.
void drawCursorCross(int16_t x, int16_t y, int16_t halfLength, int16_t colour);

}  // namespace plot
