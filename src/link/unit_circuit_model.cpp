// The circuit model as the measuring unit of Simulation mode: no link to start, a generator
// that needs no telling, and signals that follow the newest chain of results.
#include "link/circuit_model.h"
#include "link/measuring_unit.h"
#include "platform/pacing.h"
#include "results/results_table.h"

namespace apparatus {
namespace {

class CircuitModelUnit final : public MeasuringUnit {
public:
    bool hasLink() const override { return false; }
    bool setGenerator(float /*hertz*/) override { return true; }

    SignalsOutcome measure(int16_t frequencyHz, CircuitKind /*kind*/, Samples& input, Samples& output) override {
        // The model circuit changes with every new chain of results; both kinds of circuit give
        // the same signals.
        const SimulatedSignals s = simulateSignals(frequencyHz, modelCircuitFor(results::resultsTable.lastChainNumber));
        lastSimulation = s.experiment;
        input = s.input;
        output = s.output;
        // The old machine took a few tenths of a second for the samples, time in which the
        // student sees that a measurement happens.
        for (int i = 0; i < SIGNAL_SAMPLES; ++i) platform::charge(platform::COSTS.simulatedPair);
        return SignalsOutcome::READ;
    }
};

}  // namespace

MeasuringUnit& circuitModelUnit() {
    static CircuitModelUnit unit;
    return unit;
}

}  // namespace apparatus
