// The graded manual entry: the student's frequency, amplitude ratio and phase difference typed
// into a form and checked against the program's own fit, and the right to the automatic mode.
#pragma once

#include <array>
#include <cstdint>

#include "processing/sine_fit.h"
#include "ui/panel.h"

namespace processing {

// Correct gradings needed before the automatic path opens; a constant of the build (0: open
// from the start of a run).
constexpr int16_t REQUIRED_MANUAL_COUNT = 0;
// Starts at REQUIRED_MANUAL_COUNT; nothing in the program changes it.
extern int16_t requiredManualCount;
// Correct gradings so far in this run; raised by each correct grading, set equal to
// requiredManualCount by the key that opens the automatic path; never lowered.
extern int16_t confirmedManualCount;

// Relative for frequency and ratio, a share of 180° for the phase difference.
constexpr float GRADING_TOLERANCE = 0.1f;

// The three typed values as text, "0." at program start; kept for the whole run, so that a
// later form shows what was typed last.
constexpr std::size_t ENTRY_TEXT_SIZE = 8;
using EntryText = std::array<char, ENTRY_TEXT_SIZE>;
extern std::array<EntryText, 3> entryTexts;

// Records of the form, computed from the screen metrics before each use.
struct EntryForm {
    ui::Panel title;  // the three title lines
    ui::Panel label;  // the labels of the first row; each row's are one label height lower
    ui::Panel field;  // cell (1, 1) of the form's menu
    ui::Panel verdict;
    ui::BorderFrame frame;
};
// Written by computeEntryForm.
extern EntryForm entryForm;

void computeEntryForm();

// The typed values against the fit: true when each lies within the tolerance (a value at the
// bound passes). The phase difference is compared as it is, without reducing it to −180..180.
bool gradeParameters(const ProcessingResult& fitted, double typedFrequency, double typedRatio,
                     double typedPhaseDifference);

// The form, then the grading of what was typed; after a correct grading the fitted values and
// their recording. The caller goes back to the main menu in every case.
void enterAndGradeParameters();

// The counters, the entry texts and the records back to their start state (for tests).
void resetParameterEntry();

}  // namespace processing
