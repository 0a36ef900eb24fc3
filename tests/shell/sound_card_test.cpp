// The sound card as the unit: choosing it in BEGIN.CFG, the link start's notices for a card that
// cannot serve, the calibration kept in its file, and the faults of a measurement, each ending in
// a notice with the program still usable.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/cp866.h"
#include "plot/plot_range.h"
#include "shell/config.h"
#include "shell/link_start.h"
#include "support/file_contents.h"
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
    // The link start; the script's keys answer its notices. Nothing when the script ended first.
    std::optional<bool> start(std::initializer_list<uint16_t> keys = {bios::KEY_ENTER}) {
        headless::pushKeys(keys);
        std::optional<bool> result;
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
        apparatus::chooseSerialUnit();
        shell::serialLink = apparatus::SerialLink{};
        std::string text = c.file;
        std::FILE* stream = fmemopen(text.data(), text.size(), "r");
        ASSERT_NE(stream, nullptr);
        (void)shell::parseConfig(stream);
        std::fclose(stream);
        EXPECT_EQ((apparatus::measuringUnit().word() == apparatus::SOUND_CARD_WORD), c.soundCard);
        EXPECT_EQ(apparatus::soundCardDevice, c.device);
        // The two values after it keep their places.
        EXPECT_EQ(apparatus::operatingMode, apparatus::OperatingMode::APPARATUS);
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
        EXPECT_EQ(start(), false);
        EXPECT_TRUE(shown("Сбой - звуковая карта не открывается."));
        EXPECT_TRUE(shown(c.reason));
    }
    card.faults.openFault = SoundCardFault::NONE;
    shell::soundCardOptions.device.clear();
    headless::clearLogs();
    EXPECT_EQ(start(), true);
    EXPECT_TRUE(platform::soundCardIsOpen());
    // The generator runs from the start, at the frequency the unit's generator starts at.
    EXPECT_EQ(card.generatorHistory().back().hertz, 200.0);
}

TEST_F(SoundCardUnit, TheCalibrationIsKeptInItsFileForTheSameCardOnly) {
    EXPECT_EQ(start(), true);
    EXPECT_TRUE(shown("Звуковая карта не откалибрована:"));
    calibrate();
    ASSERT_TRUE(std::filesystem::exists(apparatus::CALIBRATION_FILE));

    // A later run finds it, with no notice.
    apparatus::resetSoundCalibration();
    headless::clearLogs();
    EXPECT_EQ(start(), true);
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
    EXPECT_EQ(start(), true);
    EXPECT_FALSE(apparatus::soundCalibration.valid);
    EXPECT_TRUE(shown("Звуковая карта не откалибрована:"));
}

TEST_F(SoundCardUnit, AVoltmetersReadingGivesVoltsWithoutOneFullScaleUnits) {
    ASSERT_EQ(apparatus::openSoundCard(), SoundCardFault::NONE);
    card.response = [](double) { return std::complex<double>(0.5); };
    // With no reading the generator's −6 dB peak (0.501 of full scale) stays in those units.
    calibrate();
    ASSERT_TRUE(measure(200, experiment::CircuitKind::SERIES));
    EXPECT_NEAR(plot::arrayMaximum(512, experiment::signalSet.input.data()), 0.501, 0.005);

    // 0.5 V RMS on the voltmeter (typed with a decimal comma) is a peak of 0.707 V.
    card.response = [](double) { return std::complex<double>(1.0); };
    headless::pushKeys({bios::KEY_ENTER});
    headless::typeText("0,5");
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER});
    EXPECT_FALSE(tests::runUntilScriptEnds([] { (void)experiment::runCalibration(); }));
    card.response = [](double) { return std::complex<double>(0.5); };
    ASSERT_TRUE(measure(200, experiment::CircuitKind::SERIES));
    EXPECT_NEAR(plot::arrayMaximum(512, experiment::signalSet.input.data()), 0.7071, 0.007);
    EXPECT_NEAR(plot::arrayMaximum(512, experiment::signalSet.output.data()), 0.3536, 0.004);
}

