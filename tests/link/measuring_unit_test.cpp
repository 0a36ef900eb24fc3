// Every measuring unit answers the same contract: the circuit model with its seeded noise, the
// serial unit against the unit model on the headless line, the sound card against the simulated
// card. Each begins, follows the generator, measures it on input 1 in 512 pairs, and after a
// reading that failed leaves the signals as they were and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "link/circuit_model.h"
#include "link/measuring_unit.h"
#include "link/operating_mode.h"
#include "link/serial_port.h"
#include "link/sound_card_unit.h"
#include "link_fixture.h"
#include "platform/cp866.h"
#include "support/simulated_sound_card.h"

namespace {

class UnitContract;

struct UnitCase {
    const char* name;
    // Makes the unit the one in use, with what it needs to work.
    void (*choose)(UnitContract&);
    // Makes its next reading fail; nullptr for a unit whose readings cannot fail.
    void (*fail)(UnitContract&);
    apparatus::SignalsOutcome failure;
    const char* notice;  // the line of the notice that says why
};
void PrintTo(const UnitCase& c, std::ostream* out) { *out << c.name; }

class UnitContract : public linktest::LinkTest, public ::testing::WithParamInterface<UnitCase> {
protected:
    void TearDown() override {
        platform::useSoundCardBackend(nullptr);
        linktest::LinkTest::TearDown();
    }

public:
    tests::SimulatedSoundCard card;
    using linktest::LinkTest::peer;
};

// The frequency a signal on the unit's grid carries, from its rising edges through half its
// peak, which noise near zero cannot double.
double hertzOf(const apparatus::Samples& signal) {
    float peak = 0.0f;
    for (float v : signal) peak = std::max(peak, std::fabs(v));
    int first = -1, last = -1, edges = 0;
    bool high = signal[0] > 0.0f;
    for (int i = 0; i < apparatus::SIGNAL_SAMPLES; ++i) {
        if (high && signal[i] < -0.5f * peak) high = false;
        if (!high && signal[i] > 0.5f * peak) {
            high = true;
            if (first < 0) first = i;
            last = i;
            ++edges;
        }
    }
    if (edges < 2) return 0.0;
    const double periodMs = (last - first) * 2.0 * apparatus::SAMPLE_STEP_MS / (edges - 1);
    return 1000.0 / periodMs;
}

const UnitCase CASES[] = {
    {"CircuitModel",
     [](UnitContract&) {
         apparatus::setOperatingMode(apparatus::OperatingMode::SIMULATION);
         apparatus::resetSimulation();
     },
     nullptr, apparatus::SignalsOutcome::READ, nullptr},
    {"SerialUnit",
     [](UnitContract&) {
         apparatus::chooseSerialUnit();
         apparatus::configureLink(linktest::deviceLink());
     },
     [](UnitContract& t) { t.peer.unit.settings.fault = unit::Fault::silent; }, apparatus::SignalsOutcome::TIMED_OUT,
     "Установка не отвечает."},
    {"SoundCard",
     [](UnitContract& t) {
         platform::useSoundCardBackend(&t.card);
         ASSERT_TRUE(apparatus::chooseUnitNamed("Sound"));
     },
     [](UnitContract& t) { t.card.faults.input2Unconnected = true; }, apparatus::SignalsOutcome::CARD_FAULT,
     "На входе 2 нет сигнала."},
};

TEST_P(UnitContract, BeginsFollowsTheGeneratorAndTellsWhyAReadingFailed) {
    const UnitCase& c = GetParam();
    c.choose(*this);
    apparatus::MeasuringUnit& unit = apparatus::measuringUnit();
    ASSERT_TRUE(apparatus::beginUnit().ready);

    // The generator follows the frequency screen, and a reading at 200 Hz carries it on input 1;
    // input 2 answers it (a series circuit at 200 Hz passes a good part of it).
    for (const float hertz : {202.0f, 198.0f, 200.0f}) ASSERT_TRUE(unit.setGenerator(hertz));
    apparatus::Samples input{}, output{};
    ASSERT_EQ(unit.measure(200, apparatus::CircuitKind::SERIES, input, output), apparatus::SignalsOutcome::READ);
    EXPECT_NEAR(hertzOf(input), 200.0, 6.0);
    EXPECT_NEAR(hertzOf(output), 200.0, 6.0);
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float v) { return std::isfinite(v); }));

    if (c.fail == nullptr) return;
    c.fail(*this);
    const apparatus::Samples kept = input;
    EXPECT_EQ(unit.measure(200, apparatus::CircuitKind::SERIES, input, output), c.failure);
    EXPECT_EQ(input, kept);
    const apparatus::UnitNotice notice = unit.readingNotice();
    ASSERT_GE(notice.lineCount, 2);
    EXPECT_EQ(cp866::toUtf8(notice.lines[1]), c.notice);
}

INSTANTIATE_TEST_SUITE_P(EveryUnit, UnitContract, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

}  // namespace
