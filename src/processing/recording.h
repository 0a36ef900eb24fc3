// Recording a result: the fitted values of a processed experiment stored in the results table
// under the same chain as the previous result (HOME) or a new one (END).
#pragma once

#include <cstdint>

#include "ui/panel.h"

namespace processing {

// Records of the recording panel, computed from the screen metrics before each use.
struct RecordingPanels {
    ui::Panel question;  // also shows where the result went
    ui::Panel full;      // the table has no room: nothing can be recorded
    ui::BorderFrame frame;
};
// Written by computeRecordingPanels.
extern RecordingPanels recordingPanels;

void computeRecordingPanels();

// Stores the values and uses the experiment up (freshData 0). Returns ESC when nothing was
// recorded (the student refused, or the table is full), otherwise HOME or END, the key that
// chose the chain, or 0 when the table was empty and nothing was asked.
int16_t recordResult(float amplitudeRatio, float frequency, float phaseDifference);

// The records back to their start state (for tests).
void resetRecording();

}  // namespace processing
