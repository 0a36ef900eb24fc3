// Builders of the last experiment for tests: the state is made on a copy of the experiment's
// session and given back through the experiment's own operation (restoreExperimentSession), so
// that no test writes signalSet itself. Header-only: it needs the experiment library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "experiment/experiment_session.h"
#include "experiment/signals.h"

namespace tests {

// Changes the experiment's session as it stands; the result must be one a run can leave.
inline void changeExperiment(const std::function<void(experiment::ExperimentSession&)>& change) {
    experiment::ExperimentSession session = experiment::experimentSession();
    change(session);
    EXPECT_TRUE(experiment::restoreExperimentSession(session)) << "a session no run can leave";
}

// The samples stay as they are (zero at start): a kept experiment of 512 samples awaits
// processing, the experimentCount-th of the run.
inline void keepExperiment(int16_t experimentCount = 1) {
    changeExperiment([experimentCount](experiment::ExperimentSession& e) {
        e.signals.sampleCount = experiment::SAMPLE_COUNT;
        e.signals.experimentCount = experimentCount;
        e.signals.freshData = 1;
    });
}

// The samples at the unit's time grid (2·SampleStep apart, from 0), each signal given as a
// function of the time in ms, kept as the next experiment of the run for the circuit kind.
inline void keepSignals(const std::function<float(float)>& input, const std::function<float(float)>& output,
                        experiment::CircuitKind circuitKind = experiment::CircuitKind::SERIES) {
    changeExperiment([&](experiment::ExperimentSession& e) {
        experiment::SignalSet& s = e.signals;
        for (int i = 0; i < experiment::SAMPLE_COUNT; ++i) {
            s.time[i] = static_cast<float>(2 * i) * experiment::SampleStep;
            s.input[i] = input(s.time[i]);
            s.output[i] = output(s.time[i]);
        }
        s.sampleCount = experiment::SAMPLE_COUNT;
        s.experimentCount = static_cast<int16_t>(s.experimentCount + 1);
        s.freshData = 1;
        e.circuitKind = circuitKind;
    });
}

}  // namespace tests
