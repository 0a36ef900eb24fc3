// The emulator's unit: its converter, its alternate sampling and its line timing.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "link/apparatus_commands.h"
#include "unit_emulator/unit_model.h"

namespace {

TEST(UnitModel, TheConverterWordIsTheInverseOfTheProgramsReading) {
    for (double volts : {-9.99, -5.0, -0.01, 0.0, 0.01, 3.3, 9.99}) {
        EXPECT_NEAR(apparatus::wordToVolts(unit::voltsToWord(volts)), volts, 10.0 / 4096.0) << volts;
    }
    EXPECT_EQ(unit::voltsToWord(12.0), 0x0000);  // clipped at the range
    EXPECT_EQ(unit::voltsToWord(-12.0), 0x0FFF);
}

TEST(UnitModel, TheInputsAreConvertedAlternatelyOneSampleStepApart) {
    // Without the circuit in between, both inputs show the generator: all 1024 words together
    // are then one sine sampled every SampleStep, x[k+1] + x[k-1] = 2 cos(w s) x[k].
    unit::Settings settings;
    settings.circuit.inductanceH = 0.0;
    settings.circuit.capacitanceF = 1.0e-15;  // all the voltage on the capacitor
    settings.circuit.noiseVolts = 0.0;
    unit::UnitState u = unit::makeUnit(settings);
    u.frequencyWord = 4320;  // 450 Hz
    const std::vector<uint16_t> words = unit::convertBlock(u);
    ASSERT_EQ(words.size(), 1024u);
    const double c = 2.0 * std::cos(2.0 * std::numbers::pi * 450.0 * unit::SAMPLE_STEP_MS / 1000.0);
    for (std::size_t k = 1; k + 1 < words.size(); ++k) {
        const double prev = apparatus::wordToVolts(words[k - 1]);
        const double here = apparatus::wordToVolts(words[k]);
        const double next = apparatus::wordToVolts(words[k + 1]);
        ASSERT_NEAR(prev + next, c * here, 0.02) << "word " << k;
    }
    // The channel stands in the top bits, which the program ignores.
    EXPECT_EQ(words[0] & 0xF000, 0x0000);
    EXPECT_EQ(words[1] & 0xF000, 0x1000);
}

TEST(UnitModel, AnswersGoOutAtTheLineRate) {
    unit::UnitState u = unit::makeUnit({});
    std::vector<unit::Emission> out;
    for (uint8_t b : {0x52, 0x00, 0x00, 0x00, 0x55, 0xAA, 0x00, 0x00, 0x00}) unit::receiveByte(u, b, 1000, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].byte, unit::ANSWER_FIRST);
    EXPECT_EQ(out[1].byte, unit::ANSWER_SECOND);
    EXPECT_EQ(out[1].atUs - out[0].atUs, unit::byteTimeUs(57600));
    // Further packets of the same handshake are not answered again.
    out.clear();
    for (uint8_t b : {0x55, 0xAA, 0x00, 0x00, 0x00}) unit::receiveByte(u, b, 2000, out);
    EXPECT_TRUE(out.empty());
    // A block: 2048 bytes, the last about 0.4 s after the command at 57600 baud.
    unit::receiveByte(u, unit::READ_SIGNALS_COMMAND, 10'000, out);
    ASSERT_EQ(out.size(), 2048u);
    EXPECT_NEAR(static_cast<double>(out.back().atUs - 10'000), 2048 * 190.0 + 21'000, 2'000);
}

}  // namespace

namespace {

TEST(UnitModel, AnEchoFasterThanTheLineLosesWhatItsFifoCannotTake) {
    unit::Settings settings;
    settings.fault = unit::Fault::echo;
    unit::UnitState u = unit::makeUnit(settings);
    std::vector<unit::Emission> out;
    // A pseudo-terminal hands over a thousand bytes at once.
    for (int i = 0; i < 1000; ++i) unit::receiveByte(u, static_cast<uint8_t>(i), 1000, out);
    EXPECT_GE(out.size(), 16u);
    EXPECT_LE(out.size(), 17u);
    // Once the line has caught up, bytes are echoed again.
    const uint64_t later = out.back().atUs;
    out.clear();
    unit::receiveByte(u, 0x49, later, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].byte, 0x49);
}

TEST(UnitModel, TheResetCommandIsHeardAlsoAfterACommandCutShort) {
    unit::UnitState u = unit::makeUnit({});
    std::vector<unit::Emission> out;
    // A first handshake, then a set-frequency command that stops after its first byte.
    for (uint8_t b : {0x52, 0x00, 0x00, 0x00, 0x55, 0xAA, 0x00, 0x00, 0x00, 0x46}) unit::receiveByte(u, b, 1000, out);
    ASSERT_EQ(out.size(), 2u);
    out.clear();
    // The next handshake is answered at once.
    for (uint8_t b : {0x52, 0x00, 0x00, 0x00, 0x55, 0xAA, 0x00, 0x00, 0x00}) unit::receiveByte(u, b, 5000, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].byte, unit::ANSWER_FIRST);
    EXPECT_EQ(out[1].byte, unit::ANSWER_SECOND);
    EXPECT_EQ(u.resets, 2);
}

}  // namespace
