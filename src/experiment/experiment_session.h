// What the experiments of a session leave to the student, as one record: the last experiment
// kept (processed or not) and the choices the next one starts from. A program that starts again
// in the same session (the page after a change of language) takes it back.
#pragma once

#include <cstdint>

#include "experiment/signals.h"

namespace experiment {

struct ExperimentSession {
    SignalSet signals{};
    CircuitKind circuitKind = CircuitKind::SERIES;
    int16_t generatorFrequency = 200;  // Hz
};

// The session as it stands.
ExperimentSession experimentSession();

// Whether the record is one a run can have left: 0 or 512 samples, all of them finite, a
// pending experiment only with its samples, a circuit kind, a frequency within the frequency
// screen's range.
bool isExperimentSession(const ExperimentSession& session);

// Takes the session back; false, and nothing changed, for a record no run can have left.
bool restoreExperimentSession(const ExperimentSession& session);

}  // namespace experiment
