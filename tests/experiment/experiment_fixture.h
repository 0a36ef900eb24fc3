// The experiment on the headless backend: a VGA screen as the main menu leaves it, every global
// of the run at its start value, and the unit model behind the headless serial line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/results_table.h"
#include "link/circuit_model.h"
#include "experiment/frequency_selection.h"
#include "experiment/experiment_screen.h"
#include "experiment/measurement_run.h"
#include "experiment/signals.h"
#include "link/operating_mode.h"
#include "link/serial_port.h"
#include "link/link_fixture.h"
#include "link/unit_peer.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "backends/headless/harness.h"
#include "backends/headless/serial_peer.h"
#include "plot/curve.h"
#include "plot/plot_frame.h"
#include "plot/plot_range.h"
#include "support/headless_test.h"
#include "ui/ui_fixture.h"

namespace exptest {

using unitpeer::ScriptedPeer;
using unitpeer::UnitPeer;

class ExperimentTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        apparatus::setOperatingMode(apparatus::OperatingMode::SIMULATION);
    }

    void TearDown() override {
        UiTest::TearDown();
        if (serialInstalled_) headless::removeSerialPeer();
        tests::resetLayers();
    }

    // Apparatus mode with the peer on an open line, as a successful link start leaves it.
    void useApparatus(headless::SerialPeer& peer, long baud = 57600) {
        headless::installSerialPeer(&peer);
        serialInstalled_ = true;
        ASSERT_TRUE(apparatus::openPort(linktest::deviceLink(baud)));
        apparatus::setOperatingMode(apparatus::OperatingMode::APPARATUS);
    }

    // Runs the handler with the keys; false when the script ran out before it returned. The
    // late keys come 10 s, 11 s, ... after the start, when the measurement is over: keys pressed
    // while the unit sends its block are dropped, as typed-ahead keys are.
    static bool runWithKeys(std::initializer_list<uint16_t> keys, ui::HandlerResult* result = nullptr,
                            std::initializer_list<uint16_t> late = {}) {
        headless::pushKeys(keys);
        uint64_t at = headless::nowUs() + 10'000'000;
        for (uint16_t k : late) {
            headless::pushKeyAt(at, k);
            at += 1'000'000;
        }
        return !tests::runUntilScriptEnds([result] {
            const ui::HandlerResult r = experiment::runExperiment();
            if (result) *result = r;
        });
    }

    static int countText(const std::string& utf8) { return static_cast<int>(headless::findText(utf8).size()); }

    // Tones switched on (hertz > 0) in the log, in order.
    static std::vector<unsigned> tonesOn() {
        std::vector<unsigned> on;
        for (const auto& t : headless::toneLog())
            if (t.hertz != 0) on.push_back(t.hertz);
        return on;
    }

private:
    bool serialInstalled_ = false;
};

}  // namespace exptest
