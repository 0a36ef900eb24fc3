// The measurement run in Apparatus mode against the unit model on the headless serial line:
// the frequency the unit is told, the filtered and centred block, and a unit that stops answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "link/median_filter.h"
#include "experiment_fixture.h"
#include "link/apparatus_commands.h"
#include "experiment/kept_experiment.h"

namespace {

using bios::KEY_ENTER;
using bios::KEY_ESC;
using bios::KEY_LEFT;
using bios::KEY_RIGHT;
using experiment::signalSet;

std::vector<uint8_t> setFrequencyBytes(float hertz) {
    const uint16_t n = apparatus::frequencyWord(hertz);
    return {0x46, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)};
}

void centreLikeTheRun(std::array<float, 512>& x) {
    const float mid = (*std::max_element(x.begin(), x.end()) + *std::min_element(x.begin(), x.end())) * 0.5f;
    for (float& v : x) v -= mid;
}

class ApparatusRun : public exptest::ExperimentTest {
protected:
    exptest::UnitPeer peer;
};

TEST_F(ApparatusRun, UnitFollowsTheStepsAndItsBlockIsFilteredAndCentred) {
    useApparatus(peer);
    const unit::Settings settings = peer.unit.settings;
    ui::HandlerResult result = ui::HandlerResult::NOTHING_DONE;
    ASSERT_TRUE(runWithKeys({KEY_ENTER, KEY_RIGHT, KEY_RIGHT, KEY_LEFT, KEY_ENTER}, &result, {KEY_ENTER}));
    EXPECT_EQ(result, ui::HandlerResult::DONE);
    EXPECT_EQ(experiment::generatorFrequency, 202);

    // Every step on the frequency screen, then the chosen frequency again before the read.
    std::vector<uint8_t> want;
    for (float f : {202.0f, 204.0f, 202.0f, 202.0f}) {
        const auto b = setFrequencyBytes(f);
        want.insert(want.end(), b.begin(), b.end());
    }
    want.push_back(0x42);
    EXPECT_EQ(headless::serialSentBytes(), want);
    // The generator gets 100 ms to settle before the read.
    const auto& sent = headless::serialSent();
    ASSERT_EQ(sent.size(), want.size());
    EXPECT_GE(sent.back().atUs - sent[sent.size() - 2].atUs, 100'000u);
    EXPECT_EQ(peer.unit.blocks, 1);

    // The same unit converting the same block: words to volts, median of three, mid-range removed.
    unit::UnitState twin = unit::makeUnit(settings);
    twin.settings.baud = peer.unit.settings.baud;
    twin.frequencyWord = apparatus::frequencyWord(202.0f);
    const std::vector<uint16_t> words = unit::convertBlock(twin);
    std::array<float, 512> input{}, output{};
    for (int i = 0; i < 512; ++i) {
        input[i] = apparatus::wordToVolts(words[2 * i]);
        output[i] = apparatus::wordToVolts(words[2 * i + 1]);
    }
    apparatus::medianFilter3(512, input.data());
    apparatus::medianFilter3(512, output.data());
    centreLikeTheRun(input);
    centreLikeTheRun(output);
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(signalSet.input[i], input[i]) << i;
        ASSERT_EQ(signalSet.output[i], output[i]) << i;
    }
    EXPECT_EQ(signalSet.experimentCount, 1);
    EXPECT_EQ(signalSet.freshData, 1);
    // The generator's 4 V amplitude survives the filter.
    EXPECT_NEAR(plot::arrayMaximum(512, signalSet.input.data()), 4.0f, 0.2f);
}

TEST_F(ApparatusRun, SpikesAreFilteredAndFlatSignalsGiveTheLowestTone) {
    exptest::ScriptedPeer flat;
    flat.onByte = [](uint8_t byte, uint64_t atUs) {
        if (byte != 0x42) return;
        // 0x0800 is 0 V; every 100th word of input 1 carries a spike that the filter removes.
        for (int k = 0; k < 1024; ++k) {
            const uint16_t word = (k % 200 == 0) ? 0x0000 : 0x0800 - 0x0100;
            headless::queueSerialByte(atUs + 1000 + 100 * k, static_cast<uint8_t>(word >> 8));
            headless::queueSerialByte(atUs + 1050 + 100 * k, static_cast<uint8_t>(word & 0xFF));
        }
    };
    useApparatus(flat);
    ASSERT_TRUE(runWithKeys({KEY_ENTER, KEY_ENTER}, nullptr, {KEY_ENTER}));
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(signalSet.input[i], 0.0f) << i;
        ASSERT_EQ(signalSet.output[i], 0.0f) << i;
    }
    EXPECT_EQ(plot::plotRange.ymin, 0.0f);
    EXPECT_EQ(plot::plotRange.ymax, 1.0f);
    const std::vector<unsigned> tones = tonesOn();
    ASSERT_EQ(tones.size(), 512u);
    for (unsigned hz : tones) ASSERT_EQ(hz, 100u);
}

class SilentUnit : public exptest::ExperimentTest, public ::testing::WithParamInterface<unit::Fault> {};

TEST_P(SilentUnit, EndsInTheNoticeAndKeepsNothing) {
    exptest::UnitPeer peer;
    peer.unit = unit::makeUnit({.fault = GetParam()});
    useApparatus(peer);
    tests::changeExperiment([](experiment::ExperimentSession& e) {
        e.signals.input.fill(3.0f);
        e.signals.sampleCount = experiment::SAMPLE_COUNT;
        e.signals.experimentCount = 4;
        e.signals.freshData = 1;
    });
    const uint64_t start = headless::nowUs();
    ui::HandlerResult result = ui::HandlerResult::NOTHING_DONE;
    // The last key acknowledges the notice; the run then ends without another screen.
    ASSERT_TRUE(runWithKeys({KEY_ENTER, KEY_ENTER}, &result, {KEY_ESC}));
    EXPECT_EQ(result, ui::HandlerResult::DONE);
    EXPECT_EQ(countText("Установка не отвечает."), 1);
    EXPECT_EQ(countText("Пpовеpьте питание и кабель связи."), 1);
    EXPECT_EQ(countText("Результат измеpения"), 0);
    EXPECT_EQ(signalSet.freshData, 0);
    EXPECT_EQ(signalSet.experimentCount, 4);
    EXPECT_EQ(signalSet.input[0], 3.0f);
    EXPECT_EQ(headless::scriptKeysLeft(), 0u);
    // The read gave up well before the key came at 10 s (its limit at 57600 baud is a little over
    // 2 s), so the notice was already waiting for it.
    EXPECT_LT(headless::nowUs() - start, 10'100'000u);
}

INSTANTIATE_TEST_SUITE_P(Faults, SilentUnit, ::testing::Values(unit::Fault::stall, unit::Fault::silent));

}  // namespace
