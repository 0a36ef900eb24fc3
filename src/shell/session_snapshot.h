// The student's session as bytes, for a program that starts again in the same session (the page
// after a change of language): the results table and what the experiments left (the last one
// kept, processed or not). Read back only by the same build.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "experiment/experiment_session.h"
#include "results/results_table.h"

namespace shell {

struct Session {
    results::ResultsTable table{};
    experiment::ExperimentSession experiment{};
};

// Whether a run can have left it: at most MAX_RESULTS records, each with a chain number from 1
// to the last one issued (at most MAX_CHAIN_NUMBER) and finite numbers, and an experiment
// session as experiment::isExperimentSession takes it.
bool isSession(const Session& session);

// The session as it stands, as bytes.
std::vector<uint8_t> sessionSnapshot();

// Takes a snapshot back, before the program runs (the results are then the autosave's as at
// any start); false, and nothing changed, for bytes that are no snapshot of this build or hold
// a session no run can have left.
bool restoreSession(std::span<const uint8_t> bytes);

}  // namespace shell
