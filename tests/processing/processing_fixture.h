// Processing on the headless backend: a VGA screen as the main menu leaves it, every global of
// the experiment, the results table and processing at its start value, and a kept experiment of
// clean sines on the measurement run's time axis.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "backends/headless/harness.h"
#include "experiment/signals.h"
#include "link/operating_mode.h"
#include "platform/bios.h"
#include "processing/sine_fit.h"
#include "results/results_table.h"
#include "support/headless_test.h"
#include "experiment/kept_experiment.h"
#include "ui/ui_fixture.h"

namespace proctest {

class ProcessingTest : public uitest::UiTest {
protected:
    void SetUp() override { startAfresh(); }

    // A fresh screen and every global of processing and below at its start value, in Simulation
    // mode; a table of cases calls it before each case.
    void startAfresh() {
        UiTest::SetUp();
        apparatus::setOperatingMode(apparatus::OperatingMode::SIMULATION);
    }
    void TearDown() override {
        UiTest::TearDown();
        apparatus::resetOperatingMode();
    }

    // A kept experiment: input 0.5·sin(2π·f·t), output A·sin(2π·f·t − q), q in degrees.
    static void keepSines(double hz, double outputAmplitude, double qDegrees,
                          experiment::CircuitKind kind = experiment::CircuitKind::SERIES) {
        const auto angle = [hz](float ms) { return processing::TWO_PI * hz * ms / 1000.0; };
        tests::keepSignals(
            [&](float ms) { return static_cast<float>(0.5 * std::sin(angle(ms))); },
            [&](float ms) {
                return static_cast<float>(outputAmplitude * std::sin(angle(ms) - qDegrees * std::numbers::pi / 180.0));
            },
            kind);
    }

    // What the fit makes of the kept experiment.
    static processing::ProcessingResult fitted() {
        const experiment::SignalSet& s = experiment::signalSet;
        const std::optional<processing::ProcessingResult> r =
            processing::fitSignalPair(s.time, s.input, s.output, experiment::circuitKind);
        EXPECT_TRUE(r.has_value());
        return r.value_or(processing::ProcessingResult{});
    }

    // Runs the call with the keys; false when the script ran out before it returned.
    template <typename Call>
    static bool runWithKeys(std::initializer_list<uint16_t> keys, Call call) {
        headless::pushKeys(keys);
        return !tests::runUntilScriptEnds(call);
    }

    static std::size_t count(const std::string& utf8) { return headless::findText(utf8).size(); }
};

}  // namespace proctest
