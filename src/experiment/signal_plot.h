// The signal plot: both signals of the last experiment on a time axis, a marker per sample and a
// tone that follows input 1. The measurement run and processing draw it, each in its own frame.
#pragma once

#include <cstdint>

#include "ui/panel.h"

namespace experiment {

struct SignalPlot {
    ui::Panel frame;  // the whole plot: tick labels, titles and legend lie on it
    ui::Panel area;   // the plotting area
    const char* yTitle = "";
    bool yTicksFromZero = false;   // y ticks on whole multiples of the step, not the scale's own first tick
    float outputTimeShift = 0.0f;  // ms added to the time of every output sample
    int16_t experimentNumber = 0;  // shown in the plot title
};

// The speaker pitch for a share 0..1 of a range: 100 Hz at the bottom, 1100 Hz at the top.
int16_t shareTone(double share);

// Scales both axes to plot::plotRange (widening an empty range there), then draws the framed axes
// with the plot title and the legend. The border around the frame is the caller's.
void drawSignalAxes(const SignalPlot& view);

// Marks the first sampleCount sample pairs of signalSet one pair at a time, the speaker sounding
// the pitch of each input sample within plot::plotRange; the speaker is off afterwards.
void plotSignalSamples(const SignalPlot& view, int16_t sampleCount);

}  // namespace experiment