TEST_F(SoundCardUnit, EachFaultOfAMeasurementEndsInItsNoticeAndTheNextRunWorks) {
    struct Case {
        const char* name;
        std::function<void(tests::SimulatedSoundCard&)> fault;
        const char* notice;
        int16_t hertz = 200;
    };
    using Card = tests::SimulatedSoundCard;
    const auto half = [](double) { return std::complex<double>(0.5); };
    const Case cases[] = {
        {"unplugged", [](Card& c) { c.faults.lostAfterRecords = 0; }, "Звуковая карта отключена."},
        {"capture moved between readings", [](Card& c) { c.faults.movedBeforeRecord = 0; },
         "Звуковая карта отключена."},
        // Input 1 hears the generator on in the monitor, input 2 goes flat: the old fault.
        {"capture moved during the reading", [](Card& c) { c.faults.movedInRecord = 0; }, "Звуковая карта отключена."},
        {"no frames", [](Card& c) { c.faults.timesOut = true; }, "Звуковая карта не дает отсчетов."},
        {"input 2 beyond full scale", [](Card& c) { c.response = [](double) { return std::complex<double>(4.0); }; },
         "Сигнал на входе 2 выше предела карты."},
        {"input 1 unconnected", [](Card& c) { c.faults.input1Unconnected = true; }, "На входе 1 нет сигнала."},
        {"input 2 unconnected", [](Card& c) { c.faults.input2Unconnected = true; }, "На входе 2 нет сигнала."},
        {"changed during the reading", [](Card& c) { c.faults.changedInRecord = 0; },
         "Сигнал изменился во время измерения."},
        {"input 1 on another device", [](Card& c) { c.faults.input1Hertz = 333.0; },
         "Вход 1 не слышит генератор карты."},
        // The wait after the change from 200 Hz is the uncalibrated card's 250 ms and a margin.
        {"a path slower than the wait",
         [](Card& c) {
             c.faults.latencyUs = 600'000.0;
             bios::delay(1500);  // the old frequency has come through
         },
         "Вход 1 не слышит генератор карты.", 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card.faults = tests::SoundCardFaults{};
        card.response = half;
        platform::soundCardClose();
        ASSERT_EQ(start(), true);
        c.fault(card);
        const int16_t kept = experiment::signalSet.experimentCount;
        headless::clearLogs();
        (void)measure(c.hertz, experiment::CircuitKind::SERIES);
        EXPECT_TRUE(shown(c.notice));
        EXPECT_EQ(experiment::signalSet.freshData, 0);
        EXPECT_EQ(experiment::signalSet.experimentCount, kept);

        // Put right (the card plugged in again, the level lowered, the input connected), the
        // experiment is simply made again.
        card.faults = tests::SoundCardFaults{};
        card.response = half;
        EXPECT_TRUE(measure(c.hertz, experiment::CircuitKind::SERIES));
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

namespace {

using platform::SoundCardFault;

class SoundCardLoop : public cardtest::SoundCardTest {
protected:
    // The calibration's screens answered with ENTER; true when it was made.
    static bool calibrateWith(std::initializer_list<uint16_t> keys) {
        headless::pushKeys(keys);
        int16_t key = 0;
        (void)tests::runUntilScriptEnds([&key] { key = experiment::runCalibration(); });
        return key == bios::KEY_ENTER;
    }
    static bool shown(const std::string& utf8) {
        for (const headless::TextEntry& e : headless::textLog())
            if (cp866::toUtf8(e.text).find(utf8) != std::string::npos) return true;
        return false;
    }
};

TEST_F(SoundCardLoop, TheCalibrationMeasuresTheLoopsDelayAndEveryReadingWaitsForIt) {
    struct Case {
        double latencyMs;
        bool tooLong;
    };
    for (const Case c : {Case{30.0, false}, Case{300.0, false}, Case{700.0, true}}) {
        SCOPED_TRACE(c.latencyMs);
        startAfresh();
        card.faults = tests::SoundCardFaults{};
        card.faults.latencyUs = c.latencyMs * 1000.0;
        ASSERT_EQ(apparatus::openSoundCard(), SoundCardFault::NONE);
        headless::clearLogs();
        // A loop too slow for the lab is a notice with advice; the calibration is made all the same.
        if (c.tooLong)
            EXPECT_TRUE(calibrateWith({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER}));
        else
            EXPECT_TRUE(calibrateWith({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER}));
        EXPECT_EQ(shown("Задержка звука:"), c.tooLong);
        ASSERT_TRUE(apparatus::soundCalibration.valid);
        // To the nearest frame of a capture's delivery, and the measuring window's millisecond.
        EXPECT_NEAR(apparatus::soundCalibration.latencyUs / 1000.0, c.latencyMs, 2.0);

        // A reading after a change waits for it to come through, and measures the new frequency.
        card.response = [](double) { return std::complex<double>(0.5); };
        ASSERT_TRUE(measure(262, experiment::CircuitKind::SERIES));
        EXPECT_EQ(apparatus::lastCardFault, apparatus::CardReadFault::NONE);
        EXPECT_GE(card.lastRecordStartUs() - card.generatorHistory().back().atUs, c.latencyMs * 1000.0);
    }
}

TEST_F(SoundCardLoop, AnUnsettledPointIsTakenAgainAndOneThatNeverSettlesIsNotStored) {
    ASSERT_EQ(apparatus::openSoundCard(), SoundCardFault::NONE);
    // The delay takes two records; the sweep's point at 130 Hz is the tenth record after them.
    card.faults.changedInRecord = 2 + 8;
    EXPECT_TRUE(calibrateWith({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER}));
    EXPECT_EQ(card.recordCount(), 2 + apparatus::CALIBRATION_POINTS + 1);
    const auto gainAt = [](double hertz) { return apparatus::correctionAt(hertz).gain; };
    EXPECT_NEAR(gainAt(130), (gainAt(120) + gainAt(140)) / 2, 0.002);

    // Input 1 on another device: every try of the first point fails, the notice says why, and the
    // calibration in use and its file stay as they were.
    const std::string before = tests::contentOf(apparatus::CALIBRATION_FILE);
    card.faults.changedInRecord = -1;
    card.faults.input1Hertz = 333.0;
    headless::clearLogs();
    EXPECT_FALSE(calibrateWith({bios::KEY_ENTER, bios::KEY_ENTER}));
    EXPECT_TRUE(shown("Вход 1 не слышит генератор карты."));
    EXPECT_EQ(tests::contentOf(apparatus::CALIBRATION_FILE), before);
}

TEST_F(SoundCardLoop, ACalibrationMadeAfterTheCardWentAwayIsKeptUnderTheCardsName) {
    ASSERT_EQ(apparatus::openSoundCard(), SoundCardFault::NONE);
    card.faults.lostAfterRecords = 0;
    (void)measure(200, experiment::CircuitKind::SERIES);
    ASSERT_EQ(apparatus::lastCardFault, apparatus::CardReadFault::LOST);
    ASSERT_FALSE(platform::soundCardIsOpen());
    card.faults.lostAfterRecords = -1;
    EXPECT_TRUE(calibrateWith({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER}));
    EXPECT_EQ(apparatus::soundCalibration.device, card.deviceNames.front());
    apparatus::resetSoundCalibration();
    EXPECT_TRUE(apparatus::loadCalibration(card.deviceNames.front()));
}

TEST_F(SoundCardLoop, WithVoltsTheGeneratorsLevelIsCheckedAgainstTheCalibration) {
    ASSERT_EQ(apparatus::openSoundCard(), SoundCardFault::NONE);
    headless::pushKeys({bios::KEY_ENTER});
    headless::typeText("0,5");
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER});
    ASSERT_FALSE(tests::runUntilScriptEnds([] { (void)experiment::runCalibration(); }));
    ASSERT_GT(apparatus::soundCalibration.voltsPerUnit, 0.0);
    card.response = [](double) { return std::complex<double>(0.5); };
    struct Case {
        double outputGain;  // the output's volume since the calibration
        bool kept;
    };
    // A circuit's load on the output lowers it a little; a volume turned down 6 dB is another level.
    for (const Case c : {Case{0.9, true}, Case{0.5, false}, Case{1.6, false}}) {
        SCOPED_TRACE(c.outputGain);
        card.faults.outputGain = c.outputGain;
        headless::clearLogs();
        (void)measure(200, experiment::CircuitKind::SERIES);
        EXPECT_EQ(experiment::signalSet.freshData, c.kept ? 1 : 0);
        EXPECT_EQ(shown("Уровень генератора не тот, что при калибровке."), !c.kept);
    }
}

}  // namespace
