// The program's screens with the simulated sound card as the measuring unit: the circuit behind
// input 2 as the exact response of one of the model's circuits.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <optional>

#include "backends/headless/harness.h"
#include "experiment/calibration_screen.h"
#include "link/circuit_model.h"
#include "experiment/frequency_selection.h"
#include "experiment/measurement_run.h"
#include "experiment/signals.h"
#include "link/operating_mode.h"
#include "link/sound_calibration.h"
#include "link/measuring_unit.h"
#include "link/sound_card_unit.h"
#include "platform/bios.h"
#include "shell/program.h"
#include "support/headless_test.h"
#include "support/simulated_sound_card.h"
#include "support/temporary_directory.h"
#include "ui/ui_fixture.h"

namespace cardtest {

constexpr double TWO_PI = 6.283185307179586;

// Input 2 across the capacitor of a model circuit: 1/(jωC) over R + jωL + 1/(jωC), the model's
// constants in double precision (L 1 H, 50 Ω added).
inline std::complex<double> seriesResponse(int circuit, double hertz) {
    const apparatus::ModelCircuit& c = apparatus::modelCircuitTable[static_cast<std::size_t>(circuit)];
    const double w = TWO_PI * hertz;
    const double r = static_cast<double>(c.resistanceKOhm) * 1000.0 + 50.0;
    const std::complex<double> zc(0.0, -1.0 / (w * static_cast<double>(c.capacitanceMicroF) * 1e-6));
    return zc / (r + std::complex<double>(0.0, w * 1.0) + zc);
}

class SoundCardTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The calibration file and BEGIN.CFG of a test live in a folder of its own.
        folder_.emplace("resonance_card");
        useTheCard();
    }

    // A case of a table starts as the test did, in the same folder.
    void startAfresh() {
        UiTest::SetUp();
        useTheCard();
    }

    void TearDown() override {
        platform::useSoundCardBackend(nullptr);
        UiTest::TearDown();
        tests::resetLayers();
        folder_.reset();
    }

    // The calibration screen with both inputs on the generator: start, no voltmeter, done.
    void calibrate() {
        const auto circuit = card.response;
        card.response = [](double) { return std::complex<double>(1.0); };
        headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER});
        int16_t key = 0;
        EXPECT_FALSE(tests::runUntilScriptEnds([&key] { key = experiment::runCalibration(); }));
        EXPECT_EQ(key, bios::KEY_ENTER);
        card.response = circuit;
    }

    // One kept experiment at the frequency; false when the script ran out before the run ended.
    static bool measure(int16_t hertz, experiment::CircuitKind kind) {
        experiment::generatorFrequency = hertz;
        experiment::circuitKind = kind;
        headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER});
        return !tests::runUntilScriptEnds([] { (void)experiment::runExperiment(); });
    }

    tests::SimulatedSoundCard card;

private:
    void useTheCard() {
        platform::useSoundCardBackend(&card);
        apparatus::setOperatingMode(apparatus::OperatingMode::APPARATUS);
        apparatus::chooseUnitNamed(apparatus::SOUND_CARD_WORD, "");
    }

    std::optional<tests::TemporaryDirectory> folder_;
};

}  // namespace cardtest
