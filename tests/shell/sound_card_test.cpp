// The sound card as the unit: choosing it in BEGIN.CFG, the link start's notices for a card that
// cannot serve, the calibration kept in its file, and the faults of a measurement, each ending in
// a notice with the program still usable.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/cp866.h"
#include "plot/plot_range.h"
#include "shell/config.h"
#include "shell/link_start.h"
#include "sound_card_fixture.h"
#include "ui/screen.h"

namespace {

using platform::SoundCardFault;

class SoundCardUnit : public cardtest::SoundCardTest {
protected:
    void SetUp() override {
        SoundCardTest::SetUp();
        const ui::ScreenMetrics& s = ui::screen;
        panel = ui::rolePanel(s.width / 5, s.width * 3 / 5, s.height * 5 / 24, s.height * 5 / 24, bgi::LIGHTGRAY,
                              bgi::LIGHTGRAY, bgi::BLACK);
        frame = ui::dialogFrame();
        shell::soundCardOptions.chosen = true;
    }
    // The link start; the script's keys answer its notices.
    int16_t start(std::initializer_list<uint16_t> keys = {bios::KEY_ENTER}) {
        headless::pushKeys(keys);
        int16_t result = -1;
        (void)tests::runUntilScriptEnds([&] { result = shell::startLink(panel, frame); });
        return result;
    }
    static bool shown(const std::string& utf8) {
        for (const headless::TextEntry& e : headless::textLog())
            if (cp866::toUtf8(e.text).find(utf8) != std::string::npos) return true;
        return false;
    }

