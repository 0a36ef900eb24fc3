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
#include "ui/ui_fixture.h"

namespace proctest {

class ProcessingTest : public uitest::UiTest {
protected:
    void SetUp() override { startAfresh(); }

    // A fresh screen and every global of processing and below at its start value, in Simulation
    // mode; a table of cases calls it before each case.
    void startAfresh() {
        UiTest::SetUp();
        apparatus::operatingMode = apparatus::SIMULATION;
    }
    void TearDown() override {
        UiTest::TearDown();
        apparatus::operatingMode = apparatus::OPERATING_MODE_START;
    }

    // A kept experiment: input 0.5·sin(2π·f·t), output A·sin(2π·f·t − q), q in degrees.
    static void keepSines(double hz, double outputAmplitude, double qDegrees, int16_t kind = experiment::SERIES) {
        experiment::SignalSet& s = experiment::signalSet;
        for (int i = 0; i < experiment::SAMPLE_COUNT; ++i) {
            s.time[i] = static_cast<float>(2 * i) * experiment::SampleStep;
            const double w = processing::TWO_PI * hz * s.time[i] / 1000.0;
            s.input[i] = static_cast<float>(0.5 * std::sin(w));
            s.output[i] = static_cast<float>(outputAmplitude * std::sin(w - qDegrees * std::numbers::pi / 180.0));
        }
        s.sampleCount = experiment::SAMPLE_COUNT;
        s.experimentCount = static_cast<int16_t>(s.experimentCount + 1);
        s.freshData = 1;
        experiment::circuitKind = kind;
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