    ui::Panel panel{};
    ui::BorderFrame frame{};
};

TEST_F(SoundCardUnit, BeginCfgNamesTheCardByAWordNoPortValueBeginsWith) {
    struct Case {
        const char* file;
        bool soundCard;
        const char* device;
    };
    // clang-format off
    const Case cases[] = {
        {"sound\n0\n0\n",                           true,  ""},
        {"SOUND      the card's line input\n0\n0\n", true,  ""},
        {"// card\nsound:USB Audio CODEC \n0\n0\n", true,  "USB Audio CODEC"},
        {"soundblaster\n0\n0\n",                    false, ""},  // not the word: no port read, as before
        {"3F8\n9600\n0\n",                          false, ""},
        {"/dev/ttyUSB0\n9600\n0\n",                 false, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        apparatus::useSerialUnit();
        shell::serialLink = apparatus::SerialLink{};
        std::string text = c.file;
        std::FILE* stream = fmemopen(text.data(), text.size(), "r");
        ASSERT_NE(stream, nullptr);
        (void)shell::parseConfig(stream);
        std::fclose(stream);
        EXPECT_EQ(apparatus::soundCardChosen(), c.soundCard);
        EXPECT_EQ(apparatus::soundCardDevice, c.device);
        // The two values after it keep their places.
        EXPECT_EQ(apparatus::operatingMode, apparatus::APPARATUS);
    }
}

TEST_F(SoundCardUnit, ACardThatCannotServeIsNamedAndTheNextStartTriesAgain) {
    struct Case {
        SoundCardFault fault;
        const char* device;
        const char* reason;
    };
    // clang-format off
    const Case cases[] = {
        {SoundCardFault::NO_DEVICE, "",          "нет звуковой карты с линейным входом"},
        {SoundCardFault::NO_DEVICE, "USB Audio", "звуковая карта USB Audio не найдена"},
        {SoundCardFault::MONO,      "",          "моно: нужен стереофонический линейный вход"},
        {SoundCardFault::NO_OUTPUT, "",          "нет выхода для генератора"},
        {SoundCardFault::NO_ACCESS, "",          "нет доступа к звуковой карте"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        platform::soundCardClose();
        card.faults.openFault = c.fault;
        shell::soundCardOptions.device = c.device;
        headless::clearLogs();
        EXPECT_EQ(start(), 1);
        EXPECT_TRUE(shown("Сбой - звуковая карта не открывается."));
        EXPECT_TRUE(shown(c.reason));
    }
    card.faults.openFault = SoundCardFault::NONE;
    shell::soundCardOptions.device.clear();
    headless::clearLogs();
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(platform::soundCardIsOpen());
    // The generator runs from the start, at the frequency the unit's generator starts at.
    EXPECT_EQ(card.generatorHistory().back().hertz, 200.0);
}

TEST_F(SoundCardUnit, TheCalibrationIsKeptInItsFileForTheSameCardOnly) {
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(shown("Звуковая карта не откалибрована:"));
    calibrate();
    ASSERT_TRUE(std::filesystem::exists(apparatus::CALIBRATION_FILE));

    // A later run finds it, with no notice.
    apparatus::resetSoundCalibration();
    headless::clearLogs();
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(apparatus::soundCalibration.valid);
    EXPECT_FALSE(shown("не откалибрована"));
    // Its gains hold the card's 5 % and the delay of input 2 grows with the frequency.
    const apparatus::CalibrationPoint low = apparatus::correctionAt(450.0);
    EXPECT_NEAR(low.gain, 1.05, 0.01);
    EXPECT_LT(low.phase, apparatus::correctionAt(250.0).phase);

    // Another card does not use it.
    platform::soundCardClose();
    card.deviceNames = {"Another card"};
    headless::clearLogs();
    EXPECT_EQ(start(), 0);
    EXPECT_FALSE(apparatus::soundCalibration.valid);
    EXPECT_TRUE(shown("Звуковая карта не откалибрована:"));
}

TEST_F(SoundCardUnit, AVoltmetersReadingGivesVoltsWithoutOneFullScaleUnits) {
    ASSERT_EQ(apparatus::openSoundCard(), SoundCardFault::NONE);
    card.response = [](double) { return std::complex<double>(0.5); };
    // With no reading the generator's −6 dB peak (0.501 of full scale) stays in those units.
    calibrate();
    ASSERT_TRUE(measure(200, experiment::SERIES));
    EXPECT_NEAR(plot::arrayMaximum(512, experiment::signalSet.input.data()), 0.501, 0.005);

    // 0.5 V RMS on the voltmeter (typed with a decimal comma) is a peak of 0.707 V.
    card.response = [](double) { return std::complex<double>(1.0); };
    headless::pushKeys({bios::KEY_ENTER});
    headless::typeText("0,5");
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER});
    EXPECT_FALSE(tests::runUntilScriptEnds([] { (void)experiment::runCalibration(); }));
    card.response = [](double) { return std::complex<double>(0.5); };
    ASSERT_TRUE(measure(200, experiment::SERIES));
    EXPECT_NEAR(plot::arrayMaximum(512, experiment::signalSet.input.data()), 0.7071, 0.007);
    EXPECT_NEAR(plot::arrayMaximum(512, experiment::signalSet.output.data()), 0.3536, 0.004);
}

TEST_F(SoundCardUnit, EachFaultOfAMeasurementEndsInItsNoticeAndTheNextRunWorks) {
    struct Case {
        const char* name;
        std::function<void(tests::SimulatedSoundCard&)> fault;
        const char* notice;
    };
    const Case cases[] = {
        {"unplugged", [](tests::SimulatedSoundCard& c) { c.faults.lostAfterRecords = 0; }, "Звуковая карта отключена."},
        {"no frames", [](tests::SimulatedSoundCard& c) { c.faults.timesOut = true; },
         "Звуковая карта не дает отсчетов."},
        {"input 2 beyond full scale",
         [](tests::SimulatedSoundCard& c) { c.response = [](double) { return std::complex<double>(4.0); }; },
         "Сигнал на входе 2 выше предела карты."},
        {"input 1 unconnected", [](tests::SimulatedSoundCard& c) { c.faults.input1Unconnected = true; },
         "На входе 1 нет сигнала."},
        {"input 2 unconnected", [](tests::SimulatedSoundCard& c) { c.faults.input2Unconnected = true; },
         "На входе 2 нет сигнала."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card.faults = tests::SoundCardFaults{};
        card.response = [](double) { return std::complex<double>(0.5); };
        platform::soundCardClose();
        ASSERT_EQ(start(), 0);
        c.fault(card);
        const int16_t kept = experiment::signalSet.experimentCount;
        headless::clearLogs();
        (void)measure(200, experiment::SERIES);
        EXPECT_TRUE(shown(c.notice));
        EXPECT_EQ(experiment::signalSet.freshData, 0);
        EXPECT_EQ(experiment::signalSet.experimentCount, kept);

        // Put right (the card plugged in again, the level lowered, the input connected), the
        // experiment is simply made again.
        card.faults = tests::SoundCardFaults{};
        card.response = [](double) { return std::complex<double>(0.5); };
        EXPECT_TRUE(measure(200, experiment::SERIES));
        EXPECT_EQ(experiment::signalSet.freshData, 1);
        EXPECT_EQ(experiment::signalSet.experimentCount, kept + 1);
    }
}

TEST_F(SoundCardUnit, TheFrequencyScreenSetsTheLevelAndOpensTheCalibration) {
    ASSERT_EQ(apparatus::openSoundCard(), SoundCardFault::NONE);
    // Two steps down, one up, the calibration refused, a step right, ENTER.
    headless::pushKeys(
        {bios::KEY_DOWN, bios::KEY_DOWN, bios::KEY_UP, bios::KEY_F2, bios::KEY_ESC, bios::KEY_RIGHT, bios::KEY_ENTER});
    int16_t key = 0;
    EXPECT_FALSE(tests::runUntilScriptEnds([&key] { key = experiment::selectFrequency(); }));
    EXPECT_EQ(key, bios::KEY_ENTER);
    EXPECT_EQ(apparatus::generatorLevelDb, apparatus::LEVEL_START_DB - apparatus::LEVEL_STEP_DB);
    EXPECT_TRUE(shown("Уровень -9 дБ"));
    EXPECT_TRUE(shown("Калибровка звуковой карты"));
    const tests::GeneratorSetting& last = card.generatorHistory().back();
    EXPECT_EQ(last.hertz, 202.0);
    EXPECT_NEAR(last.level, std::pow(10.0, -9.0 / 20.0), 1e-6);
}

}  // namespace
